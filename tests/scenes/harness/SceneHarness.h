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

#include "Classes/app/GameApp.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/dialogs/ParentalGateLock.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/gui/MessageOverlay.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "Classes/workshop/WorkshopStep.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace scenes {

constexpr float kDt = 1.0f / 60.0f;

// Every piece of game-wide state that scenes, dialogs and the dialog manager keep between
// tests, back to its launch value; then the application's wiring, as GameApp installs it.
inline void resetGameState() {
    ZeltoGUI::resetState();
    ZeltoGUI::CURR_DIALOG = DLG_NONE;
    ZeltoGUI::PREV_DIALOG = DLG_NONE;
    ZeltoGUI::shouldShowTransition = false;
    ZeltoGUI::challengeTarget = 0;
    ZeltoGUI::sDialog = -1;
    ZeltoGUI::sThemeDialog = -1;
    ZeltoGUI::_messageOverLay = nullptr;
    MessageOverlay::duration = 1.0f;
    MessageOverlay::messageTitle.clear();
    MessageOverlay::message.clear();
    ZeltoAudio::_musicId = -1;
    ZeltoAudio::_narationId = -1;
    ZeltoAudio::_effectsId.clear();
    ZeltoAudio::_lastGameTheme = -1;
    ZeltoAudio::_autoLanguage = true;
    CustomVar::ID_ROBOT = 0;
    CustomVar::ID_SOLDER = 0;
    CustomVar::idBackgroundMusic = 1;
    GlobalVar::resultsStar = 0;
    GlobalVar::resultsType = 0;
    FeedbackSystem::INFO_SHOWED = false;
    TKB0700_DialogFeedback::STAR_COUNT = 0;
    TKB0700_DialogFeedback::maxLength = 999;
    WorkshopStep::seedForTests.reset();
    KidsCategory::reset();
    ParentalGateLock::reset();
    eng::EventDispatcher::instance().setEnabled(true);
    GameApp::installRoutes();
}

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
