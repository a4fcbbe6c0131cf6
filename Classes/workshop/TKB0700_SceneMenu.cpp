/*
 * Builds the main menu and switches it between two views: the opening picture with title, robot
 * and table, and a zoomed panel in which one of the robots is picked from a sliding strip. The
 * builders run once from init; after that ButtonPlayCallback opens the panel and ButtonMenuCb
 * undoes it step by step, so a distance changed in one has to be changed in the other. The flag
 * frozen turns input away while a change of view or a slide runs, panelOpen tells the touch and
 * key handlers which view is up, and the tags kBusy and kIdle keep a figure from being started
 * again in mid-animation. Leaving goes through playClosing, which reads nextTarget, so that has to
 * be set first.
 */
#include "Classes/workshop/TKB0700_SceneMenu.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/crossads/ZeltoCrossAdsInterstitial.h"
#include "Classes/crossads/ZeltoCrossAdsSide.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Random.h"
#include "engine/events/Touch.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "skeleton/core/TrackEntry.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

namespace {

// Tags for the title, the two skeletons and the loose parts. The handlers compare with kBusy
// alone, so a figure that has no tag yet counts as free.
constexpr int kBusy = 99;
constexpr int kIdle = 1;
// In the robot panel view (the layer zoomed 1.35 times) Diza stands small enough to stay below
// the robot cards and far enough left to stay wholly on a 4:3 screen.
constexpr float kDizaPanelScale = 0.35f;
// Added when the panel opens and subtracted when it closes, so the figure returns to its place.
const Vec2 kDizaPanelShift(-40, 30);

// A sprite from the resource folders; an empty sprite when the file is missing (the loader has
// already logged it and flagged the resources for a new extraction), so the layout stays whole.
Sprite* spriteOrEmpty(const std::string& name, bool rawPath = false) {
    if (Sprite* s = ZeltoRes::createSprite(name, rawPath))
        return s;
    return Sprite::create();
}

// The callback is handed to createButton by name and not moved, so that it is still whole for the
// fallback. A missing picture thus gives a button without an image that keeps its callback, and
// the code that positions and animates the buttons needs no null checks.
MenuButton* buttonOrEmpty(const std::string& name, MenuButton::Callback cb) {
    if (MenuButton* b = ZeltoRes::createButton(name, cb, 0, false))
        return b;
    return MenuButton::create(Sprite::create(), Sprite::create(), Sprite::create(), std::move(cb));
}

// Where a picture of the menu stands: x from the design area's left edge (rx is added), y, and
// its scale.
struct Spot {
    float x, y, scale;
};

// The menu's layout.
namespace layout {
constexpr Spot kBackground{512, 384, 0.75f};
constexpr Spot kScreenPanel{512, 768, 0.75f};     // anchored at its top edge
constexpr Spot kPanelMiddle{512, 320, 0.75f};     // the play panel's long middle, opened in x
// With the panel shut the halves overlap by 4 units, since the left one ends at 514 and the right
// one begins at 510. Opening moves each by 150, to 364 and 660, and the widened middle fills the
// gap.
constexpr Spot kPanelLeft{514, 320, 0.75f};       // anchored at its right edge
constexpr Spot kPanelRight{510, 320, 0.75f};      // mirrored, anchored at its left edge
constexpr Spot kRobotStrip{512, 320, 0.75f};      // the robot window and its touch area
// These are coordinates inside the strip, before its scale of 0.75. The spacing of 350 is also
// built into ButtonNextPrevCb, where a new picture enters at 700 or -700, and into the limits in
// onTouchMoved; the three must change together.
constexpr float kStripRobotX[3] = {-350, 0, 350}; // left, chosen, right, in the strip
constexpr Spot kDiza{860, 0, 1};
constexpr Spot kTable{367, 0, 1}; // anchored at its bottom edge
constexpr Spot kShowRobot{215, 250, 1};
constexpr Spot kTitle{512, 610, 0.85f};
constexpr Spot kPanelTitle{512, 615, 0.75f};
constexpr Spot kBigScrew{611, 59, 1};
constexpr Spot kSmallScrew{745, 48, 1};
constexpr Spot kScrewdriver{-100, 89, 1};
constexpr Spot kScrewdriverHolder{-100, 25, 1};
constexpr Spot kBeam{255, 828, 1};          // anchored at its top edge
constexpr float kHomeButtonY = 553;         // x from homeButtonX
constexpr Spot kSettingButton{954, 693, 1}; // x from the right: 2 rx are added
constexpr Spot kPlayButton{512, 314, 1};
constexpr Spot kNextRobotButton{642, 220, 1};
constexpr Spot kPrevRobotButton{382, 220, 1};
} // namespace layout

// Sets position and scale and adds the sprite, but leaves the anchor to the caller. It applies one
// scale to both axes, so a sprite that needs different ones must get them after this call.
Sprite* place(Node* parent, Sprite* s, const Spot& spot, float rx, int z = 0) {
    s->setPosition(rx + spot.x, spot.y);
    s->setScale(spot.scale);
    parent->addChild(s, z);
    return s;
}

} // namespace

Scene* TKB0700_SceneMenu::scene() {
    return sceneWith<TKB0700_SceneMenu>();
}

TKB0700_SceneMenu* TKB0700_SceneMenu::create() {
    return createWithPrefix<TKB0700_SceneMenu>("TKB0700_SceneMenu/");
}

// Gives the x of the home button for an offset rx and a window width w. The sliding part joins its
// neighbours without a jump: at w = 1366 it gives rx + 60, at 1664 it gives rx - 60, and halfway,
// at 1515, exactly rx.
float TKB0700_SceneMenu::homeButtonX(float rx, float w) {
    if (w <= 1024)
        return rx + 180;
    if (w <= 1366)
        return rx + 60;
    if (w >= 1664)
        return rx - 60;
    // Between the two wide layouts the button slides along with the width.
    return rx + 60 - 120 * (w - 1366) / (1664 - 1366);
}

