/*
 * Implements the node tree: transforms, children, colour and opacity, life cycle, actions, timers
 * and drawing. A parent retains its children, while a child has a plain pointer back. Local
 * transforms and child order are worked out lazily behind dirty flags, whereas displayed colour
 * and opacity are pushed down the tree at once. running_ ties the parts together: onEnter() sets
 * it and resumes the node's timers, actions and listeners, onExit() does the reverse, and actions
 * or timers added while it is false begin paused. visit() walks the sorted tree, multiplying
 * transforms on the way down.
 */
#include "engine/scene/Node.h"

#include "engine/base/Create.h"
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace eng {

namespace {
// One counter serves all parents, so arrival numbers of siblings can be compared; it breaks ties
// between children of equal z.
uint32_t globalOrderOfArrival = 1;
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
} // namespace

Node* Node::create() {
    return createAndInit<Node>();
}

Node::Node() = default;

Node::~Node() {
    // Children hold no reference back; detach them before releasing. (Removal with cleanup
    // already stopped their work; a subtree dropped without cleanup keeps its own.)
    if (!children_.empty()) EventDispatcher::instance().invalidateOrder();
    for (Node* c : children_) {
        if (c->running_) {
            c->onExitTransitionDidStart();
            c->onExit();
        }
        // The child may outlive this node if something else retains it, so its pointer back is
        // cleared before the release.
        c->parent_ = nullptr;
        c->release();
    }
    children_.clear();
    // scheduleUpdate() stores a lambda with a raw pointer to this node, so its timers must not
    // outlast it.
    Scheduler::instance().unscheduleAllForTarget(this);
    EventDispatcher::instance().removeEventListenersForTarget(this, false);
}

std::string Node::getClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The returned buffer is malloc'ed, hence free() below. On failure it is null, which free()
    // accepts, and the mangled name is used.
    char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && dem) ? dem : mangled;
    std::free(dem);
    // Namespaces are cut off, so eng::MenuButton becomes MenuButton.
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

// ---- transform ----

void Node::setPosition(const Vec2& p) {
    position_ = p;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& a) {
    anchor_ = a;
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& s) {
    size_ = s;
    markTransformDirty();
}

void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setScaleX(float sx) {
    scaleX_ = sx;
    markTransformDirty();
}

void Node::setScaleY(float sy) {
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees) {
    skewX_ = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees) {
    skewY_ = degrees;
    markTransformDirty();
}

