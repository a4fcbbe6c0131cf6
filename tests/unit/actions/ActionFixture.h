#pragma once
// A running scene stepped by the real director at 1/60 s, for action tests.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace actions_test {

constexpr float kDt = 1.0f / 60;

class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene_);
        eng::Director::getInstance()->stepFrame(kDt); // the scene enters
        ASSERT_TRUE(scene_->isRunning());
    }
    void TearDown() override { eng::Director::reset(); }

    // A plain node on the running scene.
    eng::Node* addNode(eng::Vec2 position = {}) {
        eng::Node* n = eng::Node::create();
        n->setPosition(position);
        scene_->addChild(n);
        return n;
    }

    static void step(int frames, float dt = kDt) {
        for (int i = 0; i < frames; ++i) eng::Director::getInstance()->stepFrame(dt);
    }

    eng::Scene* scene_ = nullptr;
};

// Counts its own destruction (to see that removed nodes really go).
class CountedNode : public eng::Node {
public:
    static CountedNode* create(int* destroyed) {
        auto* n = new CountedNode();
        n->destroyed_ = destroyed;
        n->init();
        n->autorelease();
        return n;
    }
    ~CountedNode() override { ++*destroyed_; }

private:
    int* destroyed_ = nullptr;
};

inline float normalizedDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360;
    if (r > 360 - 1e-3f) r = 0;
    return r;
}

} // namespace actions_test
