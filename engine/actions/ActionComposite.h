#pragma once
// Timing and composition: DelayTime, Sequence, Spawn, Repeat, RepeatForever.
//
// Composites drive their parts with update(t) from their own clock, so the time split is exact
// whatever the frame length: a part runs for exactly its own duration, a part that is jumped
// over by a long frame still gets its end state (update(1)) and its stop(), and an instant part
// runs exactly once. When a callback stops the composite (for example by removing the target
// with cleanup), the remaining parts do not run.
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "engine/actions/Action.h"

namespace eng {

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override { return clone(); }
    void update(float) override {}
};

// Runs its parts one after the other; its duration is the sum of theirs.
class Sequence : public ActionInterval {
public:
    // Null entries are skipped.
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest*... rest) {
        static_assert((std::is_base_of_v<FiniteTimeAction, Rest> && ...), "Sequence parts are finite-time actions");
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    ~Sequence() override;

    Sequence* clone() const override;
    // The parts reversed, in reverse order; null when a part has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }

private:
    void init(const std::vector<FiniteTimeAction*>& actions);
    std::vector<FiniteTimeAction*> actions_; // retained
    std::vector<float> starts_;              // start time of each part
    size_t current_ = 0;                     // parts before it are finished
    bool currentStarted_ = false;
};

// Runs its parts together; its duration is the longest of theirs. Each part finishes at its own
// duration.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest*... rest) {
        static_assert((std::is_base_of_v<FiniteTimeAction, Rest> && ...), "Spawn parts are finite-time actions");
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    ~Spawn() override;

    Spawn* clone() const override;
    // Every part reversed (each starts at the same time); null when a part has no reverse.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }

private:
    void init(const std::vector<FiniteTimeAction*>& actions);
    std::vector<FiniteTimeAction*> actions_; // retained
    std::vector<bool> finished_;
};

// Runs an action a number of times. Between runs the action gets its end state and is
// restarted, so relative actions (MoveBy) add up and absolute ones (MoveTo) start again from
// where the last run ended.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getInnerAction() const { return inner_; }
    unsigned getTimes() const { return times_; }

private:
    FiniteTimeAction* inner_ = nullptr; // retained
    unsigned times_ = 0;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

// Runs an interval action again and again; time left over at the end of a run carries into the
// next one. Never done; stopped with the target's actions.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }

    ActionInterval* getInnerAction() const { return inner_; }

private:
    ActionInterval* inner_ = nullptr; // retained
    float elapsed_ = 0;               // time into the current run
};

} // namespace eng
