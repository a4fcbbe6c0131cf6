/*
 * Gives dialogs their common start, their building helpers and one way out. initDialog() connects
 * touch and key events to the dialog's virtual handlers, so a derived class only overrides what it
 * needs. Closing goes through closeSelf(), directly or by way of closeAndClean(), and hands the
 * dialog to ZeltoGUI at most once.
 */
#include "Classes/dialogs/ZeltoDialog.h"

#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/TouchListenerFor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/actions/ActionColor.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

// On false the caller's init() must fail too, as no listeners exist then. An empty screen name
// skips the screen log. The listeners are bound to this node, so their priority follows its place
// in the scene graph.
bool ZeltoDialog::initDialog(const std::string& screenName, bool hideBanner) {
    if (!eng::Layer::init())
        return false;
    if (!screenName.empty())
        ZeltoAnalytics::logScreen(screenName);
    if (hideBanner)
        ZeltoAds::hideBanner();
    auto& dispatcher = eng::EventDispatcher::instance();
    touchListener_ = touchListenerFor(this);
    dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    keyListener_ = eng::EventListenerKeyboard::create();
    keyListener_->onKeyPressed = [this](eng::KeyCode c, eng::Event* e) { onKeyPressed(c, e); };
    keyListener_->onKeyReleased = [this](eng::KeyCode c, eng::Event* e) { onKeyReleased(c, e); };
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    accelListener_ = eng::EventListenerAcceleration::create([](eng::Acceleration*, eng::Event*) {});
    dispatcher.addEventListenerWithSceneGraphPriority(accelListener_, this);
    return true;
}

// The plain version has no closing animation and passes straight on to afterClosing().
void ZeltoDialog::playClosing() {
    frozen = true;
    afterClosing();
}

void ZeltoDialog::closeSelf() {
    if (closing_)
        return;
    // Set before closeDialog(), so a second call returns early even when it is made from inside
    // the first.
    closing_ = true;
    stopAllActions();
    ZeltoGUI::closeDialog(this);
}

void ZeltoDialog::describeMembers(SceneMembers& out) const {
    out.add("frozen", frozen);
    out.add("closing", closing_);
}

// Also reached when a dialog is destroyed without having gone through closeSelf().
ZeltoDialog::~ZeltoDialog() { ZeltoGUI::forgetDialog(this); }

// Only the end state is fixed here, so the caller sets the opacity and scale the node starts from.
// A null node is skipped.
void ZeltoDialog::popIn(eng::Node* node, float delay) {
    using namespace eng;
    if (!node) return;
    node->runAction(Sequence::create(DelayTime::create(delay),
                                     Spawn::create(FadeIn::create(0.25f),
                                                   EaseBackOut::create(ScaleTo::create(0.25f, 1.0f)))));
}

void ZeltoDialog::closeAndClean() {
    frozen = true;
    stopAllActions();
    GlobalVar::layerCleanup(this);
    // Cuts every effect that is playing, so a sound meant to accompany the closing has to start
    // after this method.
    ZeltoAudio::stopAllEffects();
    closeSelf();
}

void ZeltoDialog::logPlayerAction(const std::string& event) {
    // Parameters go in before the event is logged; callers add their own before calling, as with
    // rate_star in the rating dialog.
    ZeltoAnalytics::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::CURRENT_SCREEN);
    ZeltoAnalytics::addParameter(AnalyticsParam::ITEM_CATEGORY, AnalyticsCategory::CATEGORY_ACTION);
    ZeltoAnalytics::logEvent(event);
}

eng::Menu* ZeltoDialog::addButtonMenu() {
    eng::Menu* menu = eng::Menu::create();
    // With the menu at the origin, button positions are the dialog's own coordinates. Its z of 100
    // keeps it above pictures added without one.
    menu->setPosition(0, 0);
    addChild(menu, 100);
    return menu;
}

// The menu must exist. The result is null when the button could not be created, so callers check
// before using it.
eng::MenuButton* ZeltoDialog::addButton(eng::Menu* menu, const std::string& file, const eng::Vec2& position,
                                        std::function<void(eng::Node*)> callback) {
    eng::MenuButton* button = ZeltoRes::createButton(file, std::move(callback));
    if (button) {
        button->setPosition(position);
        menu->addChild(button);
    }
    return button;
}

eng::Sprite* ZeltoDialog::addPicture(const std::string& file, const eng::Vec2& position) {
    eng::Sprite* picture = ZeltoRes::createSprite(file);
    if (picture) {
        picture->setPosition(position);
        addChild(picture);
    }
    return picture;
}