// The order matters: the builders read offsetX, and startIdleLoops uses the beam from buildFigures
// and the buttons from buildButtons. If the base scene can't be set up, nothing of the menu is
// built and false goes back to the caller.
bool TKB0700_SceneMenu::init() {
    if (!initScene(SceneId::Menu, true, true))
        return false;
    ZeltoAudio::playMainTheme();

    offsetX = GlobalVar::relativeSize.x;
    // The side ads need the room beside the 1024 wide design area. Their z of 101 puts them above
    // the buttons (99) and the robot (100), but below the curtain of playClosing (102).
    if (GlobalVar::winSize.width > 1024 && !GlobalVar::isHMSServiceAvailable())
        ZeltoCrossAdsSide::add(this, 101);

    lastTouchX = 0;
    tapWindow = false;
    panelOpen = 0;
    nextTarget = 0;
    frozen = false;
    dragging = false;

    buildPanels();
    buildRobotStrip();
    buildFigures();
    buildButtons();
    startIdleLoops();
    return true;
}

void TKB0700_SceneMenu::buildPanels() {
    const float rx = offsetX;
    background = place(this, spriteOrEmpty(assetPrefix + "BGSceneMenu.png"), layout::kBackground, rx);

    screenPanel = spriteOrEmpty(assetPrefix + "PanelLayar.png");
    screenPanel->setAnchorPoint(Vec2(0.5f, 1));
    place(this, screenPanel, layout::kScreenPanel, rx);

    panelMiddle =
        place(this, spriteOrEmpty(assetPrefix + "PanelPlayLayarPanjang.png"), layout::kPanelMiddle, rx);
    // Must follow place, which has just set both axes to 0.75. A width of zero keeps the middle
    // hidden until the panel opens, when only x has to grow.
    panelMiddle->setScale(0, layout::kPanelMiddle.scale);

    panelLeft = spriteOrEmpty(assetPrefix + "PanelPlayKiri.png");
    panelLeft->setAnchorPoint(Vec2(1, 0.5f));
    place(this, panelLeft, layout::kPanelLeft, rx);

    // The right half is the left half's picture mirrored, with its anchor on the opposite edge so
    // that both halves meet in the middle.
    panelRight = spriteOrEmpty(assetPrefix + "PanelPlayKiri.png");
    panelRight->setFlippedX(true);
    panelRight->setAnchorPoint(Vec2(0, 0.5f));
    place(this, panelRight, layout::kPanelRight, rx);
}

void TKB0700_SceneMenu::buildRobotStrip() {
    const float rx = offsetX;
    const Spot& at = layout::kRobotStrip;
    // The panel picture serves as the stencil, so a robot sliding past the window's edge is cut
    // off there. The strip starts transparent, and with the cascading opacity a single fade on it
    // shows or hides the pictures too.
    robotStrip = ClippingNode::create(spriteOrEmpty(assetPrefix + "PanelPlayLayarPanjang.png"));
    robotStrip->setAlphaThreshold(0);
    robotStrip->setName("robotStrip");
    robotStrip->setPosition(rx + at.x, at.y);
    robotStrip->setScale(at.scale);
    robotStrip->setCascadeOpacityEnabled(true);
    robotStrip->setOpacity(0);
    addChild(robotStrip);

    // An unseen sprite with the same picture, place and scale as the window. It gives onTouchBegan
    // a box in layer coordinates to test for the start of a drag.
    stripArea = place(this, spriteOrEmpty(assetPrefix + "PanelPlayLayarPanjang.png"), at, rx);
    stripArea->setOpacity(0);
    stripArea->setName("stripArea");

    // The vector runs from left to right, and index 1 is the robot on offer; the slide and the
    // touch code rely on that order. At the start the pictures are 1, 2 and 3, so robot 2 is in
    // the middle.
    for (int i = 0; i < 3; ++i) {
        Sprite* pic = makeRobotPicture(i + 1);
        pic->setPosition(layout::kStripRobotX[i], 0);
        robotStrip->addChild(pic);
        stripRobots.push_back(pic);
    }
}

