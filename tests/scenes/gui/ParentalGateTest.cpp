// The parental gate, driven by taps on its keypad and the back key: the challenge rules, every
// wrong order, repeated digits, the locks, success with and without the reset, the back key. The
// plain gate (children's category off) gives any number of challenges; the category's limit has
// its own tests (KidsGateTest.cpp).
#include <set>

#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/shell/KidsCategory.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "scenes/gui/GuiFixture.h"
#include "scenes/harness/GateKeys.h"

namespace guitest {
namespace {

// Fixture for one gate opened per test. The gate pointer owns nothing, so a test that reads the
// gate after it should have closed first holds a RefPtr to it, since closed() looks at the node
// itself. The count in continued goes up only when the stored continuation really runs.
class Gate : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Several tests need more wrong answers than the category allows: one of them gives eleven
        // in a row to the same gate.
        KidsCategory::setEnabled(false);
    }
    // Opens the gate the way the menu does and waits until it takes digits.
    TKB0700_DialogParentalGate* open(bool waitForKeypad = true) {
        // Zero is the state in which a right answer runs the continuation; with 10 already here
        // the gate closes without it. A test that wants the other case must therefore set 10 after
        // open().
        ZeltoGUI::challengeTarget = 0;
        ZeltoGUI::_callback = [this] { ++continued; };
        ZeltoGUI::showDialog(main, DLG_PARENTAL_GATE, true, false);
        // The cast gives null when no gate came up, so the ASSERT on open() stops the test before
        // anything uses the pointer.
        gate = dynamic_cast<TKB0700_DialogParentalGate*>(ZeltoGUI::_currDialog.get());
        // Half a second outlasts the opening, during which digits are refused. Passing false
        // leaves the gate still opening, for tests of that phase.
        if (gate && waitForKeypad)
            seconds(0.5f);
        return gate;
    }
    eng::MenuButton* digitButton(int digit) { return scenes::gateDigitKey(gate, digit); }
    eng::MenuButton* closeButton() { return scenes::gateCloseKey(gate); }
    void press(int digit) {
        eng::MenuButton* b = digitButton(digit);
        ASSERT_TRUE(b) << digit;
        tapNode(b);
    }
    void pressAll(std::initializer_list<int> digits) {
        for (int d : digits)
            press(d);
    }
    bool closed() const { return ZeltoGUI::CURR_DIALOG == DLG_NONE && !gate->getParent(); }
    // Returns a copy, so a test can still compare with the old digits after a wrong answer has
    // drawn new ones.
    std::vector<int> challenge() const {
        return {gate->challenge[0], gate->challenge[1], gate->challenge[2]};
    }

    TKB0700_DialogParentalGate* gate = nullptr;
    int continued = 0;
};

TEST_F(Gate, TheKeypadFollowsItsLayoutAtEveryScreenShape) {
    // Digits 1 to 9 in rows of three at x = rx + 392, + 512, + 632 and y = 376, 281, 186; 0 at
    // the middle of the visible width, y = 91; the heading and the challenge at rx + 512.
    for (float visible : {1024.0f, 1280.0f * 768 / 720, 1664.0f}) {
        SCOPED_TRACE(visible);
        // Half of the width beyond 1024: at 1664 it is 320, so key 5 (second column, second row)
        // belongs at x = 320 + 392 + 120 = 832, y = 376 - 95 = 281.
        const float rx = (visible - 1024) / 2;
        GlobalVar::winSize = eng::Size(visible, 768);
        GlobalVar::relativeSize = eng::Vec2(rx, 0);
        ASSERT_NE(open(), nullptr);
        auto at = [](eng::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); };
        for (int digit = 0; digit <= 9; ++digit) {
            SCOPED_TRACE(digit);
            eng::MenuButton* b = digitButton(digit);
            ASSERT_NE(b, nullptr);
            const eng::Vec2 want = digit == 0 ? eng::Vec2(visible / 2, 91)
                                              : eng::Vec2(rx + 392 + 120.0f * ((digit - 1) % 3), 376 - 95.0f * ((digit - 1) / 3));
            EXPECT_NEAR(at(b).x, want.x, 0.01);
            EXPECT_NEAR(at(b).y, want.y, 0.01);
        }
        eng::Node* label = gate->getChildByName("LABEL_CHALLENGE_SOAL");
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(at(label).x, rx + 512, 0.01);
        EXPECT_NEAR(at(label).y, 540, 0.01);
        ZeltoGUI::_callback = nullptr;
        gate->ButtonCloseCb(closeButton());
        seconds(0.6f);
    }
}

