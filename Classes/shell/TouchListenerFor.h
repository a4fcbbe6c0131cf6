#pragma once
// One swallowing one-finger listener that hands a node's touches to its own handlers
// (onTouchBegan/Moved/Ended/Cancelled), as the game's scenes and dialogs both take them.
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"

template <class Target> eng::EventListenerTouchOneByOne* touchListenerFor(Target* target) {
    auto* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [target](eng::Touch* t, eng::Event* e) { return target->onTouchBegan(t, e); };
    l->onTouchMoved = [target](eng::Touch* t, eng::Event* e) { target->onTouchMoved(t, e); };
    l->onTouchEnded = [target](eng::Touch* t, eng::Event* e) { target->onTouchEnded(t, e); };
    l->onTouchCancelled = [target](eng::Touch* t, eng::Event* e) { target->onTouchCancelled(t, e); };
    return l;
}
