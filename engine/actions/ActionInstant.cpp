/*
 * Implements actions whose whole effect happens in a single update() call, which ignores the
 * progress value. Each create() returns an autoreleased object, and clone() builds a fresh one
 * from the stored function or position. Effects on a node go through target_ and are skipped when
 * it is null.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/scene/Node.h"

namespace eng {

namespace {
template <class T> T* autoreleased(T* a) {
    a->autorelease();
    return a;
}
} // namespace

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}

CallFunc* CallFunc::clone() const { return create(fn_); }

void CallFunc::update(float) {
    // The callback may stop the actions that own this one; stay alive until it returns.
    if (!fn_) return;
    retain();
    fn_();
    release();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN();
    a->fn_ = std::move(fn);
    return autoreleased(a);
}

CallFuncN* CallFuncN::clone() const { return create(fn_); }

void CallFuncN::update(float) {
    if (!fn_ || !target_) return;
    // Same protection as in CallFunc: the function may drop the last other reference to this
    // action.
    retain();
    fn_(target_);
    release();
}

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }

RemoveSelf* RemoveSelf::clone() const { return create(); }

void RemoveSelf::update(float) {
    // Nothing may touch members after this call, since the removal can stop and release this
    // action.
    if (Node* t = target_) t->removeFromParentAndCleanup(true);
}

Show* Show::create() { return autoreleased(new Show()); }
Show* Show::clone() const { return create(); }
// The reverse is fixed and does not remember whether the node was visible before.
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
void ToggleVisibility::update(float) {
    // Reads the visibility at the moment it runs, so two toggles in a row cancel out.
    if (target_) target_->setVisible(!target_->isVisible());
}

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->position_ = position;
    return autoreleased(a);
}
Place* Place::clone() const { return create(position_); }
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

} // namespace eng