void TKB0700_SceneMenu::buildFigures() {
    const float rx = offsetX;
    diza = ZeltoRes::createSkeletonByDataName("TKB0700_Diza", 1.0f, "samadenganjson");
    diza->setName("Diza");
    diza->setPosition(rx + layout::kDiza.x, layout::kDiza.y);
    diza->setAnimation(0, "Idle", true);
    addChild(diza);

    table = spriteOrEmpty(assetPrefix + "Meja.png");
    table->setAnchorPoint(Vec2(0.5f, 0));
    place(this, table, layout::kTable, rx);

    showRobot = ZeltoRes::createSkeletonByDataName("TKB0700_RobotMenu", 1.0f, "samadenganjson");
    showRobot->setName("showRobot");
    showRobot->setPosition(rx + layout::kShowRobot.x, layout::kShowRobot.y);
    showRobot->setAnimation(0, "Idle", true);
    addChild(showRobot, 100);

    title = place(this, spriteOrEmpty("Title.png"), layout::kTitle, rx);
    title->setName("title");
    GlobalVar::setAnchor(title, Vec2(0.5f, 0));

    const std::string panelTitleFile =
        GlobalVar::getLanguage() == LANG_IN ? "TitlePilihRobot.png" : "EN_TitlePilihRobot.png";
    panelTitle = place(this, spriteOrEmpty(assetPrefix + panelTitleFile), layout::kPanelTitle, rx);
    // Waits unseen at y 615; opening the panel fades it in while it drops by 100 to 515.
    panelTitle->setName("panelTitle");
    panelTitle->setOpacity(0);

    bigScrew = place(this, spriteOrEmpty(assetPrefix + "BautBesar.png"), layout::kBigScrew, rx, 1);
    bigScrew->setName("bigScrew");
    smallScrew = place(this, spriteOrEmpty(assetPrefix + "BautKecil.png"), layout::kSmallScrew, rx, 1);
    smallScrew->setName("smallScrew");
    screwdriver = place(this, spriteOrEmpty(assetPrefix + "Obeng.png"), layout::kScrewdriver, rx, 1);
    screwdriver->setName("screwdriver");
    screwdriverHolder =
        place(this, spriteOrEmpty(assetPrefix + "WadahObeng.png"), layout::kScrewdriverHolder, rx, 1);
    // These three can be tapped and hop. The holder is left out: it sinks and rises with the table
    // but does not react to a touch.
    looseParts = {bigScrew, smallScrew, screwdriver};
    for (Sprite* s : looseParts)
        loosePartHomes.push_back(s->getPosition());

    // Hung from its top edge, so that the skew in idleBeam swings the lower end while the top
    // stays put.
    beam = spriteOrEmpty(assetPrefix + "SinarRobot.png");
    beam->setAnchorPoint(Vec2(0.5f, 1));
    place(this, beam, layout::kBeam, rx, 1);
}

void TKB0700_SceneMenu::buildButtons() {
    const float rx = offsetX;
    // The menu sits at the origin, so the button positions below are layer coordinates.
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu, 99);

    auto button = [this](const char* name, const std::string& file, const Vec2& at, MenuButton::Callback cb) {
        MenuButton* b = buttonOrEmpty(file, std::move(cb));
        b->setName(name);
        b->setPosition(at);
        buttonMenu->addChild(b);
        return b;
    };
    btnHome = button("btnHome", "ButtonMenu.png",
                     Vec2(homeButtonX(rx, GlobalVar::winSize.width), layout::kHomeButtonY),
                     [this](Node* n) { ButtonMenuCb(n); });
    // Hidden by a zero scale until the panel is open; ButtonPlayCallback then grows it to 0.75.
    btnHome->setScale(0);
    btnSetting = button("btnSetting", "ButtonSetting.png",
                        Vec2(2 * rx + layout::kSettingButton.x, layout::kSettingButton.y),
                        [this](Node* n) { ButtonSettingCallback(n); });
    btnPlay = button("btnPlay", assetPrefix + "ButtonPlay.png",
                     Vec2(rx + layout::kPlayButton.x, layout::kPlayButton.y),
                     [this](Node* n) { ButtonPlayCallback(n); });
    // The tuples carry the addresses of the two fields, so that the loop body can assign them
    // through arrow. Both buttons share one picture: they start at 90 degrees with no size, and
    // opening the panel turns next to 180 and previous to 0, which makes them point in opposite
    // directions.
    for (auto [arrow, name, spot] : {std::tuple{&btnNextRobot, "btnNextRobot", layout::kNextRobotButton},
                                     std::tuple{&btnPrevRobot, "btnPrevRobot", layout::kPrevRobotButton}}) {
        *arrow = button(name, assetPrefix + "ButtonKiriPanelRobot.png", Vec2(rx + spot.x, spot.y),
                        [this](Node* n) { ButtonNextPrevCb(n); });
        (*arrow)->setRotation(90);
        (*arrow)->setScale(0);
    }
}

// Idle loops: the two arrows blink in opposite phase, the settings button wobbles, the beam sways
// and the play button twitches.
void TKB0700_SceneMenu::startIdleLoops() {
    // The blink of the arrows is started here and nowhere else. The callbacks therefore add their
    // moves to the arrows without stopAllActions, which would end the blink for good.
    btnNextRobot->runAction(RepeatForever::create(
        Sequence::create(TintTo::create(0.5f, Color3B::gray()), TintTo::create(0.5f, Color3B::white()))));
    btnPrevRobot->runAction(RepeatForever::create(
        Sequence::create(TintTo::create(0.5f, Color3B::white()), TintTo::create(0.5f, Color3B::gray()))));
    idleSetting();
    idleBeam();
    idlePlay();
}

// The tag holds the robot's number, counted from 1. ButtonNextPrevCb takes the neighbour's number
// from it, and onTouchEnded turns it into the choice.
Sprite* TKB0700_SceneMenu::makeRobotPicture(int number) {
    Sprite* pic = spriteOrEmpty(assetPrefix + "PilihRobot" + std::to_string(number) + ".png");
    pic->setTag(number);
    pic->setName("ROBOT");
    return pic;
}

// Has its own method, like the loops of the beam and the play button, because opening the panel
// stops it and ButtonMenuCb starts it again. One round takes 3.8 seconds.
void TKB0700_SceneMenu::idleSetting() {
    btnSetting->runAction(RepeatForever::create(Sequence::create(
        DelayTime::create(1.0f), ScaleTo::create(0.15f, 1.2f, 0.8f),
        EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f), DelayTime::create(1.0f),
        ScaleTo::create(0.15f, 0.8f, 1.2f), EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f))));
}

void TKB0700_SceneMenu::idleBeam() {
    beam->runAction(
        RepeatForever::create(Sequence::create(EaseSineInOut::create(SkewTo::create(3.0f, -5, 0)),
                                               EaseSineInOut::create(SkewTo::create(3.0f, 10, 0)))));
}

