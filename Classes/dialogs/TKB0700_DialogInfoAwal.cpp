/*
 * Shows a pop-in invitation with a mascot and two buttons, and routes every answer to
 * playClosing(). init() picks the wording from the feedback type, builds the parts hidden and
 * starts playOpening(), which keeps frozen set until afterOpening() is due. Both buttons and the
 * back key end in DefaultCb(), where the action button goes through the parental gate to accept()
 * first. animIdle() reschedules itself on the dialog, so the stopAllActions() in playClosing() is
 * what ends it.
 */
#include "Classes/dialogs/TKB0700_DialogInfoAwal.h"

#include <string>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/base/Random.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

namespace {

// These mascot tags are the only record of whether a one-shot animation is running; animIdle()
// reads them before it starts another.
constexpr int kIdleTag = 1;
constexpr int kBusyTag = 99;

} // namespace

TKB0700_DialogInfoAwal* TKB0700_DialogInfoAwal::create() {
    return eng::createAndInit<TKB0700_DialogInfoAwal>();
}

bool TKB0700_DialogInfoAwal::init() {
    int type = FeedbackSystem::getCurrentFeedbackType();
    invitationType = type == FeedbackSystem::kShare ? FeedbackSystem::kShare : FeedbackSystem::kReview;
    // When this fails, init() leaves before INFO_SHOWED is set, so a dialog that was not built
    // does not count as shown.
    if (!initDialog(invitationType == FeedbackSystem::kShare ? "dialog_share" : "dialog_review", false)) return false;
    frozen = false;
    keepOpen = false;
    FeedbackSystem::INFO_SHOWED = true;

    GlobalVar::getLanguage();
    const bool english = GlobalVar::language != 0;
    const float rx = GlobalVar::relativeSize.x;
    // Every part is placed as an offset from this point; only x is shifted by relativeSize.x.
    const Vec2 P(512 + rx, 384);

    panel = ZeltoRes::createSprite("PanelDialog.png");
    if (panel) {
        panel->setPosition(P);
        panel->setOpacity(0);
        panel->setScale(1.3f);
        panel->setCascadeOpacityEnabled(true);
        addChild(panel);
    }

    text = ZeltoRes::createSprite(english ? "TKB0700_DialogReview/EN_TextReview.png"
                                          : "TKB0700_DialogReview/TextReview.png");
    // Shares the texture and rectangle of text; it is hidden below and stays out of sight even
    // though playOpening() animates it.
    if (text) textCopy = Sprite::createWithTexture(text->getTexture(), text->getTextureRect());
    title = ZeltoRes::createSprite(english ? "TKB0700_DialogReview/EN_TitleReview.png"
                                           : "TKB0700_DialogReview/TitleReview.png");
    auto cb = [this](Node* s) { DefaultCb(s); };
    btnNo = ZeltoRes::createButton(english ? "EN_ButtonTidak.png" : "ButtonTidak.png", cb);
    btnAction = ZeltoRes::createButton(invitationType == FeedbackSystem::kShare
                                           ? std::string(english ? "TKB0700_DialogReview/EN_ButtonBagikan.png"
                                                                 : "TKB0700_DialogReview/ButtonBagikan.png")
                                           : std::string("ButtonReview.png"),
                                       cb);

    mascot = ZeltoRes::createSkeletonByDataName("Review", 1.0f, "samadenganjson");
    if (mascot) {
        mascot->setCascadeOpacityEnabled(true);
        mascot->setAnimation(0, "Idle", true);
        mascot->setTag(kIdleTag);
        // As a child of the panel, which cascades its opacity, the mascot fades in with it and
        // needs no popIn() of its own. Without a panel it is added directly and is visible at
        // once.
        mascot->setPosition(P + Vec2(-190, 50));
        if (panel) GlobalVar::addChildFromParent(mascot, panel, false);
        else addChild(mascot);
    }
    animIdle();

    auto place = [&](Node* n, Vec2 offset) {
        if (n) n->setPosition(P + offset);
    };
    place(text, Vec2(150, -40));
    place(textCopy, Vec2(-190, 50));
    // Starts 200 above its resting place: playOpening() moves it from +330 down to +130. That is
    // why it gets no 1.3 scale below.
    place(title, Vec2(150, 330));
    place(btnNo, Vec2(-125, -160));
    place(btnAction, Vec2(125, -160));
    if (textCopy) textCopy->setVisible(false);
    for (Node* n : {static_cast<Node*>(text), static_cast<Node*>(textCopy), static_cast<Node*>(title),
                    static_cast<Node*>(btnNo), static_cast<Node*>(btnAction)})
        if (n) n->setOpacity(0);
    for (Node* n : {static_cast<Node*>(text), static_cast<Node*>(textCopy), static_cast<Node*>(btnNo),
                    static_cast<Node*>(btnAction)})
        if (n) n->setScale(1.3f);

    if (text) addChild(text);
    if (textCopy) addChild(textCopy);
    if (title) addChild(title);
    // The menu is added after the pictures, so the buttons are drawn over them.
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    if (btnNo) buttonMenu->addChild(btnNo);
    if (btnAction) buttonMenu->addChild(btnAction);
    addChild(buttonMenu);

    playOpening();
    return true;
}