Affine Node::getNodeToParentTransform() const {
    if (!transformDirty_) return localTransform_;
    Vec2 aip = getAnchorPointInPoints();
    Vec2 pos = position_;
    // With this flag an unscaled, unrotated node has its lower-left corner at the position, but
    // scale and rotation still pivot about the anchor.
    if (ignoreAnchor_) pos += aip;
    Affine m;
    float rad = rotation_ * kDegToRad;
    float cs = std::cos(rad), sn = std::sin(rad);
    // Rotation (clockwise) * skew * scale.
    Affine r{cs, -sn, sn, cs, 0, 0};
    // A horizontal skew of 45 degrees has tangent 1, so a point 10 up moves 10 to the right.
    Affine k{1, std::tan(skewY_ * kDegToRad), std::tan(skewX_ * kDegToRad), 1, 0, 0};
    Affine s{scaleX_, 0, 0, scaleY_, 0, 0};
    // The rightmost factor applies first: scale along the node's own axes, then skew, then
    // rotation.
    m = r * k * s;
    // Translate so the anchor lands on the position.
    Vec2 off = Vec2(m.a * -aip.x + m.c * -aip.y, m.b * -aip.x + m.d * -aip.y);
    // For an anchor at (50, 20) in points, scale 2 and position (100, 100), off is (-100, -40) and
    // the translation (0, 60). The anchor then maps to 2 * 50 + 0 = 100 and 2 * 20 + 60 = 100.
    m.tx = pos.x + off.x;
    m.ty = pos.y + off.y;
    localTransform_ = m;
    transformDirty_ = false;
    return m;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Ancestors multiply on the left, so a point passes through this node's transform first and
    // the root's last. The chain is walked on each call, so the result does not depend on an
    // earlier visit().
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The result is measured from the anchor instead of the lower-left corner: with the anchor at
    // (50, 20), the local point (60, 20) becomes (10, 0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

Rect Node::getWorldBoundingBox() const {
    // The node's own box (which a node such as a skeleton may widen beyond its content size)
    // carried from the parent's space into the world.
    Rect box = getBoundingBox();
    return parent_ ? parent_->getNodeToWorldTransform().applyRect(box) : box;
}

// ---- hierarchy ----

void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    child->name_ = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int z) {
    // Adding does not move a node between parents; it has to be removed from the old one first.
    if (child->parent_) {
        log("Node::addChild: child already has a parent");
        return;
    }
    if (child == this) return;
    child->retain();
    child->parent_ = this;
    child->localZ_ = z;
    child->orderOfArrival_ = globalOrderOfArrival++;
    children_.push_back(child);
    reorderDirty_ = true;
    EventDispatcher::instance().invalidateOrder();
    // The child takes on the parent's opacity and colour at once. 255 and white are the neutral
    // factors used when the parent does not cascade.
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
    // Joining a running parent enters the child immediately, with both calls in a row because
    // there is no transition to wait for.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // Exit comes before the list is changed, so the child's handlers still see their parent.
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, the child's timers and actions have just been paused by onExit(), and they
    // resume if it is later added to a running parent.
    if (cleanup) child->cleanup();
    // Find again: exit handlers may have changed the list.
    it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
    EventDispatcher::instance().invalidateOrder();
    // This comes last because it may free the child.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // A copy is walked because removeChild() erases from children_.
    std::vector<Node*> copy = children_;
    for (Node* c : copy) removeChild(c, cleanup);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : getChildren())
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : getChildren())
        if (c->name_ == name) return c;
    return nullptr;
}

void Node::sortChildrenIfNeeded() const {
    if (!reorderDirty_) return;
    // Children with (z, arrival) of (0, 5), (1, 3) and (0, 7) end up as 5, 7, 3: z decides first,
    // then the earlier arrival goes behind.
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderDirty_ = false;
}

const std::vector<Node*>& Node::getChildren() const {
    // Callers get the live list in drawing order. Code that may add or remove children while
    // looping has to copy it first, as the life cycle methods do.
    sortChildrenIfNeeded();
    return children_;
}

void Node::setLocalZOrder(int z) {
    if (localZ_ == z) return;
    localZ_ = z;
    if (parent_) {
        // A new arrival number puts the node in front of siblings already at that z. Setting the
        // same z again returns above and keeps the order.
        orderOfArrival_ = globalOrderOfArrival++;
        parent_->reorderDirty_ = true;
        EventDispatcher::instance().invalidateOrder();
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child && child->parent_ == this) child->setLocalZOrder(localZOrder);
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // A subtree whose root is not a Scene, such as one not yet added, gives null.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---- colour and opacity ----

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    // The parent's displayed value already includes its own ancestors, so looking one level up is
    // enough.
    uint8_t parentOpacity = (parent_ && parent_->cascadeOpacity_) ? parent_->displayedOpacity_ : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // 128 under a parent at 128 gives 16384 / 255 = 64, rounded down. The product is an int, so it
    // does not overflow eight bits.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    propagateOpacity();
}

void Node::propagateOpacity() {
    // A node that does not cascade stops the change here, and its descendants keep their values.
    if (!cascadeOpacity_) return;
    for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    Color3B parentColor = (parent_ && parent_->cascadeColor_) ? parent_->displayedColor_ : Color3B::white();
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = Color3B(static_cast<uint8_t>(color_.r * parentColor.r / 255),
                              static_cast<uint8_t>(color_.g * parentColor.g / 255),
                              static_cast<uint8_t>(color_.b * parentColor.b / 255));
    propagateColor();
}

