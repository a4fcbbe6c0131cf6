#pragma once
// The farewell: the mascot waves goodbye, then the application closes.
#include "Classes/scene/ZeltoScene.h"

namespace skel {
class SkeletonAnimation;
}

class TKB0700_SceneBye : public ZeltoScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneBye* create();
    bool init() override;
    void onEnter() override { eng::Layer::onEnter(); }
    void onKeyReleased(eng::KeyCode, eng::Event*) override {}
    void describeMembers(SceneMembers& out) const override;

    skel::SkeletonAnimation* mascot = nullptr;
};