// The twitch is relative but the way back goes to angle 0, so a loop stopped in mid-turn and
// started again still settles upright. One round takes 4.5 seconds, 2.5 of them at rest.
void TKB0700_SceneMenu::idlePlay() {
    btnPlay->runAction(RepeatForever::create(
        Sequence::create(EaseBackInOut::create(RotateBy::create(0.25f, 70)),
                         EaseElasticOut::create(RotateTo::create(1.75f, 0), 0.3f), DelayTime::create(2.5f))));
}

// Swings between 0.8 and the title's layout scale of 0.85. The scales are absolute, so it also
// recovers from a squash that was cut short.
void TKB0700_SceneMenu::titleBreath() {
    title->runAction(
        RepeatForever::create(Sequence::create(EaseSineInOut::create(ScaleTo::create(3.0f, 0.8f)),
                                               EaseSineInOut::create(ScaleTo::create(3.0f, 0.85f)))));
}

// True while feedback is pending and no dialog is up. Besides opening the invitation it holds back
// the play button and the title's narration.
bool TKB0700_SceneMenu::feedbackDue() const {
    return FeedbackSystem::getCurrentFeedbackType() != 0 && ZeltoGUI::CURR_DIALOG == DLG_NONE;
}

void TKB0700_SceneMenu::openInvitationIfDue() {
    if (feedbackDue())
        ZeltoGUI::showDialog(this, DLG_INFO_AWAL, true, false);
}

// ---- life cycle ----

void TKB0700_SceneMenu::playOpening() {
    frozen = true;
    animMisc();
    animTitle();
    animRobot();
    openInvitationIfDue();
    frozen = false;
}

// Asks again after the opening, for feedback that became due in the meantime; with a dialog
// already up the call does nothing.
void TKB0700_SceneMenu::afterOpening() {
    openInvitationIfDue();
    frozen = false;
}

// Shuts the scene down for the target in nextTarget and ends in afterClosing by one of two ways: a
// curtain of its own while the layer is zoomed, or the common transition. Effects are stopped at
// the start, so a sound meant to be heard during the closing has to be played after that.
void TKB0700_SceneMenu::playClosing() {
    frozen = true;
    GlobalVar::layerCleanup(this);
    ZeltoAudio::stopAllEffects();
    // Going to the workshop ends the menu theme; going to settings keeps it.
    if (nextTarget == 1)
        ZeltoAudio::stopBackgroundMusic();
    SceneFlow::prepare(sceneId(), nextTarget);

    if (panelOpen == 1) {
        // The layer is zoomed, so the curtain is drawn inside it; the next scene opens it.
        ZeltoGUI::shouldShowTransition = true;
        ZeltoAudio::playEffect("sfx/run");
        const float rx = offsetX;
        Sprite* left = spriteOrEmpty("Curtain.png");
        Sprite* right = spriteOrEmpty("Curtain.png");
        left->setScale(1.0f, 0.8f);
        right->setScale(1.0f, 0.8f);
        left->setFlippedX(true);
        left->setAnchorPoint(Vec2(1, 0.5f));
        right->setAnchorPoint(Vec2(0, 0.5f));
        // The left curtain is anchored at its right edge and starts half a width from the middle;
        // the right one mirrors it. With w = 800 the left edge travels from rx + 112 to rx + 512,
        // where the two meet after 0.5 seconds.
        const float w = left->getBoundingBox().size.width;
        left->setPosition(rx + 512 - w / 2, 300);
        right->setPosition(rx + 512 + w / 2, 300);
        left->setName("menuCurtainLeft");
        right->setName("menuCurtainRight");
        addChild(left, 102);
        addChild(right, 102);
        Sprite* curtainTitle = spriteOrEmpty("Title.png");
        curtainTitle->setPosition(rx + 512, 300);
        curtainTitle->setScale(1.2f);
        curtainTitle->setOpacity(0);
        addChild(curtainTitle, 102);
        left->runAction(EaseSineIn::create(MoveBy::create(0.5f, Vec2(w / 2, 0))));
        right->runAction(EaseSineIn::create(MoveBy::create(0.5f, Vec2(-w / 2, 0))));
        // The title lands after 0.4 seconds and stays for another 0.5, so afterClosing runs 0.9
        // seconds in, well after the curtain has met.
        curtainTitle->runAction(Sequence::create(
            Spawn::create(EaseBackOut::create(ScaleTo::create(0.4f, 0.75f)), FadeIn::create(0.4f)),
            DelayTime::create(0.5f), CallFunc::create([this] { afterClosing(); })));
    } else {
        // The callback is kept outside this scene, so it is tied to the scene's life and does not
        // run on a menu that is gone. The curtain's CallFunc above belongs to a child of the scene
        // and needs no such guard.
        ZeltoGUI::_callback = eng::whileAlive(this, [this] { afterClosing(); });
        ZeltoGUI::showTransitionIn(this, false);
    }
}

// ---- tap animations ----

void TKB0700_SceneMenu::animTitle() {
    title->setTag(kBusy);
    title->stopAllActions();
    auto scaleTo = [](float sy) { return EaseSineInOut::create(ScaleTo::create(0.3f, 0.85f, sy)); };
    auto toeng = [] { return CallFunc::create([] { ZeltoAudio::playEffect("sfx/toeng"); }); };
    auto* squash =
        Sequence::create({EaseBackInOut::create(ScaleTo::create(0.3f, 0.85f, 0.75f)), toeng(), scaleTo(0.9f),
                          scaleTo(0.75f), toeng(), scaleTo(0.9f), scaleTo(0.75f), scaleTo(0.85f)});
    auto* sway = Sequence::create(EaseSineInOut::create(RotateTo::create(0.6f, -15)),
                                  EaseSineInOut::create(RotateTo::create(0.6f, 15)),
                                  EaseSineInOut::create(RotateTo::create(0.6f, 0)));
    title->runAction(Sequence::create(Spawn::create(squash, sway), CallFunc::create([this] {
                                          title->setTag(kIdle);
                                          titleBreath();
                                      })));
    if (feedbackDue())
        return;
    ZeltoAudio::playNaration("sfx/title");
    // Runs on the title as a second action, so whatever stops the title's actions, such as another
    // tap or the play button, also cancels this later line.
    title->runAction(Sequence::create(DelayTime::create(2.5f), CallFunc::create([] {
                                          ZeltoAudio::playNaration("sfx/title_sub" +
                                                                   std::to_string(Random::intInRange(1, 4)));
                                      })));
}

