/*
 * Plays the mascot's two farewell animations once and then closes the application. Completion of
 * the first plays the goodbye sound; completion of the second cleans the layer, stops the effects
 * and calls jniExitApp(). When the skeleton or either animation is missing, a timer on the layer
 * runs the same three exit steps.
 */
#include "Classes/frames/TKB0700_SceneBye.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

Scene* TKB0700_SceneBye::scene() { return sceneWith<TKB0700_SceneBye>(); }

TKB0700_SceneBye* TKB0700_SceneBye::create() { return createWithPrefix<TKB0700_SceneBye>("TKB0700_SceneBye/"); }

bool TKB0700_SceneBye::init() {
    if (!initScene(SceneId::Bye, true, true)) return false;
    auto* white = ColorLayer::create(Color4B(255, 255, 255, 255));
    white->setPosition(0, 0);
    addChild(white);
    mascot = ZeltoRes::createSkeletonByDataName("DizaByeBye", 1.0f, "samadenganjson");
    // An empty skeleton counts as a missing one. The && order keeps isEmpty() here and
    // getSkeletonData() below from being called on a null mascot.
    bool loaded = mascot && !mascot->isEmpty();
    if (loaded) {
        mascot->setSkin("NoSkin");
        mascot->setPosition(GlobalVar::winSize.width * 0.5f, GlobalVar::winSize.height * 0.5f);
        addChild(mascot);
    }
    // Only the wave followed by the loop ends the scene; a mascot without either would leave the
    // child on a still screen for ever.
    bool animated = loaded && mascot->getSkeletonData()->findAnimation("ByeByeOpening") &&
                    mascot->getSkeletonData()->findAnimation("ByeByeLoop");
    if (animated) {
        mascot->setMix("ByeByeOpening", "ByeByeLoop", 0.2f);
        ZeltoAudio::playEffect("sfx/bubbling", 1.0f, false, false);
        // Shortens both animations: one made to last 5 s is over in 4 s.
        mascot->setTimeScale(1.25f);
        auto* wave = mascot->setAnimation(0, "ByeByeOpening", false);
        mascot->setTrackCompleteListener(
            wave, [](skel::TrackEntry*) { ZeltoAudio::playEffect("sfx/diza_bye", 1.0f, false, false); });
        // Queued behind the opening on the same track and, despite its name, not looped: it has to
        // complete for the exit listener below to run.
        auto* loop = mascot->addAnimation(0, "ByeByeLoop", false, 0);
        mascot->setTrackCompleteListener(loop, [this](skel::TrackEntry*) {
            GlobalVar::layerCleanup(this);
            ZeltoAudio::stopAllEffects();
            GlobalVar::jniExitApp();
        });
    } else {
        // Without the mascot's animations nothing would ever end the scene: say goodbye and
        // close after a moment instead.
        ZeltoAudio::playEffect("sfx/bubbling", 1.0f, false, false);
        runAction(Sequence::create({DelayTime::create(1.5f), CallFunc::create([this] {
                                        GlobalVar::layerCleanup(this);
                                        ZeltoAudio::stopAllEffects();
                                        GlobalVar::jniExitApp();
                                    })}));
    }
    // Nothing in this class clears the flag again, as onEnter() goes straight to the engine layer.
    frozen = true;
    return true;
}

void TKB0700_SceneBye::describeMembers(SceneMembers& out) const { ZeltoScene::describeMembers(out); }