TEST_F(Gate, ShowsTheChallengeInWordsOfTheLanguage) {
    for (int lang : {LANG_IN, LANG_EN}) {
        GlobalVar::setLanguage(lang);
        ASSERT_TRUE(open());
        SceneMembers m;
        gate->describeMembers(m);
        std::string text;
        // If the member is missing, text stays empty and the comparison below fails.
        for (auto& [k, v] : m.items)
            if (k == "challengeText")
                text = std::get<std::string>(v);
        const auto c = challenge();
        EXPECT_EQ(text, TKB0700_DialogParentalGate::numberWord(c[0], lang) + ", " +
                            TKB0700_DialogParentalGate::numberWord(c[1], lang) + ", " +
                            TKB0700_DialogParentalGate::numberWord(c[2], lang));
        ZeltoGUI::resetState();
        gate->removeFromParent();
    }
    // The loop takes its expected text from numberWord itself, so fixed words are needed to catch
    // a wrong entry in it.
    EXPECT_EQ(TKB0700_DialogParentalGate::numberWord(7, LANG_IN), "Tujuh");
    EXPECT_EQ(TKB0700_DialogParentalGate::numberWord(7, LANG_EN), "Seven");
    EXPECT_EQ(TKB0700_DialogParentalGate::numberWord(0, LANG_IN), "Nol");
    EXPECT_EQ(TKB0700_DialogParentalGate::numberWord(9, LANG_EN), "Nine");
}

TEST_F(Gate, LogsItsScreen) {
    ASSERT_TRUE(open(false));
    bool seen = false;
    for (auto& r : analytics())
        seen |= r.event == "v4_dialog_parental_gate";
    EXPECT_TRUE(seen);
}

TEST_F(Gate, ChallengeDigitsAreAlwaysDifferentAndZeroCanBeAnywhere) {
    ASSERT_TRUE(open());
    // Collects the positions at which a zero turned up; all three must be seen over the 400 draws.
    std::set<int> zeroAt;
    for (int i = 0; i < 400; ++i) {
        gate->generateSoal();
        const auto c = challenge();
        ASSERT_NE(c[0], c[1]);
        ASSERT_NE(c[0], c[2]);
        ASSERT_NE(c[1], c[2]);
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(c[k], 0);
            ASSERT_LE(c[k], 9);
            if (c[k] == 0)
                zeroAt.insert(k);
        }
    }
    EXPECT_EQ(zeroAt.size(), 3u);
}

TEST_F(Gate, TheRightOrderOpensTheWayOnce) {
    ASSERT_TRUE(open());
    const auto c = challenge();
    takeAudio();
    pressAll({c[0], c[1]});
    EXPECT_EQ(gate->entered, 2);
    press(c[2]);
    // The three sounds follow the position of the press, not the digit pressed, so the same names
    // are expected for whatever challenge was drawn.
    auto p = played();
    EXPECT_NE(std::find(p.begin(), p.end(), "sfx/uix/ui_validasi_buttonangka1.ogg"), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), "sfx/uix/ui_validasi_buttonangka2.ogg"), p.end());
    EXPECT_NE(std::find(p.begin(), p.end(), "sfx/uix/ui_validasi_buttonangka3.ogg"), p.end());
    // The target and the keypad change with the third digit, but the continuation waits: it is
    // still at 0 here and must have run 0.15 s later.
    EXPECT_EQ(ZeltoGUI::challengeTarget, 10);
    EXPECT_FALSE(gate->isKeypadEnabled());
    eng::RefPtr<eng::Node> keep(gate);
    EXPECT_EQ(continued, 0);
    seconds(0.15f);
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(closed());
    // A further second shows that the continuation does not run again.
    seconds(1.0f);
    EXPECT_EQ(continued, 1);
}