// The click plays on track 1 while the idle animation goes on in track 0, and another idle is
// queued behind it. The listener belongs to this one entry, so the tag is released when the click
// ends and not by the idle loop.
void TKB0700_SceneMenu::animRobot() {
    showRobot->setTag(kBusy);
    skel::TrackEntry* entry = showRobot->setAnimation(1, "Klik", false);
    showRobot->addAnimation(1, "Idle", true);
    if (entry) {
        showRobot->setTrackCompleteListener(entry, [this](skel::TrackEntry*) { showRobot->setTag(kIdle); });
    } else {
        showRobot->setTag(kIdle); // a skeleton without the animation never completes it
    }
    ZeltoAudio::playEffect("sfx/TKB0700_RobotMenu_Klik");
}

// Works like animRobot, with one of two click animations drawn at equal odds.
void TKB0700_SceneMenu::animDiza() {
    diza->setTag(kBusy);
    const bool first = Random::intInRange(1, 2) == 1;
    skel::TrackEntry* entry = diza->setAnimation(1, first ? "Klik1" : "Klik2", false);
    diza->addAnimation(1, "Idle", true);
    if (entry) {
        diza->setTrackCompleteListener(entry, [this](skel::TrackEntry*) { diza->setTag(kIdle); });
    } else {
        diza->setTag(kIdle);
    }
    // The sound is named after the animation.
    ZeltoAudio::playEffect(first ? "sfx/TKB0700_Diza_Klik1" : "sfx/TKB0700_Diza_Klik2");
}

// Three hops of height 30 in 0.8 seconds, ending where they began. The part is free again right
// after the hops, not after the 10 second wait; a tap during the wait stops this sequence and
// starts a new one. After the wait animMisc picks the next part, which keeps the parts moving
// without a timer.
void TKB0700_SceneMenu::hopLoosePart(Sprite* part) {
    part->setTag(kBusy);
    part->stopAllActions();
    part->runAction(Sequence::create(EaseSineInOut::create(JumpBy::create(0.8f, Vec2(0, 0), 30, 3)),
                                     CallFunc::create([part] { part->setTag(kIdle); }),
                                     DelayTime::create(10.0f), CallFunc::create([this] { animMisc(); })));
}

// Starts a hop on a random part. The check for an empty list also keeps the upper bound of the
// draw from becoming -1. If the part drawn is still hopping, nothing is started from here.
void TKB0700_SceneMenu::animMisc() {
    if (looseParts.empty())
        return;
    Sprite* part = looseParts[Random::intInRange(0, static_cast<int>(looseParts.size()) - 1)];
    if (part->getTag() == kBusy)
        return;
    hopLoosePart(part);
}

// ---- buttons ----

float TKB0700_SceneMenu::tableHeight() const {
    return table->getBoundingBox().size.height;
}

// Clears the opening picture and opens the panel in three stages of 0.4 seconds: the layer zooms,
// the panel halves part, then the robots and the buttons appear. Input stays frozen for the whole
// 1.2 seconds. The moves are relative, and ButtonMenuCb takes them back with the opposite sign.
void TKB0700_SceneMenu::ButtonPlayCallback(Node*) {
    if (frozen || feedbackDue())
        return;
    frozen = true;
    panelOpen = 1;
    // Reset by hand, because clearTracks and stopAllActions below cut off the click animations
    // that would otherwise release these tags.
    showRobot->setTag(kIdle);
    title->setTag(kIdle);
    ZeltoAudio::playNaration("sfx/");
    ZeltoAudio::playEffect("sfx/zoom");

    showRobot->setToSetupPose();
    showRobot->clearTracks();
    showRobot->setAnimation(0, "Idle", true);
    showRobot->runAction(
        Spawn::create(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, 400))), FadeOut::create(0.4f)));

    title->stopAllActions();
    title->runAction(
        Spawn::create(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, 100))), FadeOut::create(0.4f)));

    const float h = tableHeight();
    // Everything on the table sinks with it. Stopping the actions first ends a hop under way and
    // also the pending 10 second wait, so no part starts hopping while the panel is open.
    std::vector<Node*> lowered = {table, screwdriverHolder};
    lowered.insert(lowered.end(), looseParts.begin(), looseParts.end());
    for (Node* n : lowered) {
        n->stopAllActions();
        n->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, -h))));
    }

    btnPlay->stopAllActions();
    btnPlay->runAction(Spawn::create(EaseSineInOut::create(JumpBy::create(0.4f, Vec2(0, 0), 15, 1)),
                                     EaseBackIn::create(ScaleTo::create(0.3f, 0))));

    btnSetting->stopAllActions();
    btnSetting->runAction(
        Spawn::create(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, 200))), FadeOut::create(0.3f)));
    beam->stopAllActions();
    beam->runAction(FadeOut::create(0.3f));

    panelTitle->runAction(
        Spawn::create(EaseBounceInOut::create(MoveBy::create(0.4f, Vec2(0, -100))), FadeIn::create(0.3f)));

    diza->setToSetupPose();
    diza->clearTracks();
    diza->setAnimation(0, "Idle", true);
    diza->runAction(Spawn::create(EaseSineInOut::create(ScaleTo::create(0.4f, kDizaPanelScale)),
                                  EaseSineInOut::create(MoveBy::create(0.4f, kDizaPanelShift))));

    runAction(Sequence::create({
        Spawn::create(EaseExponentialOut::create(ScaleTo::create(0.4f, 1.35f)),
                      MoveBy::create(0.4f, Vec2(0, 100))),
        CallFunc::create([this] {
            panelLeft->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(-150, 0))));
            panelRight->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(150, 0))));
            // The middle already has a y scale of 0.75, so in effect it grows only sideways.
            panelMiddle->runAction(ScaleTo::create(0.4f, 0.75f));
        }),
        DelayTime::create(0.4f),
        CallFunc::create([this] {
            robotStrip->runAction(FadeIn::create(0.4f));
            btnNextRobot->runAction(Spawn::create(EaseSineInOut::create(RotateTo::create(0.4f, 180)),
                                                  EaseBackOut::create(ScaleTo::create(0.3f, 1))));
            btnPrevRobot->runAction(Spawn::create(EaseSineInOut::create(RotateTo::create(0.4f, 0)),
                                                  EaseBackOut::create(ScaleTo::create(0.3f, 1))));
            // Released late, since a click cut off by clearTracks above could have left the tag
            // busy.
            diza->setTag(kIdle);
            btnHome->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 0.75f)));
        }),
        DelayTime::create(0.4f),
        CallFunc::create([this] { frozen = false; }),
    }));
}

