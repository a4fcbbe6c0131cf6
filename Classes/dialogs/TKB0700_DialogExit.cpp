#include "Classes/dialogs/TKB0700_DialogExit.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

void popIn(Node* node, float delay) {
    if (!node) return;
    node->runAction(Sequence::create(DelayTime::create(delay),
                                     Spawn::create(FadeIn::create(0.25f),
                                                   EaseBackOut::create(ScaleTo::create(0.25f, 1.0f)))));
}

void stopActionsDeep(Node* node, int levels) {
    if (!node || levels == 0) return;
    for (Node* child : node->getChildren()) {
        child->stopAllActions();
        stopActionsDeep(child, levels - 1);
    }
}

} // namespace

TKB0700_DialogExit* TKB0700_DialogExit::create() {
    return eng::createAndInit<TKB0700_DialogExit>();
}

bool TKB0700_DialogExit::init() {
    if (!initDialog(AnalyticsScreen::DIALOG_EXIT, false)) return false;
    frozen = false;
    leaving = false;
    GlobalVar::getLanguage();
    const float rx = GlobalVar::relativeSize.x;

    panel = ZeltoRes::createSprite("PanelDialog.png");
    if (panel) {
        panel->setPosition(512 + rx, 384);
        panel->setOpacity(0);
        panel->setScale(1.3f);
        addChild(panel);
    }
    title = ZeltoRes::createSprite("Title.png");
    if (title) {
        title->setPosition(512 + rx, 627);
        title->setScale(0.81f);
        title->setOpacity(0);
        addChild(title);
    }

    btnReview = ZeltoRes::createButton("ButtonReview.png", [this](Node* s) { ButtonReviewCallback(s); });
    btnExit = ZeltoRes::createButton(GlobalVar::language == 0 ? "ButtonKeluar.png" : "EN_ButtonKeluar.png",
                                     [this](Node* s) { ButtonExitCallback(s); });
    btnClose = ZeltoRes::createButton("ButtonClose.png", [this](Node* s) { ButtonCloseCallback(s); });
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    auto setUp = [&](MenuButton* b, float x, float y) {
        if (!b) return;
        b->setPosition(x + rx, y);
        b->setOpacity(0);
        b->setScale(1.3f);
        buttonMenu->addChild(b);
    };
    setUp(btnReview, 612, 223);
    setUp(btnExit, 412, 223);
    setUp(btnClose, 898, 615);
    // Named for diagnostics and test drivers.
    if (btnReview) btnReview->setName("btnReview");
    if (btnExit) btnExit->setName("btnExit");
    if (btnClose) btnClose->setName("btnClose");
    if (btnReview) {
        btnReview->setCascadeColorEnabled(true);
        btnReview->setCascadeOpacityEnabled(true);
    }
    addChild(buttonMenu);

    playOpening();
    return true;
}

void TKB0700_DialogExit::playOpening() {
    frozen = true;
    popIn(panel, 0.15f);
    popIn(btnReview, 0.21f);
    popIn(btnClose, 0.23f);
    popIn(btnExit, 0.25f);
    if (title)
        title->runAction(Sequence::create(
            DelayTime::create(0.17f),
            Spawn::create(FadeIn::create(0.25f), EaseBounceOut::create(MoveBy::create(0.5f, Vec2(0, -200))))));
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_DialogExit::ButtonReviewCallback(Node* sender) {
    if (frozen) return;
    // The rating page leaves the game: behind the parental gate in the children's category (the
    // event counts a page opened). The dialog stays either way.
    TKB0700_DialogParentalGate::guardWayOut(this, eng::whileAlive(this, [] {
        ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::DIALOG_EXIT);
        ZeltoAnalytics::logEvent(AnalyticsEvent::OPEN_REVIEW);
        GlobalVar::jniShowRate();
    }));
    playEffect("sfx/touch");
}

void TKB0700_DialogExit::ButtonCloseCallback(Node* sender) {
    if (frozen) return;
    leaving = false;
    frozen = true;
    afterClosing();
    playEffect("sfx/touch");
}

void TKB0700_DialogExit::ButtonExitCallback(Node* sender) {
    if (frozen) return;
    ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::DIALOG_EXIT);
    ZeltoAnalytics::logEvent(AnalyticsEvent::EXIT_APP);
    leaving = true;
    frozen = true;
    afterClosing();
    playEffect("sfx/touch");
}

void TKB0700_DialogExit::afterClosing() {
    stopAllActions();
    if (!leaving) {
        closeSelf();
        return;
    }
    leaveGame();
}

void TKB0700_DialogExit::leaveGame() {
    Director* director = Director::getInstance();
    stopActionsDeep(director->getMainLayer(), 4);
    ZeltoAudio::stopAllEffects();
    ZeltoAudio::stopBackgroundMusic();
    // The dialog is not closed through the manager: it goes with the old scene. The manager must
    // not keep pointing at it once that scene is gone.
    ZeltoGUI::resetState();
    SceneFlow::replaceWithCrossFade(SceneId::Bye, 0.25f);
}

void TKB0700_DialogExit::onKeyReleased(KeyCode code, Event* event) {
    if (code == KeyCode::KEY_BACK && !frozen && btnClose) btnClose->activate();
}

void TKB0700_DialogExit::describeMembers(SceneMembers& out) const {
    ZeltoDialog::describeMembers(out);
    out.add("leaving", leaving);
}