void Node::propagateColor() {
    if (!cascadeColor_) return;
    for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeOpacityEnabled(bool on) {
    if (cascadeOpacity_ == on) return;
    cascadeOpacity_ = on;
    if (on) {
        propagateOpacity();
    } else {
        // Children show their own opacity again.
        for (Node* c : children_) c->updateDisplayedOpacity(255);
    }
}

void Node::setCascadeColorEnabled(bool on) {
    if (cascadeColor_ == on) return;
    cascadeColor_ = on;
    if (on) {
        propagateColor();
    } else {
        for (Node* c : children_) c->updateDisplayedColor(Color3B::white());
    }
}

// ---- life cycle ----

void Node::onEnter() {
    // Set first, so that a child added by another child's handler during the loop, which the copy
    // lacks, is entered by insertChild().
    running_ = true;
    std::vector<Node*> copy = getChildren();
    // Handlers may change children_, so the loop walks a copy and holds a reference to the child
    // during its own call.
    for (Node* c : copy) {
        c->retain();
        if (c->parent_ == this && !c->running_) c->onEnter();
        c->release();
    }
    // The node's own timers, actions and listeners resume after its children have entered.
    resume();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<Node*> copy = getChildren();
    for (Node* c : copy) {
        c->retain();
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
        c->release();
    }
}

void Node::onExitTransitionDidStart() {
    std::vector<Node*> copy = getChildren();
    for (Node* c : copy) {
        c->retain();
        if (c->parent_ == this) c->onExitTransitionDidStart();
        c->release();
    }
}

void Node::onExit() {
    pause();
    // Cleared before the children exit, so actions or timers their handlers start on this node
    // begin paused.
    running_ = false;
    std::vector<Node*> copy = getChildren();
    for (Node* c : copy) {
        c->retain();
        if (c->parent_ == this && c->running_) c->onExit();
        c->release();
    }
}

void Node::cleanup() {
    // Actions and timers stop here and throughout the subtree; event listeners are left
    // registered.
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    std::vector<Node*> copy = children_;
    for (Node* c : copy) c->cleanup();
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // On a node that is off the stage the action starts paused, and the resume() in onEnter() sets
    // it going.
    ActionManager::instance().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { ActionManager::instance().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { ActionManager::instance().removeAction(action); }

void Node::stopActionByTag(int tag) { ActionManager::instance().removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { ActionManager::instance().removeAllActionsByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return ActionManager::instance().getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const {
    return ActionManager::instance().getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling ----

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    Scheduler::instance().scheduleUpdate(this, priority, !running_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { Scheduler::instance().unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, const std::string& key) {
    schedule(std::move(callback), 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, int repeat, float delay,
                    const std::string& key) {
    Scheduler::instance().schedule(std::move(callback), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { Scheduler::instance().unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return Scheduler::instance().isScheduled(key, this); }

void Node::unscheduleAllCallbacks() {
    // Removes the timed callbacks and the per-frame update; a paused node stays paused.
    auto& s = Scheduler::instance();
    bool paused = s.isTargetPaused(this);
    s.unscheduleAllForTarget(this);
    if (paused) s.pauseTarget(this);
}

void Node::pause() {
    Scheduler::instance().pauseTarget(this);
    ActionManager::instance().pauseTarget(this);
    EventDispatcher::instance().pauseEventListenersForTarget(this, false);
}

void Node::resume() {
    Scheduler::instance().resumeTarget(this);
    ActionManager::instance().resumeTarget(this);
    EventDispatcher::instance().resumeEventListenersForTarget(this, false);
}

// ---- drawing ----

void Node::visit(Renderer& renderer, const Affine& parentTransform, bool parentDirty) {
    // A hidden node hides its whole subtree, and worldTransform_ keeps its last value meanwhile.
    if (!visible_) return;
    worldTransform_ = parentTransform * getNodeToParentTransform();
    const auto& kids = getChildren();
    size_t i = 0;
    // This relies on the sorted order. With children at z -1, 0 and 2, the first is drawn, then
    // this node, then the other two, so a negative z lies behind the parent.
    for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) kids[i]->visit(renderer, worldTransform_, true);
    draw(renderer, worldTransform_);
    for (; i < kids.size(); ++i) kids[i]->visit(renderer, worldTransform_, true);
}

} // namespace eng
