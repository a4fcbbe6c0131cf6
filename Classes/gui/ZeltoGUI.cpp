#include "Classes/gui/ZeltoGUI.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/MessageOverlay.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionColor.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "skeleton/core/Bone.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

// Handles of the running dialog sounds, kept so they can be stopped later; -1 stands for none.
int ZeltoGUI::sDialog = -1;
int ZeltoGUI::sThemeDialog = -1;
// Weak references, so a dialog destroyed along with its scene leaves an empty slot and not a
// dangling pointer.
WeakRef<Node> ZeltoGUI::_currDialog;
WeakRef<Node> ZeltoGUI::_currDialogAdder;
WeakRef<Node> ZeltoGUI::_messageOverLay;
std::function<void()> ZeltoGUI::_callback;
int ZeltoGUI::challengeTarget = 0;
DIALOG_ID ZeltoGUI::CURR_DIALOG = DLG_NONE;
DIALOG_ID ZeltoGUI::PREV_DIALOG = DLG_NONE;
bool ZeltoGUI::shouldShowTransition = false;

namespace {

ZeltoGUI::DialogFactory& factorySlot() {
    // Built on first use, so a factory can be installed during static initialisation whatever the
    // order of the source files.
    static ZeltoGUI::DialogFactory f;
    return f;
}

// Dialogs held by weak handles: a dialog that is gone drops out on its own.
class DialogSet {
public:
    // Adds the dialog; false when it was already there.
    bool add(Node* dialog) {
        if (has(dialog)) return false;
        list_.emplace_back(dialog);
        return true;
    }
    // Removes the dialog; true when it was there.
    bool take(Node* dialog) {
        const bool found = has(dialog);
        std::erase_if(list_, [&](const WeakRef<Node>& w) { return w.get() == nullptr || w.get() == dialog; });
        return found;
    }
    void clear() { list_.clear(); }

private:
    bool has(Node* dialog) {
        std::erase_if(list_, [](const WeakRef<Node>& w) { return w.get() == nullptr; });
        return std::any_of(list_.begin(), list_.end(), [&](const WeakRef<Node>& w) { return w.get() == dialog; });
    }
    std::vector<WeakRef<Node>> list_;
};

// Dialogs whose closing has started and that are still alive.
DialogSet& closingDialogs() {
    static DialogSet set;
    return set;
}

// Records a dialog as closing; false when it already was.
bool markClosing(Node* dialog) { return closingDialogs().add(dialog); }

// Closed dialogs whose delayed end (the id reset and the continuation) has not run yet.
DialogSet& unsettledDialogs() {
    static DialogSet set;
    return set;
}

// Takes a dialog off the unsettled list; true when it was on it.
bool takeUnsettled(Node* dialog) { return unsettledDialogs().take(dialog); }

// The current id after a close: the dialog below a stacked one, else none.
void restoreDialogIdAfterClose() {
    if (ZeltoGUI::PREV_DIALOG != DLG_NONE) {
        ZeltoGUI::CURR_DIALOG = ZeltoGUI::PREV_DIALOG;
        ZeltoGUI::PREV_DIALOG = DLG_NONE;
    } else {
        ZeltoGUI::CURR_DIALOG = DLG_NONE;
    }
}

// Name of the plain layer that holds one dialog.
const char* const kDialogHolder = "ZELTO_DIALOG_HOLDER";

// The visible size the layouts use: the launch stores it in GlobalVar; a run that skipped the
// launch (tools, tests) takes the director's.
Size screenSize() {
    if (GlobalVar::winSize.width > 0 && GlobalVar::winSize.height > 0)
        return GlobalVar::winSize;
    return Director::getInstance()->getWinSize();
}

// Takes the pending continuation out of its slot, leaving the slot empty.
std::function<void()> takeCallback() {
    std::function<void()> cb = std::move(ZeltoGUI::_callback);
    // A moved-from std::function has no guaranteed content, so the slot is emptied explicitly.
    // Taking the callback out before running it also lets it store a new one.
    ZeltoGUI::_callback = nullptr;
    return cb;
}

// Removes a dialog and, when it was the only content of the holder showDialog made for it,
// the holder too (so closed dialogs leave no empty layers behind over the scene).
void removeDialogNode(Node* dialog) {
    // The parent is read first, as the dialog has none after removal. The name and child count
    // tests spare parents that showDialog did not make or that still hold something.
    Node* holder = dialog->getParent();
    dialog->removeFromParentAndCleanup(true);
    if (holder && holder->getName() == kDialogHolder && holder->getChildrenCount() == 0)
        holder->removeFromParentAndCleanup(true);
}

void addFullScreenBackdrop(Node* target, bool animated) {
    Size s = screenSize();
    ColorLayer* backdrop = ColorLayer::create(Color4B(0, 0, 0, 0), s.width, s.height);
    // At z -1 it lies behind the content yet belongs to the target, so it disappears together with
    // it. Opacity 155 of 255 darkens the scene by about 61 percent.
    target->addChild(backdrop, -1);
    if (animated)
        backdrop->runAction(FadeTo::create(0.15f, 155));
    else
        backdrop->setOpacity(155);
}

// One half of the curtain at `at` in `holder`, sliding by `by` in `time` (sine in).
void addCurtain(Node* holder, bool leftHand, const Vec2& at, float time, const Vec2& by) {
    Sprite* c = ZeltoRes::createSprite("Curtain.png");
    if (!c)
        return;
    c->setScale(1.5f, 1.1f);
    if (leftHand) {
        c->setFlippedX(true);
        c->setAnchorPoint(Vec2(1, 0.5f));
    } else {
        c->setAnchorPoint(Vec2(0, 0.5f));
    }
    c->setPosition(at);
    holder->addChild(c);
    c->runAction(EaseSineIn::create(MoveBy::create(time, by)));
}

void setParticleColours(ParticleSystem* ps) {
    // White without colour variance leaves the textures their own colours; just the alpha is
    // varied.
    ps->setStartColor(Color4F(1, 1, 1, 1));
    ps->setStartColorVar(Color4F(0, 0, 0, 1));
    ps->setEndColor(Color4F(1, 1, 1, 1));
    ps->setEndColorVar(Color4F(0, 0, 0, 1));
    ps->setBlendAdditive(false);
}

std::string confettiTexture(int i) {
    return "particles/Partikel" + std::to_string(i) + ".png";
}

// 16 fireworks emitters at a trumpet's bell.
void burstFireworks(Node* holder, skel::SkeletonAnimation* player) {
    // The bone position is in the player's space, while the emitters are children of the holder.
    // It therefore goes through world space, which accounts for the player's current place and
    // tilt, after a shift of 20 units up.
    Vec2 local = player->getBoneWorldPosition("BoneTerompet");
    float boneRotation = 0;
    if (skel::Bone* bone = player->findBone("BoneTerompet"))
        boneRotation = bone->getWorldRotationX();
    Vec2 world = player->convertToWorldSpace(Vec2(local.x, local.y + 20));
    Vec2 at = holder->convertToNodeSpace(world);
    // Counts from 1 because the texture names do; each emitter gets its own picture.
    for (int i = 1; i <= 16; ++i) {
        ParticleFireworks* fw = ParticleFireworks::createWithTotalParticles(30);
        ZeltoRes::setParticleTexture(fw, confettiTexture(i), true);
        fw->setSpeed(500);
        fw->setSpeedVar(300);
        fw->setGravity(Vec2(0, -1000));
        setParticleColours(fw);
        fw->setPosition(at);
        // Skeleton rotations turn counter-clockwise, node rotations clockwise.
        fw->setRotation(player->getRotation() - boneRotation);
        // Each emitter removes itself when it runs out, so repeated bursts do not pile up nodes.
        fw->setAutoRemoveOnFinish(true);
        holder->addChild(fw);
    }
}

} // namespace

