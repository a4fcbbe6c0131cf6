/*
 * Builds the exit question and routes its three answers. init lays out the panel, title and
 * buttons, then hands over to playOpening, which sets frozen and plays the entrance; afterOpening
 * is called half a second later. Review goes through the parental gate and keeps the dialog,
 * whereas leave and close are passed on to the ZeltoExitDialog base.
 */
#include "Classes/dialogs/TKB0700_DialogExit.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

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
        // Transparent from the start, so the panel does not show before playOpening brings it in.
        panel->setOpacity(0);
        panel->setScale(1.3f);
        addChild(panel);
    }
    title = ZeltoRes::createSprite("Title.png");
    if (title) {
        // Starts 200 above its resting height: playOpening moves it down from 627 to 427.
        title->setPosition(512 + rx, 627);
        title->setScale(0.81f);
        title->setOpacity(0);
        addChild(title);
    }

    btnReview = ZeltoRes::createButton("ButtonReview.png", [this](Node* s) { ButtonReviewCallback(s); });
    // Language 0 takes the Indonesian picture and any other value the English one.
    btnExit = ZeltoRes::createButton(GlobalVar::language == 0 ? "ButtonKeluar.png" : "EN_ButtonKeluar.png",
                                     [this](Node* s) { ButtonExitCallback(s); });
    btnClose = ZeltoRes::createButton("ButtonClose.png", [this](Node* s) { ButtonCloseCallback(s); });
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    // These x values go in without rx, unlike the sprite positions above.
    placeButton(btnReview, 612, 223);
    placeButton(btnExit, 412, 223);
    placeButton(btnClose, 898, 615);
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
    // Set before the actions start, so a tap on review during the entrance is dropped. It replaces
    // the false set in init.
    frozen = true;
    popIn(panel, 0.15f);
    popIn(btnReview, 0.21f);
    popIn(btnClose, 0.23f);
    popIn(btnExit, 0.25f);
    if (title)
        title->runAction(Sequence::create(
            DelayTime::create(0.17f),
            Spawn::create(FadeIn::create(0.25f), EaseBounceOut::create(MoveBy::create(0.5f, Vec2(0, -200))))));
    // This timer is separate from the title's sequence, which lasts until 0.17 + 0.5 = 0.67 s, so
    // afterOpening is called while the title is still bouncing.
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

// No frozen test or sound here; the decision is left to chooseStay in the base class.
void TKB0700_DialogExit::ButtonCloseCallback(Node*) { chooseStay(); }

void TKB0700_DialogExit::ButtonExitCallback(Node*) { chooseLeave(); }
