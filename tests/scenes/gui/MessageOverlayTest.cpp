// The message overlay: its three ways out, its timer, replacement, and what it swallows.
#include "engine/scene/Label.h"
#include "scenes/gui/GuiFixture.h"
#include "skeleton/node/SkeletonAnimation.h"

namespace guitest {
namespace {

class Overlay : public GuiTest {
protected:
    // Counts in the scene tree instead of asking the manager, so an old overlay left behind next
    // to a new one would show up as 2.
    int overlaysOnMain() const {
        int n = 0;
        for (eng::Node* c : main->getChildren())
            if (dynamic_cast<MessageOverlay*>(c))
                ++n;
        return n;
    }
    // Besides the node, the static texts and duration must be back at the values resetGameState()
    // gives them. That is why the check also holds when no overlay was ever shown.
    void expectGone() {
        EXPECT_FALSE(ZeltoGUI::isMessageOverlayShown());
        EXPECT_EQ(overlaysOnMain(), 0);
        EXPECT_FLOAT_EQ(MessageOverlay::duration, 1.0f);
        EXPECT_TRUE(MessageOverlay::messageTitle.empty());
        EXPECT_TRUE(MessageOverlay::message.empty());
    }
};

TEST_F(Overlay, ShowsTitleMessageAndDizaOverADarkenedScreen) {
    ZeltoGUI::showMessageOverlay("Thank you", "Sent!", 2.0f);
    ASSERT_TRUE(ZeltoGUI::isMessageOverlayShown());
    auto* overlay = dynamic_cast<MessageOverlay*>(ZeltoGUI::_messageOverLay.get());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->getParent(), main);
    EXPECT_EQ(overlay->getLocalZOrder(), 301);
    std::vector<std::string> texts;
    for (eng::Node* c : overlay->getChildren())
        if (auto* l = dynamic_cast<eng::Label*>(c))
            texts.push_back(l->getString());
    // The labels are collected in child order, so this also pins the title before the message.
    EXPECT_EQ(texts, (std::vector<std::string>{"Thank you", "Sent!"}));
    auto* diza = dynamic_cast<skel::SkeletonAnimation*>(overlay->getChildByTag(1));
    ASSERT_TRUE(diza);
    EXPECT_FALSE(diza->isEmpty());
    eng::Node* backdrop = overlay->getChildren().front();
    EXPECT_EQ(backdrop->getLocalZOrder(), -1);
    seconds(0.15f);
    EXPECT_EQ(backdrop->getOpacity(), 155);

    auto p = played();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0], "sfx/uix/ui_dialog_open.ogg");
    EXPECT_EQ(p[1], "sfx/chara_diza_melompat.ogg");
    EXPECT_FALSE(wasPlayed("sfx/chara_diza_tertawa_usil1.ogg"));
    // 33 more frames after the first 9, which puts the laugh somewhere between frame 10 and frame
    // 42.
    seconds(0.7f - 0.15f);
    EXPECT_TRUE(wasPlayed("sfx/chara_diza_tertawa_usil1.ogg"));
}

enum class WayOut { Tap, BackKey, Hide, Timer };

// A duration of 0 means no timer. The field removes says whether the chosen way out is expected to
// close an overlay of that duration.
struct OverlayCase {
    float duration;
    WayOut way;
    bool removes;
};

class OverlayWaysOut : public Overlay, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayWaysOut, ClosesOnlyTheWayItShould) {
    const OverlayCase c = GetParam();
    ZeltoGUI::showMessageOverlay("Title", "Message", c.duration);
    seconds(0.5f);
    switch (c.way) {
    case WayOut::Tap:
        tap(eng::Vec2(500, 300));
        break;
    case WayOut::BackKey:
        backKey();
        break;
    case WayOut::Hide:
        ZeltoGUI::hideMessageOverlay();
        break;
    case WayOut::Timer:
        // Completes the duration: 30 frames have passed, and 90 more make 2.0 s. A duration of 0
        // would give a negative count, for which frames() steps nothing, so a Timer case needs a
        // positive one.
        seconds(c.duration - 0.5f);
        break;
    }
    seconds(1.0f / 60);
    if (c.removes) {
        expectGone();
    } else {
        EXPECT_TRUE(ZeltoGUI::isMessageOverlayShown());
        EXPECT_EQ(overlaysOnMain(), 1);
    }
    // Holds for the closing tap too: the touch that removes an overlay without a timer must not
    // reach the layer below.
    EXPECT_EQ(main->touches, 0) << "the overlay swallows every touch";
}

// The two Tap rows carry the rule: a tap closes an overlay without a timer but leaves a timed one
// open. The back key closes both kinds.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayWaysOut,
    ::testing::Values(OverlayCase{2.0f, WayOut::Tap, false}, OverlayCase{2.0f, WayOut::BackKey, true},
                      OverlayCase{2.0f, WayOut::Hide, true}, OverlayCase{2.0f, WayOut::Timer, true},
                      OverlayCase{0.0f, WayOut::Tap, true}, OverlayCase{0.0f, WayOut::BackKey, true}));

TEST_F(Overlay, TheTimerRemovesItAfterItsDurationAndNotBefore) {
    ZeltoGUI::showMessageOverlay("T", "M", 2.0f);
    // Steps 119 frames; the 120th, stepped below, is the one that must remove it.
    seconds(2.0f - 1.0f / 60);
    EXPECT_TRUE(ZeltoGUI::isMessageOverlayShown());
    seconds(1.0f / 60);
    expectGone();
}

TEST_F(Overlay, WithoutATimerItStaysUntilTapped) {
    ZeltoGUI::showMessageOverlay("T", "M", 0.0f);
    seconds(10.0f);
    EXPECT_TRUE(ZeltoGUI::isMessageOverlayShown());
    tap(eng::Vec2(100, 100));
    expectGone();
}

TEST_F(Overlay, ASecondOverlayReplacesTheFirstAndKeepsItsOwnTimer) {
    ZeltoGUI::showMessageOverlay("One", "First", 2.0f);
    seconds(1.5f);
    ZeltoGUI::showMessageOverlay("Two", "Second", 2.0f);
    EXPECT_EQ(overlaysOnMain(), 1);
    EXPECT_EQ(MessageOverlay::messageTitle, "Two");
    // The first overlay's timer would have run out 0.5 s after the replacement. At 1.0 s the
    // second is still up, and its own 2.0 s end one second later.
    seconds(1.0f);
    EXPECT_TRUE(ZeltoGUI::isMessageOverlayShown()) << "the first overlay's timer went with it";
    seconds(1.0f);
    expectGone();
}

TEST_F(Overlay, HidingWhenNoneIsShownDoesNothing) {
    ZeltoGUI::hideMessageOverlay();
    expectGone();
}

} // namespace
} // namespace guitest
