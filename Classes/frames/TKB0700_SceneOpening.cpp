/*
 * Runs the title animation against a fixed timeline of sounds and then hands over to the next
 * scene. The end of the timeline and a lifted finger both arrive in afterClosing(), where leaving
 * lets just the first one through.
 */
#include "Classes/frames/TKB0700_SceneOpening.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

Scene* TKB0700_SceneOpening::scene() { return sceneWith<TKB0700_SceneOpening>(); }

TKB0700_SceneOpening* TKB0700_SceneOpening::create() {
    return createWithPrefix<TKB0700_SceneOpening>("TKB0700_SceneOpening/");
}

bool TKB0700_SceneOpening::init() {
    if (!initScene(SceneId::Opening, true, false)) return false;
    addChild(ColorLayer::create(Color4B(255, 255, 255, 255)));
    if (auto* title = ZeltoRes::createSkeletonByDataName("TKB0700_SceneOpening", 1.0f, "samadenganjson")) {
        title->setPosition(GlobalVar::winSize.width * 0.5f, GlobalVar::winSize.height * 0.5f);
        title->setAnimation(0, "Opening", false);
        addChild(title);
    }
    // The delays add up from the start: the first sound at 0 s, the star hit and narration at 5 s,
    // the way out at 9 s. The timeline runs even when the title could not be created.
    runAction(Sequence::create({
        CallFunc::create([] { ZeltoAudio::playEffect("sfx/TKB0700_SceneOpening_Opening", 1.0f, false, false); }),
        DelayTime::create(5.0f),
        CallFunc::create([] {
            ZeltoAudio::playEffect("sfx/starhit4", 1.0f, false, false);
            ZeltoAudio::playNaration("sfx/lorvik");
        }),
        DelayTime::create(4.0f),
        CallFunc::create([this] { afterClosing(); }),
    }));
    return true;
}

void TKB0700_SceneOpening::afterClosing() {
    // Stopping the layer's actions first makes a second tap, or the end of the timeline,
    // find nothing left to do.
    if (leaving) return;
    leaving = true;
    // Input stays off while the curtain closes; the scene that follows has to switch it on again.
    EventDispatcher::instance().setEnabled(false);
    GlobalVar::layerCleanup(this);
    ZeltoAudio::stopAllEffects();
    // The same target number, 1, goes to prepare() and leave(), so change both together.
    SceneFlow::prepare(SceneId::Opening, 1);
    ZeltoGUI::_callback = [] { SceneFlow::leave(SceneId::Opening, 1); };
    ZeltoGUI::showTransitionIn(this, false);
}

void TKB0700_SceneOpening::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    out.add("leaving", leaving);
}
