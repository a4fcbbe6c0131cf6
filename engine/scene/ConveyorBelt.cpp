/*
 * Moves two tiles and any number of riders to the left with repeating or one-shot actions on the
 * belt's children. The tile width and period set by startTiles give the speed that addRider uses,
 * so tiles must be started before riders.
 */
#include "engine/scene/ConveyorBelt.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"

namespace eng {

ConveyorBelt* ConveyorBelt::create(Node* stencil) {
    auto* n = new ConveyorBelt();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->setStencil(stencil);
    n->autorelease();
    return n;
}

void ConveyorBelt::startTiles(Node* a, Node* b, float period) {
    if (!a || !b || a->getParent() != this || b->getParent() != this || a == b || period <= 0)
        return;
    // This also halts riders already on the belt; they need another addRider call to move again.
    stop();
    tileA_ = a;
    tileB_ = b;
    period_ = period;
    tileWidth_ = a->getBoundingBox().size.width;
    const float w = tileWidth_;
    const Vec2 home = a->getPosition();
    // With home x 0 and w 100, A runs 0 to -100, jumps to 100 and runs to 0, while B runs 100 to 0
    // to -100 and jumps to 100.
    b->setPosition(home.x + w, home.y);
    // A leaves first and re-enters on the right while B crosses; then B jumps back to the right.
    // Each tile's cycle is two periods, so both are exactly where they started after each cycle.
    Action* runA = RepeatForever::create(Sequence::create(MoveBy::create(period, Vec2(-w, 0)),
                                                          Place::create(Vec2(home.x + w, home.y)),
                                                          MoveBy::create(period, Vec2(-w, 0))));
    Action* runB = RepeatForever::create(Sequence::create(MoveBy::create(period, Vec2(-w, 0)),
                                                          MoveBy::create(period, Vec2(-w, 0)),
                                                          Place::create(Vec2(home.x + w, home.y))));
    runA->setTag(kMotionTag);
    runB->setTag(kMotionTag);
    a->runAction(runA);
    b->runAction(runB);
    moving_ = true;
}

void ConveyorBelt::addRider(Node* rider, float distance) {
    if (!rider || rider->getParent() != this || !moving_ || distance <= 0)
        return;
    // Time is distance over speed: a tile 300 wide with a period of 6 gives 50 points per second,
    // so a distance of 300 takes 6 seconds.
    Action* ride = Sequence::create(MoveBy::create(distance / getSpeed(), Vec2(-distance, 0)), RemoveSelf::create());
    ride->setTag(kMotionTag);
    rider->runAction(ride);
}

void ConveyorBelt::stop() {
    for (Node* child : getChildren())
        child->stopAllActions();
    moving_ = false;
}

void ConveyorBelt::removeChild(Node* child, bool cleanup) {
    // The tile pointers are not retained, so they are cleared before the removal can destroy the
    // node.
    if (child && child == tileA_)
        tileA_ = nullptr;
    if (child && child == tileB_)
        tileB_ = nullptr;
    ClippingNode::removeChild(child, cleanup);
}

} // namespace eng