// Takes back what ButtonPlayCallback did, in reverse: the strip fades, the halves close, and then
// the layer zooms out while the opening picture returns. The idle loops stopped on opening are
// started again once their object is back in place.
void TKB0700_SceneMenu::ButtonMenuCb(Node*) {
    if (frozen)
        return;
    frozen = true;
    panelOpen = 0;
    ZeltoAudio::playNaration("sfx/");
    ZeltoAudio::playEffect("sfx/zoom");
    diza->setToSetupPose();
    diza->clearTracks();
    diza->setTag(kBusy);
    diza->setAnimation(0, "Idle", true);

    btnHome->runAction(EaseBackIn::create(ScaleTo::create(0.3f, 0)));
    for (MenuButton* arrow : {btnNextRobot, btnPrevRobot})
        arrow->runAction(Spawn::create(EaseSineInOut::create(RotateTo::create(0.4f, 90)),
                                       EaseBackIn::create(ScaleTo::create(0.3f, 0))));
    panelTitle->runAction(
        Spawn::create(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, 100))), FadeOut::create(0.3f)));

    // The timing hangs on the strip's own sequence: 0.4 seconds to fade, then 0.4 for the halves
    // to meet before the zoom starts.
    robotStrip->runAction(Sequence::create({
        FadeOut::create(0.4f),
        CallFunc::create([this] {
            panelLeft->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(150, 0))));
            panelRight->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(-150, 0))));
            // Only x shrinks; the height stays at 0.75, ready for the next opening.
            panelMiddle->runAction(ScaleTo::create(0.4f, 0, 0.75f));
        }),
        DelayTime::create(0.4f),
        CallFunc::create([this] {
            runAction(EaseSineIn::create(
                Spawn::create(ScaleTo::create(0.4f, 1.0f), MoveBy::create(0.4f, Vec2(0, -100)))));
            diza->runAction(Spawn::create(EaseSineInOut::create(ScaleTo::create(0.4f, 1.0f)),
                                          EaseSineInOut::create(MoveBy::create(0.4f, -kDizaPanelShift))));
            showRobot->runAction(Spawn::create(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, -400))),
                                               FadeIn::create(0.3f)));

            title->stopAllActions();
            // A sway cut off by the play button can leave the title tilted, and titleBreath
            // corrects the scale but not the angle.
            title->setRotation(0);
            title->runAction(
                Sequence::create(Spawn::create(MoveBy::create(0.4f, Vec2(0, -100)), FadeIn::create(0.3f)),
                                 CallFunc::create([this] { titleBreath(); })));

            const float h = tableHeight();
            table->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, h))));
            screwdriverHolder->runAction(EaseSineInOut::create(MoveBy::create(0.4f, Vec2(0, h))));

            btnPlay->stopAllActions();
            btnPlay->runAction(
                Sequence::create(Spawn::create(EaseSineInOut::create(JumpBy::create(0.4f, Vec2(0, 0), 15, 1)),
                                               EaseBackOut::create(ScaleTo::create(0.3f, 1))),
                                 CallFunc::create([this] { idlePlay(); })));

            btnSetting->stopAllActions();
            btnSetting->runAction(
                Sequence::create(Spawn::create(MoveBy::create(0.4f, Vec2(0, -200)), FadeIn::create(0.3f)),
                                 CallFunc::create([this] { idleSetting(); })));

            beam->stopAllActions();
            beam->runAction(Sequence::create(FadeIn::create(0.3f), CallFunc::create([this] { idleBeam(); })));

            // The parts go back to their recorded homes and not by a relative move, because a hop
            // may have been stopped in the air. With a table 200 high the big screw is set to y
            // -141 and rises to 59.
            for (size_t i = 0; i < looseParts.size(); ++i) {
                Sprite* part = looseParts[i];
                part->setTag(kIdle);
                part->stopAllActions();
                part->setPosition(loosePartHomes[i] - Vec2(0, h));
                part->runAction(EaseSineInOut::create(MoveTo::create(0.4f, loosePartHomes[i])));
            }
            frozen = false;
            diza->setTag(kIdle);
        }),
    }));
}