void ZeltoGUI::setDialogFactory(DialogFactory factory) {
    factorySlot() = std::move(factory);
}

const ZeltoGUI::DialogFactory& ZeltoGUI::dialogFactory() { return factorySlot(); }

// ---- dialogs ----

namespace {

// A dialog's opening sound; other than the result dialogs, a dialog also silences the scene's
// effects and pauses its music for the panel's own loop.
void playOpeningSounds(bool resultDialog) {
    ZeltoAudio::stop(ZeltoGUI::sThemeDialog);
    ZeltoAudio::stop(ZeltoGUI::sDialog);
    ZeltoGUI::sDialog = ZeltoAudio::playEffect("sfx/uix/ui_dialog_open");
    if (!resultDialog) {
        ZeltoAudio::stopAllEffects();
        ZeltoAudio::pauseBackgroundMusic();
        if (ZeltoAudio::isMusicEnabled())
            ZeltoGUI::sThemeDialog = ZeltoAudio::playEffectLoop("sfx/uix/ux_music_panel");
    }
}

// The dialog's holder shrinks from 1.2 to full size in 0.15 s, fading in unless it replaces
// a dialog that was already showing.
void popIn(Layer* holder, bool animate) {
    holder->setScale(1.2f);
    if (animate) {
        holder->setOpacity(0);
        holder->setCascadeOpacityEnabled(true);
        holder->runAction(
            Spawn::create(FadeTo::create(0.152f, 255), EaseSineOut::create(ScaleTo::create(0.15f, 1.0f))));
    } else {
        holder->runAction(EaseSineOut::create(ScaleTo::create(0.15f, 1.0f)));
    }
}

} // namespace