// Every way of pressing three digits that is not the challenge in its order.
std::vector<std::vector<int>> wrongAnswers(const std::vector<int>& c) {
    // Finds the lowest digit outside the challenge: for 4, 0, 7 it is 1. Three digits can rule out
    // only three of the ten, so the loop always returns by d = 3.
    const int other = [&] {
        for (int d = 0; d <= 9; ++d)
            if (d != c[0] && d != c[1] && d != c[2])
                return d;
        return 0;
    }();
    // The five other orders come first, then answers with repeated digits, then two with a digit
    // from outside. This relies on the three challenge digits being different: if the last two
    // were equal, the first entry would be the right answer.
    return {
        {c[0], c[2], c[1]}, {c[1], c[0], c[2]},  {c[1], c[2], c[0]},  {c[2], c[0], c[1]},
        {c[2], c[1], c[0]}, {c[0], c[0], c[1]},  {c[0], c[1], c[1]},  {c[0], c[0], c[0]},
        {c[2], c[2], c[2]}, {c[0], c[1], other}, {other, c[1], c[2]},
    };
}

TEST_F(Gate, EveryWrongOrderAndRepeatedDigitGivesANewChallenge) {
    ASSERT_TRUE(open());
    // The bound must match the number of lists in wrongAnswers: a larger one would read past the
    // end, a smaller one would leave cases untried.
    for (size_t k = 0; k < 11; ++k) {
        // Read again on each pass, because the wrong answer before it has replaced the challenge.
        const auto c = challenge();
        const auto wrong = wrongAnswers(c)[k];
        SCOPED_TRACE(::testing::Message() << "case " << k << ": " << wrong[0] << wrong[1] << wrong[2]);
        for (int d : wrong)
            press(d);
        EXPECT_FALSE(gate->isKeypadEnabled());
        EXPECT_EQ(gate->entered, 3) << "locked while the wrong answer fades";
        // The stored digits are wiped at once, while entered stays at 3. That full count is what
        // keeps further digits out until it returns to 0.
        EXPECT_EQ(gate->answer[0], -1);
        seconds(0.36f);
        EXPECT_TRUE(gate->isKeypadEnabled());
        EXPECT_EQ(gate->entered, 0);
        EXPECT_FALSE(closed());
        EXPECT_EQ(continued, 0);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
    }
}

TEST_F(Gate, DigitsDuringTheOpeningAreIgnored) {
    ASSERT_TRUE(open(false));
    const auto c = challenge();
    seconds(0.3f);
    pressAll({c[0], c[1], c[2]});
    EXPECT_EQ(gate->answer[0], -1);
    EXPECT_EQ(gate->entered, 3) << "nothing is taken before the first challenge is ready";
    EXPECT_FALSE(closed());
    // Brings the time since opening to about 0.37 s, when entered drops to 0 and the same digits
    // count.
    seconds(0.07f);
    EXPECT_EQ(gate->entered, 0);
    pressAll({c[0], c[1], c[2]});
    seconds(0.2f);
    EXPECT_EQ(continued, 1) << "taken once the lock is over";
}

TEST_F(Gate, DigitsDuringTheLockAfterAWrongAnswerAreIgnored) {
    ASSERT_TRUE(open());
    auto c = challenge();
    pressAll({c[1], c[0], c[2]});
    // The new challenge is already drawn when the third wrong digit lands, so the test can press
    // its right answer while the lock still holds.
    const auto next = challenge();
    seconds(0.2f);
    pressAll({next[0], next[1], next[2]});
    EXPECT_EQ(gate->entered, 3);
    seconds(0.16f);
    EXPECT_EQ(gate->entered, 0);
    EXPECT_EQ(challenge(), next) << "the ignored taps left the challenge alone";
    seconds(0.5f);
    EXPECT_FALSE(closed());
    EXPECT_EQ(continued, 0);
}

TEST_F(Gate, TheLockHoldsUntilTheKeypadIsBack) {
    ASSERT_TRUE(open());
    auto c = challenge();
    pressAll({c[2], c[0], c[1]});
    // The wrong answer has faded (0.35 s) but the keypad returns only at 0.36 s.
    seconds(0.35f);
    ASSERT_EQ(gate->entered, 0);
    ASSERT_FALSE(gate->isKeypadEnabled());
    const auto next = challenge();
    // Calls writeAnswer directly, past the buttons, in the short gap where entered is already 0
    // but the keypad is off. A check of entered alone would let the right answer in here.
    for (int d : next)
        gate->writeAnswer(d);
    EXPECT_EQ(gate->entered, 0);
    seconds(0.5f);
    EXPECT_FALSE(closed());
}