// Slides the strip by one robot. A fourth picture joins at the side it comes from, the four move
// together, and the one that left is dropped, so index 1 is the middle again. Starting with 1, 2,
// 3, next leaves 2, 3 and the new one with robot 3 in the middle; previous leaves the new one, 1
// and 2 with robot 1 there. The size check refuses a call while the strip is not at its three
// pictures.
void TKB0700_SceneMenu::ButtonNextPrevCb(Node* sender) {
    if (frozen || stripRobots.size() != 3)
        return;
    frozen = true;
    ZeltoAudio::playEffect("sfx/slide");
    const bool next = sender == btnNextRobot;
    std::vector<float> targets;
    if (next) {
        Sprite* pic = makeRobotPicture(nextRobotNumber(stripRobots[2]->getTag()));
        pic->setPosition(700, 0);
        robotStrip->addChild(pic);
        stripRobots.push_back(pic);
        targets = {-700, -350, 0, 350};
    } else {
        Sprite* pic = makeRobotPicture(prevRobotNumber(stripRobots[0]->getTag()));
        pic->setPosition(-700, 0);
        robotStrip->addChild(pic);
        stripRobots.insert(stripRobots.begin(), pic);
        targets = {-350, 0, 350, 700};
    }
    // The targets are absolute, so pictures that a drag has already shifted still end up in their
    // exact places.
    for (size_t i = 0; i < stripRobots.size(); ++i) {
        Sprite* pic = stripRobots[i];
        pic->runAction(EaseSineInOut::create(MoveTo::create(0.4f, Vec2(targets[i], pic->getPositionY()))));
    }
    // The wait equals the length of the slide, so the outgoing picture is removed when it has
    // arrived outside the window. Its pointer is taken before the vector changes.
    runAction(Sequence::create(DelayTime::create(0.4f), CallFunc::create([this, next] {
                                   Sprite* gone = next ? stripRobots.front() : stripRobots.back();
                                   if (next)
                                       stripRobots.erase(stripRobots.begin());
                                   else
                                       stripRobots.pop_back();
                                   gone->removeFromParentAndCleanup(true);
                                   frozen = false;
                               })));
}

void TKB0700_SceneMenu::ButtonSettingCallback(Node*) {
    if (frozen)
        return;
    // The gate's success runs this once the gate has closed; a menu replaced meanwhile is gone.
    // A gate shut for a while (children's category) does nothing, not even the tap sound.
    if (!TKB0700_DialogParentalGate::open(this, eng::whileAlive(this, [this] {
                                              // Target 0 makes playClosing leave the menu theme
                                              // running.
                                              nextTarget = 0;
                                              playClosing();
                                          })))
        return;
    ZeltoAudio::playEffect("sfx/touch");
}

// ---- touches and keys ----