void ZeltoGUI::showDialog(Node* layer, DIALOG_ID id, bool withBackdrop, bool stacked) {
    auto& dispatcher = EventDispatcher::instance();
    Node* mainLayer = Director::getInstance()->getMainLayer();
    if (!layer && !mainLayer) {
        log("ZeltoGUI::showDialog: no layer to show dialog %d over", static_cast<int>(id));
        return;
    }
    if (mainLayer) {
        dispatcher.pauseEventListenersForTarget(mainLayer, true);
        mainLayer->runAction(Sequence::create(DelayTime::create(0.25f), CallFunc::create([mainLayer] {
                                                  EventDispatcher::instance().resumeEventListenersForTarget(
                                                      mainLayer, true);
                                              })));
    }

    const DIALOG_ID oldCurr = CURR_DIALOG, oldPrev = PREV_DIALOG;
    if (stacked)
        PREV_DIALOG = CURR_DIALOG;
    CURR_DIALOG = id;

    Node* parent = layer;
    bool animate = true;
    if (_currDialogAdder) {
        Node* old = _currDialogAdder;
        _currDialogAdder = nullptr;
        removeDialogNode(old);
        if (mainLayer)
            parent = mainLayer;
    } else if (_currDialog && !stacked) {
        Node* old = _currDialog;
        _currDialog = nullptr;
        removeDialogNode(old);
        if (mainLayer)
            parent = mainLayer;
        animate = false;
    }
    if (!parent)
        parent = mainLayer;

    const bool resultDialog = id == DLG_RESULT_BINTANG || id == DLG_MINI_RESULT;
    playOpeningSounds(resultDialog);

    Layer* holder = Layer::create();
    holder->setName(kDialogHolder);
    parent->addChild(holder, 200);

    if (!factorySlot())
        log("ZeltoGUI::showDialog: no dialog factory installed");
    Node* dialog = factorySlot() ? factorySlot()(id) : nullptr;
    if (!dialog) {
        // Not a dialog kind (or its build failed): undo what the opening changed.
        log("ZeltoGUI::showDialog: no dialog of kind %d", static_cast<int>(id));
        holder->removeFromParentAndCleanup(true);
        CURR_DIALOG = oldCurr;
        PREV_DIALOG = oldPrev;
        if (!resultDialog) {
            ZeltoAudio::stop(sThemeDialog);
            sThemeDialog = -1;
            ZeltoAudio::resumeBackgroundMusic();
        }
        return;
    }

    if (withBackdrop)
        addFullScreenBackdrop(dialog, animate);
    holder->addChild(dialog, 200);
    if (stacked)
        _currDialogAdder = dialog;
    else
        _currDialog = dialog;

    popIn(holder, animate);
}