TEST_F(Gate, ExtraTapsWhileTheAnswerIsJudgedCannotLetAnyoneThrough) {
    ASSERT_TRUE(open());
    auto c = challenge();
    // Three wrong digits and, in the same frame, the right ones as fast as a finger can.
    pressAll({c[1], c[0], c[2], c[0], c[1], c[2]});
    // Even the right first digit of the new challenge must not be taken as a fourth entry; entered
    // stays at 3.
    gate->writeAnswer(challenge()[0]);
    EXPECT_EQ(gate->entered, 3);
    seconds(0.5f);
    EXPECT_FALSE(closed());
    EXPECT_EQ(continued, 0);
}

TEST_F(Gate, SuccessWithoutTheResetClosesWithoutTheContinuation) {
    ASSERT_TRUE(open());
    ZeltoGUI::challengeTarget = 10;
    const auto c = challenge();
    eng::RefPtr<eng::Node> keep(gate);
    pressAll({c[0], c[1], c[2]});
    seconds(0.5f);
    EXPECT_TRUE(closed());
    EXPECT_EQ(continued, 0);
    // The slot must be emptied as well as not run, or a later dialog could pick up this
    // continuation.
    EXPECT_FALSE(ZeltoGUI::_callback);
}

TEST_F(Gate, TheCloseButtonDiscardsTheContinuation) {
    ASSERT_TRUE(open());
    eng::RefPtr<eng::Node> keep(gate);
    ASSERT_TRUE(closeButton());
    takeAudio();
    tapNode(closeButton());
    EXPECT_TRUE(wasPlayed("sfx/touch.ogg"));
    seconds(0.5f);
    EXPECT_TRUE(closed());
    EXPECT_EQ(continued, 0);
    // Closing unanswered also leaves 10 here, so the value alone does not tell that someone
    // passed.
    EXPECT_EQ(ZeltoGUI::challengeTarget, 10);
}

TEST_F(Gate, TheBackKeyClosesOnlyWhileTheKeypadIsEnabled) {
    ASSERT_TRUE(open(false));
    eng::RefPtr<eng::Node> keep(gate);
    // Well inside the opening, which lasts about 0.37 s.
    seconds(0.2f);
    backKey();
    seconds(0.2f);
    EXPECT_FALSE(closed()) << "frozen while opening";

    seconds(0.2f);
    auto c = challenge();
    pressAll({c[2], c[1], c[0]});
    backKey();
    seconds(0.2f);
    EXPECT_FALSE(closed()) << "the keypad is locked after a wrong answer";

    // Together with the wait above this makes 0.4 s since the wrong answer, past the 0.36 s at
    // which the keypad returns.
    seconds(0.2f);
    ASSERT_TRUE(gate->isKeypadEnabled());
    backKey();
    seconds(0.2f);
    EXPECT_TRUE(closed());
    EXPECT_EQ(continued, 0);
}

TEST_F(Gate, TheBackKeyOfAnotherDialogKindIsIgnored) {
    ASSERT_TRUE(open());
    ZeltoGUI::CURR_DIALOG = DLG_FEEDBACK; // a stacked dialog over the gate
    backKey();
    seconds(0.3f);
    // Looks at the parent and not at closed(), which would be false anyway while CURR_DIALOG names
    // another dialog.
    EXPECT_TRUE(gate->getParent());
}

TEST_F(Gate, AGateReplacedByAnotherDialogTakesItsSuccessStepWithIt) {
    ASSERT_TRUE(open());
    // Another dialog takes the gate's place (the manager removes the gate without its close).
    ZeltoGUI::showDialog(main, DLG_MINI_RESULT, true, false);
    ASSERT_EQ(ZeltoGUI::CURR_DIALOG, DLG_MINI_RESULT);
    // A continuation left in the slot would run when the praise dialog closes, letting the user
    // through without an answer. From here on the test no longer touches gate, since it holds no
    // reference to the removed node.
    EXPECT_FALSE(ZeltoGUI::_callback) << "the success step is not left for the next close";
    // The praise dialog closes itself; nothing of the gate runs.
    ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 10));
    seconds(0.5f);
    EXPECT_EQ(continued, 0);
}

} // namespace
} // namespace guitest
