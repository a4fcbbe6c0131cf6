/*
 * Declares the curves and the wrapper classes that apply them to interval actions. ActionEase owns
 * the inner action and forwards to it; two templates add creation, reversal and the call to the
 * curve, which is fixed at compile time as a template argument. SimpleEase serves curves of t
 * alone, ParamEase those that also take a stored rate or period. A concrete class just names
 * itself, the class of its reverse and its curve. Objects are made through the static create
 * functions, which yield null when there is no action to wrap.
 */
#pragma once
// Easing: an ActionEase runs an interval action with its progress bent by a curve. The curves
// are the usual ones (sine, back, elastic, bounce, exponential, power with a rate, quadratic),
// each mapping 0 to 0 and 1 to 1; back and elastic overshoot in between.
#include "engine/actions/Action.h"

namespace eng {

namespace easing {
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float powerIn(float t, float rate);
float powerOut(float t, float rate);
float powerInOut(float t, float rate);
float quadraticIn(float t);
float quadraticOut(float t);
float quadraticInOut(float t);
} // namespace easing

// Wraps an interval action; the duration is the inner action's.
class ActionEase : public ActionInterval {
public:
    // Has to accept a null inner_, since create() and make() delete an object whose
    // initWithAction() failed.
    ~ActionEase() override;
    ActionEase* clone() const override = 0;
    // The pointer is lent out without an extra retain; the wrapper's own reference keeps the
    // action alive.
    ActionInterval* getInnerAction() const { return inner_; }
    // Needs an inner action, so it may be called only after initWithAction() has succeeded.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // The eased progress for t.
    virtual float ease(float t) const = 0;

protected:
    // Takes its own reference to the action and copies its duration at this moment; a later change
    // to the inner duration is not followed.
    bool initWithAction(ActionInterval* action);
    ActionInterval* inner_ = nullptr; // retained
};

// Curves without a parameter. `Reverse` is the curve of the reversed action.
template <class Self, class Reverse, float (*Curve)(float)> class SimpleEase : public ActionEase {
public:
    // Null (with a log line) when the action is null.
    static Self* create(ActionInterval* action);
    // Returns ActionEase* and not Self*, because Self is still incomplete when this base is
    // instantiated and a covariant return type would need it complete.
    ActionEase* clone() const override;
    // Null when the inner action has no reverse to offer.
    ActionInterval* reverse() const override;
    float ease(float t) const override { return Curve(t); }
};

// Curves with one parameter (rate or period).
template <class Self, class Reverse, float (*Curve)(float, float)> class ParamEase : public ActionEase {
public:
    // Passes the parameter on unchanged, so every Reverse class needs a create() that takes an
    // action and one float.
    ActionInterval* reverse() const override;
    float ease(float t) const override { return Curve(t, param_); }

protected:
    // Protected so that each concrete class exposes its own create() and decides the parameter's
    // name and default.
    static Self* make(ActionInterval* action, float param);
    // Kept for ease(), clone() and reverse(); nothing here checks its range, so a period or rate
    // must suit the curve that divides by it.
    float param_ = 0;
};

// The In and Out classes name each other as Reverse, so both names must exist before either is
// defined. The template bodies that call Reverse::create() stand at the end of the header, after
// the full definitions.
class EaseSineIn;
class EaseSineOut;
class EaseSineInOut;
class EaseBackIn;
class EaseBackOut;
class EaseBackInOut;
class EaseBounceIn;
class EaseBounceOut;
class EaseBounceInOut;
class EaseExponentialIn;
class EaseExponentialOut;
class EaseExponentialInOut;
class EaseQuadraticActionIn;
class EaseQuadraticActionOut;
class EaseQuadraticActionInOut;

class EaseSineIn : public SimpleEase<EaseSineIn, EaseSineOut, easing::sineIn> {};
class EaseSineOut : public SimpleEase<EaseSineOut, EaseSineIn, easing::sineOut> {};
// An in-out curve is its own mirror image, f(t) = 1 - f(1 - t), so the class is its own Reverse.
class EaseSineInOut : public SimpleEase<EaseSineInOut, EaseSineInOut, easing::sineInOut> {};
class EaseBackIn : public SimpleEase<EaseBackIn, EaseBackOut, easing::backIn> {};
class EaseBackOut : public SimpleEase<EaseBackOut, EaseBackIn, easing::backOut> {};
class EaseBackInOut : public SimpleEase<EaseBackInOut, EaseBackInOut, easing::backInOut> {};
class EaseBounceIn : public SimpleEase<EaseBounceIn, EaseBounceOut, easing::bounceIn> {};
class EaseBounceOut : public SimpleEase<EaseBounceOut, EaseBounceIn, easing::bounceOut> {};
class EaseBounceInOut : public SimpleEase<EaseBounceInOut, EaseBounceInOut, easing::bounceInOut> {};
class EaseExponentialIn : public SimpleEase<EaseExponentialIn, EaseExponentialOut, easing::exponentialIn> {};
class EaseExponentialOut : public SimpleEase<EaseExponentialOut, EaseExponentialIn, easing::exponentialOut> {};
class EaseExponentialInOut
    : public SimpleEase<EaseExponentialInOut, EaseExponentialInOut, easing::exponentialInOut> {};
class EaseQuadraticActionIn : public SimpleEase<EaseQuadraticActionIn, EaseQuadraticActionOut, easing::quadraticIn> {};
class EaseQuadraticActionOut
    : public SimpleEase<EaseQuadraticActionOut, EaseQuadraticActionIn, easing::quadraticOut> {};
class EaseQuadraticActionInOut
    : public SimpleEase<EaseQuadraticActionInOut, EaseQuadraticActionInOut, easing::quadraticInOut> {};

class EaseElasticIn;
class EaseElasticOut;
class EaseElasticInOut;
class EaseIn;
class EaseOut;
class EaseInOut;

// Measured in progress, not seconds: a full swing of the sine takes 0.3 of the curve's run, which
// makes about 3.3 swings over 0..1.
constexpr float kDefaultElasticPeriod = 0.3f;

class EaseElasticIn : public ParamEase<EaseElasticIn, EaseElasticOut, easing::elasticIn> {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = kDefaultElasticPeriod) { return make(action, period); }
    EaseElasticIn* clone() const override;
    float getPeriod() const { return param_; }
};
class EaseElasticOut : public ParamEase<EaseElasticOut, EaseElasticIn, easing::elasticOut> {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = kDefaultElasticPeriod) { return make(action, period); }
    EaseElasticOut* clone() const override;
    float getPeriod() const { return param_; }
};
// The curve stretches t to -1..1 before applying the period, so each half of the action holds as
// many swings as a whole EaseElasticIn or EaseElasticOut of the same period.
class EaseElasticInOut : public ParamEase<EaseElasticInOut, EaseElasticInOut, easing::elasticInOut> {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = kDefaultElasticPeriod) {
        return make(action, period);
    }
    EaseElasticInOut* clone() const override;
    float getPeriod() const { return param_; }
};

