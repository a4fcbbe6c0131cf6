#pragma once
// The title animation after the splash; a tap skips it. Ends in the curtain to the menu.
#include "Classes/scene/ZeltoScene.h"

class TKB0700_SceneOpening : public ZeltoScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneOpening* create();
    bool init() override;
    // No opening phase: the build step starts everything.
    void onEnter() override { eng::Layer::onEnter(); }
    bool onTouchBegan(eng::Touch*, eng::Event*) override { return true; }
    void onTouchEnded(eng::Touch*, eng::Event*) override { afterClosing(); }
    void onTouchCancelled(eng::Touch*, eng::Event*) override {}
    void afterClosing() override;
    void describeMembers(SceneMembers& out) const override;

    bool leaving = false;
};