void ZeltoGUI::closeDialog(Node* dialog) {
    if (!dialog || !markClosing(dialog))
        return;
    if (Node* mainLayer = Director::getInstance()->getMainLayer()) {
        EventDispatcher::instance().setEnabled(false);
        mainLayer->runAction(Sequence::create(
            DelayTime::create(0.5f), CallFunc::create([] { EventDispatcher::instance().setEnabled(true); })));
    }

    // Fade the content out three levels deep; the first level also grows a little.
    auto fade = [](Node* n, bool grow) {
        n->stopAllActions();
        n->setCascadeOpacityEnabled(true);
        if (grow)
            n->runAction(Spawn::create(FadeTo::create(0.14f, 0), ScaleTo::create(0.14f, 1.2f)));
        else
            n->runAction(FadeTo::create(0.14f, 0));
    };
    for (Node* child : std::vector<Node*>(dialog->getChildren())) {
        fade(child, true);
        for (Node* grand : std::vector<Node*>(child->getChildren())) {
            fade(grand, false);
            for (Node* great : std::vector<Node*>(grand->getChildren()))
                fade(great, false);
        }
    }

    // A dialog stacked over one that stays open (the parental gate over the exit dialog) hands
    // the sound back to that dialog: its panel music, not the scene's.
    const bool dialogStaysBelow = dialog == _currDialogAdder.get() && _currDialog;
    if (dialog == _currDialogAdder.get())
        _currDialogAdder = nullptr;
    else if (dialog == _currDialog.get())
        _currDialog = nullptr;
    else if (_currDialogAdder)
        _currDialogAdder = nullptr;
    else
        _currDialog = nullptr;

    ZeltoAudio::stopAllEffects();
    ZeltoAudio::stop(sDialog);
    ZeltoAudio::stop(sThemeDialog);
    sThemeDialog = -1;
    sDialog = ZeltoAudio::playEffect("sfx/uix/ui_dialog_close");
    if (!dialogStaysBelow)
        ZeltoAudio::resumeBackgroundMusic();
    else if (ZeltoAudio::isMusicEnabled())
        sThemeDialog = ZeltoAudio::playEffectLoop("sfx/uix/ux_music_panel");

    unsettledDialogs().add(dialog);
    dialog->runAction(Sequence::create(DelayTime::create(0.15f), CallFunc::create([dialog] {
                                           // Keep the dialog alive to the end of the frame: this action
                                           // belongs to it.
                                           dialog->retain();
                                           dialog->autorelease();
                                           takeUnsettled(dialog);
                                           removeDialogNode(dialog);
                                           restoreDialogIdAfterClose();
                                           if (auto cb = takeCallback())
                                               cb();
                                       })));
}

void ZeltoGUI::forgetDialog(Node* dialog) {
    if (!dialog) return;
    if (takeUnsettled(dialog)) {
        // Closed, but destroyed (its scene replaced) before the end of its close: the id goes
        // back all the same, unless a newer dialog has been opened since.
        if (!_currDialog && !_currDialogAdder) restoreDialogIdAfterClose();
        return;
    }
    if (dialog == _currDialogAdder.get()) {
        _currDialogAdder = nullptr;
        CURR_DIALOG = _currDialog ? PREV_DIALOG : DLG_NONE;
        PREV_DIALOG = DLG_NONE;
    } else if (dialog == _currDialog.get()) {
        _currDialog = nullptr;
        // A stacked dialog still open stays current, with nothing left below it.
        if (!_currDialogAdder) CURR_DIALOG = DLG_NONE;
        PREV_DIALOG = DLG_NONE;
    }
}

void ZeltoGUI::resetState() {
    closingDialogs().clear();
    unsettledDialogs().clear();
    _currDialogAdder = nullptr;
    _currDialog = nullptr;
    _callback = nullptr;
    if (PREV_DIALOG != DLG_NONE) {
        CURR_DIALOG = PREV_DIALOG;
        PREV_DIALOG = DLG_NONE;
    } else {
        CURR_DIALOG = DLG_NONE;
    }
}

void ZeltoGUI::reset() {
    closingDialogs().clear();
    sDialog = -1;
    sThemeDialog = -1;
    _currDialog = nullptr;
    _currDialogAdder = nullptr;
    _messageOverLay = nullptr;
    _callback = nullptr;
    challengeTarget = 0;
    CURR_DIALOG = DLG_NONE;
    PREV_DIALOG = DLG_NONE;
    shouldShowTransition = false;
    EventDispatcher::instance().setEnabled(true);
}

// ---- the curtain ----

void ZeltoGUI::showTransitionIn(Node* layer, bool) {
    Node* mainLayer = Director::getInstance()->getMainLayer();
    if (mainLayer)
        EventDispatcher::instance().pauseEventListenersForTarget(mainLayer, false);
    ZeltoAds::hideBanner();
    shouldShowTransition = true;
    ZeltoAudio::playEffect("sfx/run");

    if (!layer)
        layer = mainLayer;
    std::function<void()> cb = takeCallback();
    if (!layer) {
        // Nothing to draw the curtain over: carry on at once.
        log("ZeltoGUI::showTransitionIn: no layer");
        if (cb)
            cb();
        return;
    }
    const Size s = screenSize();
    const float W = s.width, H = s.height;

    Layer* holder = Layer::create();
    layer->addChild(holder, 1000);
    addCurtain(holder, false, Vec2(W, H / 2), 0.5f, Vec2(-W / 2, 0));
    addCurtain(holder, true, Vec2(0, H / 2), 0.5f, Vec2(W / 2, 0));

    auto finish = CallFunc::create([cb] {
        if (cb)
            cb();
    });
    if (Sprite* title = ZeltoRes::createSprite("Title.png")) {
        title->setPosition(W / 2, H / 2);
        title->setOpacity(0);
        title->setScale(1.5f);
        holder->addChild(title);
        title->runAction(Sequence::create(
            {DelayTime::create(0.2f),
             Spawn::create(FadeTo::create(0.25f, 255), EaseSineOut::create(ScaleTo::create(0.25f, 1.0f))),
             DelayTime::create(0.1f), finish}));
    } else {
        // Without the title picture the continuation keeps its time.
        holder->runAction(Sequence::create(
            {DelayTime::create(0.2f), DelayTime::create(0.25f), DelayTime::create(0.1f), finish}));
    }
}