// t^rate and its mirror images.
class EaseIn : public ParamEase<EaseIn, EaseOut, easing::powerIn> {
public:
    // A rate above 1 starts slowly (rate 2 gives 0.25 at half time), a rate of 1 is linear, and
    // one between 0 and 1 starts fast.
    static EaseIn* create(ActionInterval* action, float rate) { return make(action, rate); }
    EaseIn* clone() const override;
    float getRate() const { return param_; }
};
class EaseOut : public ParamEase<EaseOut, EaseIn, easing::powerOut> {
public:
    // The curve raises t to 1 / rate, so the same rate above 1 that slows the start of EaseIn
    // makes this one start fast: rate 2 gives about 0.71 at half time.
    static EaseOut* create(ActionInterval* action, float rate) { return make(action, rate); }
    EaseOut* clone() const override;
    float getRate() const { return param_; }
};
class EaseInOut : public ParamEase<EaseInOut, EaseInOut, easing::powerInOut> {
public:
    // The rate applies to each half separately: with rate 2, t = 0.25 gives 0.125 and t = 0.75
    // gives 0.875.
    static EaseInOut* create(ActionInterval* action, float rate) { return make(action, rate); }
    EaseInOut* clone() const override;
    float getRate() const { return param_; }
};

// ---- template members ----

template <class Self, class Reverse, float (*Curve)(float)>
Self* SimpleEase<Self, Reverse, Curve>::create(ActionInterval* action) {
    auto* e = new Self();
    if (!e->initWithAction(action)) {
        // Plain delete is right here: the object has not been autoreleased or handed to anyone
        // yet.
        delete e;
        return nullptr;
    }
    e->autorelease();
    return e;
}

template <class Self, class Reverse, float (*Curve)(float)>
ActionEase* SimpleEase<Self, Reverse, Curve>::clone() const {
    // The inner action is cloned as well, so the copy and the original can run on different
    // targets without sharing start values or progress.
    return Self::create(inner_->clone());
}

template <class Self, class Reverse, float (*Curve)(float)>
ActionInterval* SimpleEase<Self, Reverse, Curve>::reverse() const {
    // The partner curve satisfies Out(t) = 1 - In(1 - t). Running the reversed inner action
    // through it therefore passes the same states in the opposite order, provided the inner
    // reverse retraces its own path.
    ActionInterval* r = inner_->reverse();
    return r ? Reverse::create(r) : nullptr;
}

template <class Self, class Reverse, float (*Curve)(float, float)>
Self* ParamEase<Self, Reverse, Curve>::make(ActionInterval* action, float param) {
    auto* e = new Self();
    if (!e->initWithAction(action)) {
        delete e;
        return nullptr;
    }
    // Set only after a successful init and before the object is returned, so a caller never sees
    // the default of 0.
    e->param_ = param;
    e->autorelease();
    return e;
}

template <class Self, class Reverse, float (*Curve)(float, float)>
ActionInterval* ParamEase<Self, Reverse, Curve>::reverse() const {
    ActionInterval* r = inner_->reverse();
    // The null test keeps a missing inner reverse from reaching create(), which would log it as a
    // null action.
    return r ? Reverse::create(r, param_) : nullptr;
}

} // namespace eng
