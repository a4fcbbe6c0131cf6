#pragma once
// The one scene-test harness: the single reset of the game's global state, the application's
// wiring (dialog factory, scene-flow table, host listener), and the time helpers every scene,
// dialog and GUI test uses. The fixtures of tests/scenes/* derive from SceneHarness and add
// only what their resources need (the generated content set, or a folder of tiny generated
// pictures, skeletons and sounds).
//
// Time: frames(n) steps n frames of 1/60 s, seconds(s) the nearest whole number of frames,
// until(cond) steps until cond holds. onFrame() runs after every frame (a fixture collects its
// records there).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Classes/app/GameState.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace scenes {

constexpr float kDt = 1.0f / 60.0f;

// The game's global state back to its launch value, and the application's wiring as GameApp
// installs it: one call, the game's own reset.
inline void resetGameState() { GameState::reset(); }

class SceneHarness : public ::testing::Test {
protected:
    void SetUp() override { resetGameState(); }
    // The texture cache goes too: pictures of one test are not another's, and the leak
    // checker sees nothing left at exit.
    void TearDown() override {
        resetGameState();
        eng::TextureCache::instance().removeAllTextures();
    }

    // Runs after every frame the helpers step.
    virtual void onFrame() {}

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            eng::Director::getInstance()->stepFrame(kDt);
            onFrame();
        }
    }
    void seconds(float s) { frames(static_cast<int>(std::lround(s * 60.0f))); }
    // Steps frames until the condition holds; false when it did not within the limit.
    bool until(const std::function<bool()>& cond, float limitSeconds = 10) {
        for (int i = 0; i < static_cast<int>(limitSeconds / kDt); ++i) {
            if (cond())
                return true;
            frames(1);
        }
        return cond();
    }
};

} // namespace scenes