Vec2 TKB0700_SceneMenu::toLayer(Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

// Refuses touches while frozen. In the open panel a touch on the window begins a drag, and a
// second finger can't take over one that is under way. If it lands on the middle robot it may also
// become a tap, for which the finger has 0.15 seconds to lift.
bool TKB0700_SceneMenu::onTouchBegan(Touch* touch, Event*) {
    if (frozen)
        return false;
    if (panelOpen == 1 && !dragging && stripRobots.size() == 3) {
        const Vec2 at = toLayer(touch);
        if (stripArea->getBoundingBox().containsPoint(at)) {
            dragging = true;
            swipedLeft = swipedRight = false;
            lastTouchX = at.x;
            // The pictures are children of the strip, so their boxes need the touch in the strip's
            // coordinates, not the layer's.
            const Vec2 inStrip = robotStrip->convertToNodeSpace(touch->getLocation());
            if (stripRobots[1]->getBoundingBox().containsPoint(inStrip)) {
                tapWindow = true;
                // Ends the timer of an earlier touch, which would otherwise close this tap window
                // too soon. Input is not frozen here, so no opening or slide sequence is lost with
                // it.
                stopAllActions();
                runAction(Sequence::create(DelayTime::create(0.15f),
                                           CallFunc::create([this] { tapWindow = false; })));
            }
        }
    }
    return true;
}

// Works on the step since the last event. A swipe is noted when a single step exceeds 20 units, so
// speed counts and not the total distance. A touch that was fast in both directions sets both
// flags, and onTouchEnded then slides neither way.
void TKB0700_SceneMenu::onTouchMoved(Touch* touch, Event*) {
    if (!dragging || stripRobots.size() < 3)
        return;
    const float x = toLayer(touch).x;
    const float d = x - lastTouchX;
    // The strip follows the finger until the outer picture is 200 in from its rest place; a
    // step that would pass that point stops there.
    float move = 0;
    if (d < 0) {
        if (d < -20)
            swipedLeft = true;
        // What is left of the travel: 200 at rest, where the right picture stands at 350. With
        // that picture at 170 the room is 20, so a step of -30 moves the strip by -20.
        const float room = stripRobots[2]->getPositionX() - 150;
        if (room > 0)
            move = std::max(d, -room);
    } else if (d > 0) {
        if (d > 20)
            swipedRight = true;
        const float room = -150 - stripRobots[0]->getPositionX();
        if (room > 0)
            move = std::min(d, room);
    }
    if (move != 0)
        for (Sprite* pic : stripRobots)
            pic->setPositionX(pic->getPositionX() + move);
    lastTouchX = x;
}

// Finishes a tap or a swipe in the panel, then looks for a figure under the finger. In the opening
// picture that can be the robot or else the title, and one loose part; Diza answers in both views.
void TKB0700_SceneMenu::onTouchEnded(Touch* touch, Event*) {
    const Vec2 at = toLayer(touch);
    if (panelOpen == 1) {
        if (stripRobots.size() == 3) {
            Sprite* centre = stripRobots[1];
            const Vec2 inStrip = robotStrip->convertToNodeSpace(touch->getLocation());
            if (tapWindow && centre->getBoundingBox().containsPoint(inStrip)) {
                centre->runAction(
                    Sequence::create(ScaleTo::create(0.05f, 0.85f), ScaleTo::create(0.05f, 1.0f)));
                // The tag counts from 1 and the stored choice from 0, so robot 2 is stored as 1.
                CustomVar::ID_ROBOT = centre->getTag() - 1;
                nextTarget = 1;
                playClosing();
                // Has to follow playClosing, whose stopAllEffects would cut the sound off.
                ZeltoAudio::playEffect("sfx/touch");
            }
        }
        if (dragging) {
            // Goes through the arrow buttons, so a swipe and a press share one path. After a tap
            // that started the closing, frozen makes ButtonNextPrevCb return at once.
            if (swipedLeft && !swipedRight)
                btnNextRobot->activate();
            else if (swipedRight && !swipedLeft)
                btnPrevRobot->activate();
        }
        lastTouchX = 0;
        dragging = swipedLeft = swipedRight = tapWindow = false;
    }

    bool loosePartHit = false;
    if (panelOpen == 0) {
        const Rect robotBox = showRobot->getBoundingBox();
        // Takes only the size from the skeleton's box and centres it on the node's position.
        const Rect robotRect(showRobot->getPositionX() - robotBox.size.width / 2,
                             showRobot->getPositionY() - robotBox.size.height / 2, robotBox.size.width,
                             robotBox.size.height);
        if (robotRect.containsPoint(at) && showRobot->getTag() != kBusy)
            animRobot();
        else if (title->getBoundingBox().containsPoint(at) && title->getTag() != kBusy)
            animTitle();

        for (Sprite* part : looseParts) {
            if (part->getTag() == kBusy || !part->getBoundingBox().containsPoint(at))
                continue;
            hopLoosePart(part);
            ZeltoAudio::playEffect("sfx/baut_jatuh");
            loosePartHit = true;
            // One part per touch, even where two overlap. A hit also keeps Diza, tested next, from
            // answering the same touch.
            break;
        }
    }

    if (!loosePartHit && diza->getTag() != kBusy) {
        const Rect box = diza->getBoundingBox();
        float w = box.size.width;
        // The touch area starts as the box centred on the node. In the opening picture it is
        // raised by 250, since the figure stands at y 0: a box 700 high then covers -100 to 600.
        // In the panel it is made 150 narrower instead.
        float bottom = diza->getPositionY() - box.size.height / 2;
        if (panelOpen == 0)
            bottom += 250;
        else
            w -= 150;
        const Rect dizaRect(diza->getPositionX() - w / 2, bottom, w, box.size.height);
        if (dizaRect.containsPoint(at))
            animDiza();
    }
}

// Drops the drag without choosing a robot or sliding the strip, and leaves the next touch a clean
// start.
void TKB0700_SceneMenu::onTouchCancelled(Touch*, Event*) {
    lastTouchX = 0;
    dragging = swipedLeft = swipedRight = tapWindow = false;
}

void TKB0700_SceneMenu::onKeyPressed(KeyCode code, Event*) {
    if (code == KeyCode::KEY_BACK) {
        // In the panel the back key does what the home button does, and ButtonMenuCb checks frozen
        // itself. In the opening picture it asks about leaving, but not over another dialog, over
        // a full-screen ad or during a change of view.
        if (panelOpen == 1) {
            btnHome->activate();
        } else if (ZeltoGUI::CURR_DIALOG == DLG_NONE && !ZeltoCrossAdsInterstitial::isShowingInterstitial() &&
                   !frozen) {
            ZeltoGUI::showDialog(this, DLG_EXIT, true, false);
        }
    } else if (code == KeyCode::KEY_ENTER) {
        // A developer's aid for the praise dialog's layout. Never over another dialog: replacing
        // the parental gate would let a keyboard past it.
        if (!frozen && ZeltoGUI::CURR_DIALOG == DLG_NONE)
            ZeltoGUI::showDialog(this, DLG_MINI_RESULT, true, false);
    }
}

// Adds the menu's state to what the base scene reports. Picture positions are the middles of world
// boxes, so they already include the zoom and the strip's scale.
void TKB0700_SceneMenu::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    out.add("panelOpen", panelOpen);
    out.add("dragging", dragging);
    out.add("swipedLeft", swipedLeft);
    out.add("swipedRight", swipedRight);
    out.add("tapWindow", tapWindow);
    out.add("offsetX", offsetX);
    out.add("lastTouchX", lastTouchX);
    std::string numbers;
    for (size_t i = 0; i < stripRobots.size(); ++i) {
        if (i)
            numbers += ",";
        numbers += std::to_string(stripRobots[i]->getTag());
        const Rect b = stripRobots[i]->getWorldBoundingBox();
        out.add("strip." + std::to_string(i) + ".x", b.midX());
        out.add("strip." + std::to_string(i) + ".y", b.midY());
    }
    // The numbers from left to right, such as "1,2,3"; during a slide there are four.
    out.add("stripRobots", numbers);
    // Left out during a slide, when index 1 need not be the middle picture.
    if (stripRobots.size() == 3) {
        const Rect b = stripRobots[1]->getWorldBoundingBox();
        out.add("centreRobot", stripRobots[1]->getTag());
        out.add("centreRobot.x", b.midX());
        out.add("centreRobot.y", b.midY());
    }
    out.add("showRobotTag", showRobot->getTag());
    out.add("dizaTag", diza->getTag());
    out.add("titleTag", title->getTag());
    for (size_t i = 0; i < looseParts.size(); ++i)
        out.add("loosePart." + std::to_string(i) + ".tag", looseParts[i]->getTag());
}