void ZeltoGUI::showTransitionOut(Node* layer) {
    if (!shouldShowTransition)
        return;
    shouldShowTransition = false;
    Node* mainLayer = Director::getInstance()->getMainLayer();
    if (mainLayer)
        EventDispatcher::instance().setEnabled(false);
    if (!layer)
        layer = mainLayer;
    std::function<void()> cb = takeCallback();
    if (!layer) {
        log("ZeltoGUI::showTransitionOut: no layer");
        EventDispatcher::instance().setEnabled(true);
        if (cb)
            cb();
        return;
    }
    const Size s = screenSize();
    const float W = s.width, H = s.height;

    Layer* holder = Layer::create();
    layer->addChild(holder, 1000);
    addCurtain(holder, false, Vec2(W / 2, H / 2), 0.25f, Vec2(W / 2, 0));
    addCurtain(holder, true, Vec2(W / 2, H / 2), 0.25f, Vec2(-W / 2, 0));
    if (Sprite* title = ZeltoRes::createSprite("Title.png")) {
        title->setPosition(W / 2, H / 2);
        title->setOpacity(255);
        title->setScale(1.0f);
        holder->addChild(title);
        title->runAction(
            Spawn::create(FadeTo::create(0.1f, 0), EaseSineIn::create(ScaleTo::create(0.15f, 1.5f))));
    }
    holder->runAction(Sequence::create({DelayTime::create(0.3f), CallFunc::create([cb] {
                                            EventDispatcher::instance().setEnabled(true);
                                            if (cb)
                                                cb();
                                        }),
                                        RemoveSelf::create()}));
}

void ZeltoGUI::cancelTransition() {
    shouldShowTransition = false;
    _callback = nullptr;
    EventDispatcher::instance().setEnabled(true);
}

// ---- celebrations ----

void ZeltoGUI::showPartikel(Node* layer, const Vec2& position, float count, const Vec2& spread) {
    if (!layer)
        return;
    const Size s = screenSize();
    ColorLayer* holder = ColorLayer::create(Color4B(0, 0, 0, 0), s.width, s.height);
    layer->addChild(holder, 100);

    // The count is cut to a whole number: 12.9 gives 12 particles.
    ParticleSun* sun = ParticleSun::createWithTotalParticles(static_cast<int>(count));
    ZeltoRes::setParticleTexture(sun, "particles/PartikelBintang.png", true);
    setParticleColours(sun);
    sun->setDuration(0.5f);
    sun->setLife(0.25f);
    sun->setLifeVar(0.35f);
    sun->setSpeed(150);
    sun->setSpeedVar(125);
    sun->setPosition(position);
    sun->setPosVar(spread);
    sun->setStartSpinVar(360);
    sun->setAutoRemoveOnFinish(true);
    holder->addChild(sun, 2);

    // The holder goes after one second whatever its particles are doing, so repeated calls leave
    // nothing on the layer.
    holder->runAction(Sequence::create(DelayTime::create(1.0f), RemoveSelf::create()));
}

