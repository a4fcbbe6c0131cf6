/*
 * Carries a scene from build to exit. initScene hooks up input, onEnter starts the opening, and a
 * button sets nextTarget and calls playClosing, whose curtain callback reaches SceneFlow::leave
 * through afterClosing. The flow table is asked with sceneId_ and nextTarget twice, first to
 * preload and then to leave, so nextTarget must be final before playClosing runs.
 */
#include "Classes/scene/ZeltoScene.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/TouchListenerFor.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Log.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/MenuButton.h"

bool ZeltoScene::initScene(SceneId id, bool withTouch, bool withKeys) {
    const SceneRoute* route = SceneFlow::find(id);
    if (!route) {
        eng::log("ZeltoScene: scene %d has no row in the scene-flow table", static_cast<int>(id));
        return false;
    }
    // Stored here because the overload below takes only the screen name and leaves both fields
    // alone.
    sceneId_ = id;
    kind_ = route->kind;
    return initScene(std::string(route->screenName), withTouch, withKeys);
}

bool ZeltoScene::initScene(const std::string& screenName, bool withTouch, bool withKeys) {
    if (!eng::Layer::init()) return false;
    ZeltoAnalytics::logScreen(screenName);
    ZeltoAds::hideBanner();
    auto& dispatcher = eng::EventDispatcher::instance();
    if (withTouch) {
        touchListener_ = touchListenerFor(this);
        dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    }
    if (withKeys) {
        keyListener_ = eng::EventListenerKeyboard::create();
        // The lambdas call virtual methods, so a derived scene changes key handling by overriding
        // them.
        keyListener_->onKeyPressed = [this](eng::KeyCode c, eng::Event* e) { onKeyPressed(c, e); };
        keyListener_->onKeyReleased = [this](eng::KeyCode c, eng::Event* e) { onKeyReleased(c, e); };
        dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    }
    return true;
}

void ZeltoScene::onEnter() {
    eng::Layer::onEnter();
    entering_ = true;
    auto open = [this] {
        entering_ = false;
        playOpening();
    };
    if (ZeltoGUI::shouldShowTransition) {
        ZeltoGUI::_callback = eng::whileAlive(this, open);
        ZeltoGUI::showTransitionOut(this);
    } else {
        runAction(eng::Sequence::create({eng::DelayTime::create(0.05f), eng::CallFunc::create(open)}));
    }
}

void ZeltoScene::playOpening() {
    frozen = true;
    afterOpening();
}

// The base playOpening calls this straight away, so without an override the scene is frozen only
// for an instant.
void ZeltoScene::afterOpening() { frozen = false; }

void ZeltoScene::playClosing() {
    closing_ = true;
    frozen = true;
    // Also cancels an opening still waiting out its 0.05 s delay, which would otherwise unfreeze
    // the scene while it closes.
    GlobalVar::layerCleanup(this);
    ZeltoAudio::stopAllEffects();
    if ((kind_ == Kind::Workshop || kind_ == Kind::WorkshopLate) && nextTarget == 0)
        ZeltoAudio::stopBackgroundMusic();
    SceneFlow::prepare(sceneId_, nextTarget);
    // Closing lasts until the curtain has closed and the continuation runs.
    ZeltoGUI::_callback = eng::whileAlive(this, [this] {
        closing_ = false;
        afterClosing();
    });
    ZeltoGUI::showTransitionIn(this, false);
}

void ZeltoScene::afterClosing() { SceneFlow::leave(sceneId_, nextTarget); }

// While frozen, a Workshop scene still obeys this button and a WorkshopLate scene does not; the
// other kinds check only closing_.
void ZeltoScene::btnMenuCb(eng::Node*) {
    // A second tap (or the back key) while the curtain closes does nothing.
    if (closing_ || (kind_ == Kind::WorkshopLate && frozen)) return;
    frozen = true;
    nextTarget = 0;
    playClosing();
    // Played after playClosing, because that stops all effects and would cut the tap sound off.
    ZeltoAudio::playEffect("sfx/touch", 1.0f, false, false);
}

void ZeltoScene::btnNextCb(eng::Node*) {
    if (closing_ || (kind_ == Kind::Workshop && frozen)) return;
    frozen = true;
    nextTarget = 1;
    playClosing();
    ZeltoAudio::playEffect("sfx/touch", 1.0f, false, false);
}

// Does nothing in a workshop scene whose btnMenu is still null.
void ZeltoScene::onKeyReleased(eng::KeyCode code, eng::Event*) {
    // Workshop steps treat the back key as a tap on their menu button.
    if (code == eng::KeyCode::KEY_BACK && (kind_ == Kind::Workshop || kind_ == Kind::WorkshopLate) && btnMenu)
        btnMenu->activate();
}

void ZeltoScene::describeMembers(SceneMembers& out) const {
    out.add("frozen", frozen);
    out.add("entering", entering_);
    out.add("nextTarget", nextTarget);
    out.add("assetPrefix", assetPrefix);
}