void TKB0700_DialogInfoAwal::playOpening() {
    frozen = true;
    popIn(panel, 0.15f);
    popIn(text, 0.17f);
    popIn(textCopy, 0.18f);
    popIn(btnNo, 0.22f);
    popIn(btnAction, 0.25f);
    // The drop ends at 0.15 + 0.5 = 0.65 s, so the title is still settling when afterOpening()
    // runs at 0.5 s.
    if (title)
        title->runAction(Sequence::create(
            DelayTime::create(0.15f),
            Spawn::create(FadeIn::create(0.25f), EaseBounceOut::create(MoveBy::create(0.5f, Vec2(0, -200))))));
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { afterOpening(); })));
}

// Each call books the next one 3 to 10 seconds ahead before it decides anything, so the chain goes
// on even when this turn plays nothing. A draw of 3 is a pause, which leaves two turns in three
// for Auto1 or Auto2. The first turn is taken during init().
void TKB0700_DialogInfoAwal::animIdle() {
    float delay = 3.0f + 7.0f * Random::float01();
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this] { animIdle(); })));
    int n = Random::intInRange(1, 3);
    if (n > 2 || !mascot || mascot->getTag() == kBusyTag) return;
    mascot->setTag(kBusyTag);
    // Track 1 plays over the looping Idle on track 0. The Idle queued behind it takes over when
    // the one-shot is done, and the listener then frees the tag for the next turn.
    auto* entry = mascot->setAnimation(1, "Auto" + std::to_string(n), false);
    mascot->addAnimation(1, "Idle", true);
    skel::SkeletonAnimation* m = mascot;
    mascot->setTrackEndListener(entry, [m](skel::TrackEntry*) { m->setTag(kIdleTag); });
}

void TKB0700_DialogInfoAwal::DefaultCb(Node* sender) {
    if (frozen) return;
    keepOpen = false;
    // Without the null test, a null sender would count as accepting whenever btnAction could not
    // be created. Any other sender declines.
    if (sender && sender == btnAction) {
        // The store page and the share sheet leave the game: in the children's category they wait
        // for the parental gate, and the invitation stays (and asks nothing) until it has gone.
        // Accepting is stored only when the way out goes.
        TKB0700_DialogParentalGate::guardWayOut(this, eng::whileAlive(this, [this] {
            accept();
            playClosing();
        }));
        playEffect("sfx/touch");
        return;
    }
    playClosing();
    playEffect("sfx/touch");
}

void TKB0700_DialogInfoAwal::accept() {
    ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::CURRENT_SCREEN);
    if (invitationType == FeedbackSystem::kShare) {
        ZeltoAnalytics::logEvent(AnalyticsEvent::SHARE_APP);
        // The choice is stored before the host takes over, so it does not depend on the player
        // coming back.
        ZeltoUserData::SaveBoolData("share", true);
        GlobalVar::jniShareApp();
    } else {
        ZeltoAnalytics::logEvent(AnalyticsEvent::OPEN_REVIEW);
        ZeltoUserData::SaveBoolData("review", true);
        GlobalVar::jniShowRate();
    }
}

// Runs for both answers, so "infoAwal" is cleared whichever was chosen. There is no closing
// animation: closeSelf() follows directly unless keepOpen is set.
void TKB0700_DialogInfoAwal::playClosing() {
    frozen = true;
    ZeltoUserData::SaveBoolData("infoAwal", false);
    stopAllActions();
    if (!keepOpen) closeSelf();
}

void TKB0700_DialogInfoAwal::afterClosing() { closeSelf(); }

void TKB0700_DialogInfoAwal::onKeyReleased(KeyCode code, Event* event) {
    // Pressing the button in code sends the back key down the same path as a tap on it, sound
    // included. While frozen, as when the gate is open over this dialog, the key does nothing.
    if (code == KeyCode::KEY_BACK && !frozen && btnNo) btnNo->activate();
}

void TKB0700_DialogInfoAwal::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("invitationType", invitationType);
    out.add("keepOpen", keepOpen);
    out.add("mascotTag", mascot ? mascot->getTag() : 0);
}
