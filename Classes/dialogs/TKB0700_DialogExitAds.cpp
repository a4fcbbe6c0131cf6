/*
 * Shows a cross-promotion picture as the exit question, with buttons to open the promoted app,
 * leave or close. init picks one placement name from the language and uses it for the picture, the
 * impression and later the click, so all three refer to the same unit. The open button and a tap
 * on the picture both end in openPromotion, which goes through the parental gate; the other two
 * buttons go to the ZeltoExitDialog base. playOpening sets frozen, and both routes to the
 * promotion test it first.
 */
#include "Classes/dialogs/TKB0700_DialogExitAds.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/crossads/ZeltoCrossAds.h"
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
#include "engine/events/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

TKB0700_DialogExitAds* TKB0700_DialogExitAds::create() {
    return eng::createAndInit<TKB0700_DialogExitAds>();
}

bool TKB0700_DialogExitAds::init() {
    if (!initDialog(AnalyticsScreen::DIALOG_EXIT_ADS, false)) return false;
    frozen = false;
    leaving = false;
    GlobalVar::getLanguage();
    // Only language 1 counts as English here; any other value gets the Indonesian placement and
    // pictures.
    const bool english = GlobalVar::language == 1;
    const float rx = GlobalVar::relativeSize.x;
    placement = english ? "exit_ads_en" : "exit_ads_id";

    picture = ZeltoCrossAds::getSprite(placement);
    ZeltoCrossAds::registerImpression(placement);
    picture->setPosition(512 + rx, 385);
    Size size = picture->getContentSize();
    // getSprite hands back an empty sprite when there is no usable picture. That has no size to
    // compute a scale from, so its scale is left alone.
    if (size.width > 0 && size.height > 0) {
        picture->setScale(GlobalVar::getRelativeScale(picture, Size(778, 471)) * 1.3f);
    }
    frame = ZeltoRes::createSprite("internal/PanelIconAds.png");
    if (frame) {
        // The frame sits over the picture and scales with it.
        frame->setPosition(0, 0);
        GlobalVar::addChildFromParent(frame, picture, true);
    }
    picture->setOpacity(0);
    // The frame is a child of the picture and only the picture runs a fade, so opacity must
    // cascade for both to appear together.
    picture->setCascadeOpacityEnabled(true);
    addChild(picture);

    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    btnOpen = ZeltoRes::createButton("TKB0700_DialogExit/ButtonKosongan.png",
                                     [this](Node* s) { ButtonOpenCallback(s); });
    if (btnOpen) {
        Label* label = ZeltoRes::createLabelTTF(english ? "OPEN" : "BUKA", "fonts/milkrun.ttf", 38, Size(199, 58),
                                                static_cast<int>(TextHAlignment::CENTER),
                                                static_cast<int>(TextVAlignment::CENTER));
        GlobalVar::addChildNodeToButton(label, btnOpen, false, 0, 0);
    }
    btnNo = ZeltoRes::createButton(english ? "EN_ButtonTidak.png" : "ButtonTidak.png",
                                   [this](Node* s) { ButtonNoCallback(s); });
    btnClose = ZeltoRes::createButton("ButtonClose.png", [this](Node* s) { ButtonCloseCallback(s); });
    placeButton(btnOpen, 612, 70);
    placeButton(btnNo, 412, 70);
    placeButton(btnClose, 898, 615);
    // Order 100 keeps the buttons above the picture, which is added at the default order.
    addChild(buttonMenu, 100);

    playOpening();
    return true;
}

void TKB0700_DialogExitAds::playOpening() {
    frozen = true;
    if (picture)
        picture->runAction(Sequence::create(DelayTime::create(0.15f), FadeIn::create(0.25f)));
    popIn(btnOpen, 0.21f);
    popIn(btnClose, 0.23f);
    popIn(btnNo, 0.25f);
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { afterOpening(); })));
}

// Does not test frozen itself, so a caller has to do it first.
void TKB0700_DialogExitAds::openPromotion() {
    // The promoted app is a way out of the game: behind the parental gate in the children's
    // category.
    TKB0700_DialogParentalGate::guardWayOut(this, eng::whileAlive(this, [this] {
        ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::DIALOG_EXIT_ADS);
        ZeltoAnalytics::logEvent(AnalyticsEvent::CLICKED_EXIT_AD);
        // placement is read when this action runs, not at the tap, so the dialog must still exist
        // by then.
        ZeltoCrossAds::open(placement);
    }));
}

void TKB0700_DialogExitAds::ButtonOpenCallback(Node* sender) {
    if (frozen) return;
    openPromotion();
    playEffect("sfx/touch");
}

// The same as the exit dialog's leave button.
void TKB0700_DialogExitAds::ButtonNoCallback(Node*) { chooseLeave(); }

void TKB0700_DialogExitAds::ButtonCloseCallback(Node*) { chooseStay(); }

void TKB0700_DialogExitAds::onTouchEnded(Touch* touch, Event* event) {
    if (frozen || !picture) return;
    // The bounding box is in the space of the picture's parent, which is this dialog, so the touch
    // is converted to the dialog's space before the two are compared.
    Vec2 p = convertToNodeSpace(touch->getLocation());
    Rect box = picture->getBoundingBox();
    // An empty picture has a box of zero width and must not react to taps.
    if (box.size.width > 0 && box.containsPoint(p)) {
        openPromotion();
        playEffect("sfx/touch");
    }
}

void TKB0700_DialogExitAds::describeMembers(SceneMembers& out) const {
    ZeltoExitDialog::describeMembers(out);
    out.add("placement", placement);
}
