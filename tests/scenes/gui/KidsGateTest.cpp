// The parental gate in the children's category: three wrong answers close it and shut it for
// 60 s, twice as long after each further round up to 15 min; a success clears the count; a gate
// closed unanswered keeps its challenge; neither leaving the scene nor restarting turns the clock
// back; and random tapping on the keypad for two hours of game time never gets through.
#include <cstdio>
#include <ctime>
#include <string>
#include <random>

#include "Classes/dialogs/ParentalGateLock.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/shell/KidsCategory.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "scenes/gui/GuiFixture.h"
#include "scenes/harness/GateKeys.h"

namespace guitest {
namespace {

class KidsGate : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        KidsCategory::setEnabled(true);
    }
    // Opens the gate the way the settings button does; false when it stays shut.
    bool open() {
        const bool opened = TKB0700_DialogParentalGate::open(
            main, [this] { ++passed; }, [this] { ++refused; });
        gate = dynamic_cast<TKB0700_DialogParentalGate*>(ZeltoGUI::_currDialog.get());
        EXPECT_EQ(opened, gate != nullptr);
        return opened;
    }
    void waitForKeypad() {
        ASSERT_TRUE(until([this] { return scenes::gateTakesDigits(gate); }, 2));
    }
    eng::MenuButton* digitButton(int digit) { return scenes::gateDigitKey(gate, digit); }
    eng::MenuButton* closeButton() { return scenes::gateCloseKey(gate); }
    void answer(bool right) {
        waitForKeypad();
        const int c[3] = {gate->challenge[0], gate->challenge[1], gate->challenge[2]};
        const int digits[3] = {c[0], c[1], right ? c[2] : c[1]};
        for (int d : digits)
            tapNode(digitButton(d));
    }
    bool gateOpen() const { return ZeltoGUI::CURR_DIALOG == DLG_PARENTAL_GATE; }
    // Game time passing with no gate open, in whole seconds (the clock only has to move).
    static void idle(double s) {
        for (int i = 0; i < static_cast<int>(s); ++i)
            eng::Director::getInstance()->stepFrame(1.0f);
    }
    // Spends a round: three wrong answers; the gate closes without the way through.
    void spendRound() {
        ASSERT_TRUE(open());
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(gateOpen());
            answer(false);
        }
        seconds(0.3f);
        EXPECT_FALSE(gateOpen());
        EXPECT_EQ(passed, 0);
    }

    TKB0700_DialogParentalGate* gate = nullptr;
    int passed = 0;
    int refused = 0;
};

TEST_F(KidsGate, AParentWhoMistypesOnceOrTwiceStillGetsThrough) {
    for (int wrong : {0, 1, 2}) {
        SCOPED_TRACE(wrong);
        passed = 0;
        ASSERT_TRUE(open());
        for (int i = 0; i < wrong; ++i)
            answer(false);
        EXPECT_TRUE(gateOpen()) << "a wrong answer gives another challenge";
        answer(true);
        seconds(0.3f);
        EXPECT_EQ(passed, 1);
        EXPECT_FALSE(ParentalGateLock::isLocked());
    }
}

TEST_F(KidsGate, EachSpentRoundShutsTheGateTwiceAsLongUpToFifteenMinutes) {
    const double expected[] = {60, 120, 240, 480, 900, 900};
    for (double shut : expected) {
        SCOPED_TRACE(shut);
        refused = 0;
        spendRound();
        EXPECT_EQ(refused, 1) << "the opener hears that nothing passed";
        EXPECT_NEAR(ParentalGateLock::secondsLeft(), shut, 1.0);
        idle(shut - 2);
        takeAudio();
        const size_t children = main->getChildrenCount();
        EXPECT_FALSE(open()) << "still shut";
        // Shut means nothing at all: no dialog, no sound, no message; the opener hears no.
        EXPECT_EQ(main->getChildrenCount(), children);
        EXPECT_TRUE(played().empty());
        EXPECT_FALSE(ZeltoGUI::isMessageOverlayShown());
        EXPECT_EQ(refused, 2);
        idle(3);
        EXPECT_TRUE(open()) << "open again once the time is up";
        ZeltoGUI::resetState();
        gate->removeFromParent();
    }
}

TEST_F(KidsGate, ASuccessClearsTheCountAndTheLock) {
    spendRound();
    idle(61);
    spendRound();
    EXPECT_NEAR(ParentalGateLock::secondsLeft(), 120, 1.0);
    idle(121);
    // Two wrong answers and a right one: through, and everything starts again from nothing.
    ASSERT_TRUE(open());
    answer(false);
    answer(false);
    answer(true);
    seconds(0.3f);
    EXPECT_EQ(passed, 1);
    passed = 0;
    spendRound();
    EXPECT_NEAR(ParentalGateLock::secondsLeft(), 60, 1.0);
}