void ZeltoGUI::showPopper(Node* layer, int zOrder) {
    if (!layer)
        return;
    ZeltoAudio::playEffect("sfx/uix/ux_result_terompet");
    Layer* holder = Layer::create();
    layer->addChild(holder, zOrder);

    const Size s = screenSize();
    // Spreads the players with the screen width: at 1280 the factor is 1.25, so they start 187.5
    // and stop 375 either side of the centre.
    const float w = s.width / 1024.0f;
    const float cx = 512 + GlobalVar::relativeSize.x;

    struct Player {
        const char* skeleton;
        float side; // -1 left, +1 right
        float hold;
    };
    for (const Player& p : {Player{"BicaDepan", -1, 1.9f}, Player{"KabiDepan", +1, 2.0f}}) {
        skel::SkeletonAnimation* player =
            ZeltoRes::createSkeletonByDataName(p.skeleton, 1.0f, "samadenganjson");
        if (!player)
            continue;
        // Starts below the lower edge; the same point serves as the goal of the way back.
        const Vec2 start(cx + p.side * 150 * w, -300);
        const Vec2 target(cx + p.side * 300 * w, 200);
        player->setAnimation(0, "Terompet", true);
        player->setOpacity(0);
        player->setCascadeOpacityEnabled(true);
        player->setPosition(start);
        // Node rotation is clockwise, so the left player leans 20 degrees to the left and the
        // right one to the right.
        player->setRotation(p.side * 20);
        holder->addChild(player);

        const bool left = p.side < 0;
        // The action belongs to the player, a child of the holder, so both captured pointers are
        // alive when it runs. One side plays the sound, so it is not doubled.
        auto fire = CallFunc::create([holder, player, left] {
            burstFireworks(holder, player);
            if (left)
                ZeltoAudio::playEffect("sfx/trumphet_new_year");
        });
        // A random wait of 0.05 to 0.2 s keeps the two from rising in step.
        const float wait = 0.05f + 0.15f * Random::float01();
        // The rise takes the longer of its two parts, 0.3 s, so the fireworks start 0.35 to 0.5 s
        // after the call, with the trumpet already in place. The player then holds, drops back
        // while fading and removes itself.
        player->runAction(Sequence::create(
            {DelayTime::create(wait),
             Spawn::create(FadeTo::create(0.2f, 255), EaseBackOut::create(MoveTo::create(0.3f, target))),
             fire, DelayTime::create(p.hold),
             Spawn::create(Sequence::create(DelayTime::create(0.1f), FadeTo::create(0.2f, 0)),
                           EaseBackOut::create(MoveTo::create(0.3f, start))),
             RemoveSelf::create()}));
    }

    // Places the emitters a sixteenth of the width apart from the left edge: at 1024 they stand at
    // 0, 64 and so on up to 960.
    for (int i = 0; i < 16; ++i) {
        ParticleRain* rain = ParticleRain::createWithTotalParticles(200);
        ZeltoRes::setParticleTexture(rain, confettiTexture(i + 1), true);
        rain->setSpeed(120);
        setParticleColours(rain);
        rain->setPosition(i * s.width / 16, 770);
        holder->addChild(rain, 1);
    }
}

void ZeltoGUI::addBasicUI(Node* layer, bool animated) {
    if (layer)
        addFullScreenBackdrop(layer, animated);
}

// ---- the message overlay ----

void ZeltoGUI::showMessageOverlay(const std::string& title, const std::string& message, float duration) {
    // Must come before the fields are filled, because hiding an open overlay resets them. It also
    // keeps the number of overlays at one.
    hideMessageOverlay();
    Node* mainLayer = Director::getInstance()->getMainLayer();
    if (!mainLayer) {
        log("ZeltoGUI::showMessageOverlay: no main layer");
        return;
    }
    // The three fields are the input of create, whose init reads them while building.
    MessageOverlay::duration = duration;
    MessageOverlay::messageTitle = title;
    MessageOverlay::message = message;
    MessageOverlay* overlay = MessageOverlay::create();
    if (!overlay)
        return;
    addFullScreenBackdrop(overlay, true);
    // Lies above the dialog holders, which use 200, and below a curtain on the same layer, which
    // uses 1000.
    mainLayer->addChild(overlay, 301);
    _messageOverLay = overlay;
}

void ZeltoGUI::hideMessageOverlay() {
    // Makes a repeated call harmless, for instance when the timer and a key both ask for removal.
    if (!_messageOverLay)
        return;
    Node* overlay = _messageOverLay;
    _messageOverLay = nullptr;
    // Cancels the timer and the delayed laugh, so neither fires for a later overlay.
    overlay->stopAllActions();
    // The overlay may be removing itself from one of its own handlers or actions.
    overlay->retain();
    overlay->autorelease();
    overlay->removeFromParentAndCleanup(true);
    // Back to the defaults, so the next overlay does not inherit this one's text or timing.
    MessageOverlay::duration = 1.0f;
    MessageOverlay::messageTitle.clear();
    MessageOverlay::message.clear();
}

bool ZeltoGUI::isMessageOverlayShown() {
    // The weak reference also empties when the overlay is destroyed with its layer, so the answer
    // is right without a call to hideMessageOverlay.
    return _messageOverLay != nullptr;
}
