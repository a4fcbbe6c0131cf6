/*
 * Builds the content of a modal notice from three class-wide values and wires up the ways it can
 * end. init() reads those values, so ZeltoGUI::showMessageOverlay fills them before calling
 * create(), then adds the backdrop and attaches the node. Tap, back key and timer all finish in
 * ZeltoGUI::hideMessageOverlay, which removes the node and puts the values back.
 */
#include "Classes/gui/MessageOverlay.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Create.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

std::string MessageOverlay::messageTitle;
std::string MessageOverlay::message;
float MessageOverlay::duration = 1.0f;

// Changes only the shared values; an overlay already on screen stays there.
void MessageOverlay::reset() {
    messageTitle.clear();
    message.clear();
    duration = 1.0f;
}

MessageOverlay* MessageOverlay::create() {
    return eng::createAndInit<MessageOverlay>();
}

namespace {
Label* boldLabel(const std::string& text, float size, const Size& box) {
    Label* l = ZeltoRes::createLabelTTF(text, "fonts/milkrun.ttf", size, box, 1, 1);
    // Text too long for its box is drawn smaller instead of spilling over the panel.
    l->setOverflow(Label::Overflow::SHRINK);
    l->enableBold();
    return l;
}
} // namespace

bool MessageOverlay::init() {
    if (!Layer::init())
        return false;
    // Horizontal shift added to x positions laid out on a 1024-wide design, where 512 is the
    // centre.
    const float rx = GlobalVar::relativeSize.x;
    auto& dispatcher = EventDispatcher::instance();

    auto* touch = EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    // Claiming the touch here is what makes the swallowing take effect and brings onTouchEnded.
    touch->onTouchBegan = [](Touch*, Event*) { return true; };
    touch->onTouchEnded = [](Touch*, Event*) {
        // Read at tap time, not captured, so the shared value must stay unchanged while the
        // overlay is up.
        if (duration == 0)
            ZeltoGUI::hideMessageOverlay();
    };
    dispatcher.addEventListenerWithSceneGraphPriority(touch, this);
    auto* keys = EventListenerKeyboard::create();
    // The back key removes the overlay and goes no further: the dialog or scene below must not
    // also take it (one press would close the feedback form under the overlay, typed text and all).
    keys->onKeyReleased = [](KeyCode code, Event* event) {
        if (code != KeyCode::KEY_BACK)
            return;
        ZeltoGUI::hideMessageOverlay();
        if (event)
            event->stopPropagation();
    };
    keys->onKeyPressed = [](KeyCode code, Event* event) {
        if (code == KeyCode::KEY_BACK && event)
            event->stopPropagation();
    };
    dispatcher.addEventListenerWithSceneGraphPriority(keys, this);

    if (Sprite* panel = ZeltoRes::createSprite("PanelDialog.png")) {
        panel->setPosition(rx + 512, 384);
        panel->setScale(0.8f);
        addChild(panel);
    }
    Label* title = boldLabel(messageTitle, 60, Size(300, 60));
    title->setPosition(rx + 542, 480);
    addChild(title);
    Label* text = boldLabel(message, 100, Size(400, 100));
    text->setPosition(rx + 542, 384);
    addChild(text);

    ZeltoAudio::playEffect("sfx/uix/ui_dialog_open");
    ZeltoAudio::playEffect("sfx/chara_diza_melompat");
    // The delayed laugh runs on the overlay itself, so hiding it within 0.7 s cancels the sound.
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([] {
                                   ZeltoAudio::playEffect("sfx/chara_diza_tertawa_usil1");
                               })));

    if (skel::SkeletonAnimation* diza =
            ZeltoRes::createSkeletonByDataName("Dialog/Diza", 0.8f, "samadenganjson")) {
        diza->setMix("Setting/Idle1", "Setting/Idle2", 0.2f);
        diza->setMix("Setting/Idle2", "Setting/Idle1", 0.2f);
        // Idle2 plays once, then the queued Idle1 loops, blended over the 0.2 s mix set above.
        diza->setAnimation(0, "Setting/Idle2", false);
        diza->addAnimation(0, "Setting/Idle1", true, 0);
        diza->setSkin("NoSkin");
        // Lowers the figure by half its height: a box 300 high gives y = 367 - 150 = 217.
        diza->setPosition(rx + 203, 367 - diza->getBoundingBox().size.height / 2);
        diza->setTag(1);
        addChild(diza);
    }

    // A duration of 2.5 removes the overlay after 2.5 s; 0 schedules nothing and leaves it to a
    // tap or the back key.
    if (duration != 0) {
        runAction(Sequence::create(DelayTime::create(duration),
                                   CallFunc::create([] { ZeltoGUI::hideMessageOverlay(); })));
    }
    return true;
}