TEST_F(KidsGate, ClosingUnansweredKeepsTheChallengeAndDrawsNoNewOne) {
    ASSERT_TRUE(open());
    waitForKeypad();
    const int first[3] = {gate->challenge[0], gate->challenge[1], gate->challenge[2]};
    const long long drawn = ParentalGateLock::challengesDrawn();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        tapNode(closeButton());
        seconds(0.6f);
        ASSERT_FALSE(gateOpen());
        ASSERT_TRUE(open());
        waitForKeypad();
        EXPECT_EQ(gate->challenge[0], first[0]);
        EXPECT_EQ(gate->challenge[1], first[1]);
        EXPECT_EQ(gate->challenge[2], first[2]);
    }
    EXPECT_EQ(ParentalGateLock::challengesDrawn(), drawn);
    EXPECT_EQ(refused, 5);
    // Two wrong answers before the closes still count with the third.
    answer(false);
    answer(false);
    waitForKeypad();
    tapNode(closeButton());
    seconds(0.6f);
    ASSERT_TRUE(open());
    answer(false);
    seconds(0.3f);
    EXPECT_FALSE(gateOpen());
    EXPECT_TRUE(ParentalGateLock::isLocked());
}

TEST_F(KidsGate, NeitherLeavingNorRestartingTurnsTheClockBack) {
    spendRound();
    idle(20);
    // The scene goes and a new one comes: the state is the game's, not the scene's.
    scene = eng::Scene::create();
    main = ProbeLayer::create();
    main->setTag(1);
    scene->addChild(main);
    eng::Director::getInstance()->replaceScene(scene);
    frames(2);
    EXPECT_FALSE(open());
    // A new run of the program: what it knew in memory is gone, the store keeps the rest. Between
    // runs the device's clock counts (from when the time left was last stored); a clock set back
    // adds nothing.
    const float stored = ZeltoUserData::LoadFloatData(ParentalGateLock::kLockLeftKey, 0);
    EXPECT_GE(stored, 60 - 20 - 30.5);
    auto restartAfter = [&](long long awaySeconds) {
        ZeltoUserData::SaveFloatData(ParentalGateLock::kLockLeftKey, stored);
        ZeltoUserData::SaveStringData(ParentalGateLock::kLockStampKey,
                                      std::to_string(static_cast<long long>(std::time(nullptr)) - awaySeconds));
        ParentalGateLock::reset();
    };
    restartAfter(0);
    EXPECT_NEAR(ParentalGateLock::secondsLeft(), stored, 2.0);
    EXPECT_FALSE(open());
    restartAfter(-100000);
    EXPECT_NEAR(ParentalGateLock::secondsLeft(), stored, 2.0) << "a clock set back";
    restartAfter(15);
    EXPECT_NEAR(ParentalGateLock::secondsLeft(), stored - 15, 2.0);
    EXPECT_FALSE(open());
    restartAfter(1000);
    EXPECT_FALSE(ParentalGateLock::isLocked());
    // The next round after the restart is the second: the count of rounds was kept too.
    spendRound();
    EXPECT_NEAR(ParentalGateLock::secondsLeft(), 120, 1.0);
    EXPECT_EQ(ZeltoUserData::LoadIntData(ParentalGateLock::kLocksKey, 0), 2);
}

TEST_F(KidsGate, ThePlainGateHasNoLimit) {
    spendRound();
    KidsCategory::setEnabled(false);
    ASSERT_TRUE(open());
    for (int i = 0; i < 10; ++i)
        answer(false);
    EXPECT_TRUE(gateOpen());
    answer(true);
    seconds(0.3f);
    EXPECT_EQ(passed, 1);
}

// A child tapping at random, three taps a second, for two hours of game time: when the gate is
// open, on one of its keys (the ten digits and the close button); when it is not, on the
// settings button. The gate never lets it through, and gives at most 40 challenges.
TEST_F(KidsGate, RandomTapsForTwoHoursNeverGetThrough) {
    std::mt19937 rng(20270104);
    std::uniform_int_distribution<int> key(0, 10);
    const int tapEvery = 20; // frames: 3 taps a second
    const int total = 2 * 3600 * 60;
    const long long drawnBefore = ParentalGateLock::challengesDrawn();
    int opens = 0, shutTaps = 0;
    for (int f = 0; f < total; ++f) {
        frames(1);
        if (f % tapEvery != 0)
            continue;
        if (!gateOpen()) {
            if (open()) ++opens;
            else ++shutTaps;
            continue;
        }
        const int k = key(rng);
        eng::MenuButton* b = k == 10 ? closeButton() : digitButton(k);
        ASSERT_NE(b, nullptr);
        tapNode(b);
        if (f % 6000 == 0) {
            takeAudio();
            analytics();
        }
    }
    const long long challenges = ParentalGateLock::challengesDrawn() - drawnBefore;
    std::printf("random taps for 2 h: %lld challenges, %d openings, %d taps on a shut gate\n", challenges, opens,
                shutTaps);
    RecordProperty("challenges", static_cast<int>(challenges));
    EXPECT_EQ(passed, 0);
    EXPECT_LE(challenges, 40);
    EXPECT_GT(challenges, 20) << "the child did keep trying";
}

} // namespace
} // namespace guitest
