// The menu and next buttons of every workshop step: a double tap, or a tap and the back key,
// closes the curtain once.
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"
#include "Classes/workshop/TKB0700_SceneStep3Komponen.h"
#include "Classes/workshop/TKB0700_SceneStep4Solder.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "Classes/audio/ZeltoAudio.h"
#include "engine/audio/AudioEngine.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/MenuButton.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;

namespace {

// Runs each workshop step from one table and leaves it through its menu button, next button or
// back key. Both tests follow the same path: set the shared globals, make the scene, wait until
// the step is no longer frozen, send the input, check, then reset the director for the next case.
// One test counts curtain sounds and reads the chosen target; the other compares the sounds
// playing before and after leaving.
struct StepCase {
    const char* name;
    eng::Scene* (*make)();
    bool nextActsAlways; // steps 6 and 7: the next button obeys while frozen
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in make. A
// scene is built only when make is called, after the test has set the globals for that case.
const StepCase kSteps[] = {
    {"step 1", [] { return TKB0700_SceneStep1Rakit::scene(); }, false},
    {"step 2", [] { return TKB0700_SceneStep2Sirkuit::scene(); }, false},
    {"step 3", [] { return TKB0700_SceneStep3Komponen::scene(); }, false},
    {"step 4", [] { return TKB0700_SceneStep4Solder::scene(); }, false},
    {"step 5", [] { return TKB0700_SceneStep5Chip::scene(); }, false},
    {"step 6", [] { return TKB0700_SceneStep6Baterai::scene(); }, true},
    {"step 7", [] { return TKB0700_SceneStep7Bermain::scene(); }, true},
};

class StepButtonsTest : public SceneTest {
protected:
    // How many times the curtain started closing (its sound) over the next second and a half.
    int curtainsWithin(float seconds) {
        // The sum relies on started() handing over only the sounds since its previous call. The
        // first read comes before any frame is stepped, so a curtain sound already started by the
        // taps counts too. For 0.5 s this makes 30 reads and 29 frames.
        int n = 0;
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            for (auto& p : started())
                n += p == "sfx/run.ogg";
            // No frame is stepped after the last read, as its sounds would go uncounted.
            if (f + 1 < static_cast<int>(seconds * 60))
                frames(1);
        }
        return n;
    }
};

TEST_F(StepButtonsTest, ASecondTapWhileTheCurtainClosesDoesNothing) {
    enum How { TwoTaps, TapAndBackKey, BackKeyTwice, NextThenMenu, NextTwice };
    for (const StepCase& c : kSteps) {
        for (How how : {TwoTaps, TapAndBackKey, BackKeyTwice, NextThenMenu, NextTwice}) {
            SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(how));
            // Steps 1 to 5 run three cases and steps 6 and 7 all five, 25 in total.
            if ((how == NextThenMenu || how == NextTwice) && !c.nextActsAlways)
                continue;
            ZeltoGUI::shouldShowTransition = false; // the curtain the last case closed stays closed
            CustomVar::ID_ROBOT = 2;
            CustomVar::ID_SOLDER = 1;
            run(c.make());
            auto* s = layer<ZeltoScene>();
            ASSERT_NE(s, nullptr);
            // A frozen step can ignore the menu button, so input sent earlier might close no
            // curtain at all.
            ASSERT_TRUE(until([s] { return !s->frozen; }, 3));
            frames(2);
            // Drops the sounds of the opening, so that the count starts with the taps.
            started();
            auto back = [] {
                eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
                eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
            };
            switch (how) {
            case TwoTaps:
                s->btnMenu->activate();
                frames(2);
                s->btnMenu->activate();
                break;
            case TapAndBackKey:
                s->btnMenu->activate();
                frames(1);
                back();
                break;
            case BackKeyTwice:
                back();
                frames(10);
                back();
                break;
            // The only case whose two inputs want different targets: a 0 in nextTarget would show
            // that the menu tap had overruled next.
            case NextThenMenu:
                s->btnNext->activate();
                frames(1);
                s->btnMenu->activate();
                break;
            case NextTwice:
                s->btnNext->activate();
                frames(2);
                s->btnNext->activate();
                break;
            }
            const int expectedTarget = how == NextThenMenu || how == NextTwice ? 1 : 0;
            EXPECT_EQ(s->nextTarget, expectedTarget) << "the first tap decides";
            // 0 would mean the first input was ignored, 2 that the second closed the curtain
            // again. Where both inputs share a target, only this count can tell.
            EXPECT_EQ(curtainsWithin(0.5f), 1);
            eng::Director::reset();
            setScreen(kScreen16x9);
        }
    }
}

TEST_F(StepButtonsTest, LeavingSilencesTheStepsSounds) {
    // Whatever a step has playing when the child leaves (narration, the belt, a loop) stops with
    // the closing; only the tap's own sound and the curtain's start afterwards.
    int silenced = 0;
    // Seven runs leave by menu and two by next, nine in all.
    for (const StepCase& c : kSteps) {
        for (bool byNext : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byNext ? " by next" : " by menu"));
            if (byNext && !c.nextActsAlways)
                continue;
            ZeltoGUI::shouldShowTransition = false;
            CustomVar::ID_ROBOT = 5;
            CustomVar::ID_SOLDER = 0;
            run(c.make());
            auto* s = layer<ZeltoScene>();
            ASSERT_TRUE(until([s] { return !s->frozen; }, 3));
            frames(2);
            // Taken before the button acts, so the tap's and the curtain's own sounds are not
            // expected to stop.
            std::vector<int> playing;
            for (int id : ZeltoAudio::_effectsId)
                if (eng::AudioEngine::getState(id) == eng::AudioEngine::State::PLAYING)
                    playing.push_back(id);
            (byNext ? s->btnNext : s->btnMenu)->activate();
            frames(1);
            for (int id : playing)
                EXPECT_NE(eng::AudioEngine::getState(id), eng::AudioEngine::State::PLAYING) << "sound " << id;
            silenced += static_cast<int>(playing.size());
            eng::Director::reset();
            setScreen(kScreen16x9);
        }
    }
    // With nothing playing, the loop over the ids would check nothing and pass; at least four
    // sounds over the nine runs rule that out.
    EXPECT_GT(silenced, 3) << "the steps had sounds playing to stop";
}

} // namespace
