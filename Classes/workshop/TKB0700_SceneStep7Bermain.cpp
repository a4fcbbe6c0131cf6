/*
 * Lets the child play a piano and tap a robot while a charge bar drains. playOpening starts the
 * drain and update advances it frame by frame; when it ends, batteryEmpty is set and the empty
 * sequence shows the caption and the Next button. The robot's tag tells whether an animation holds
 * it, so an empty battery waits for a running trick, whose completion then starts the sequence.
 * Touches reach the piano independently of the robot's state.
 */
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/Touch.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/TrackEntry.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

namespace {

// Tag for a robot in the middle of an animation and also for a held piano key. Free robots carry 0
// or 1, free keys 0.
constexpr int kBusy = 99;
constexpr int kKeyCount = 8;
const char* const kKeyOn = "PIANO_ON";
const char* const kLampOn = "LAMPU_ON";

Sprite* sharedSprite(const std::string& file) {
    if (Sprite* s = ZeltoRes::createSprite(file))
        return s;
    return Sprite::create();
}

void showChild(Node* parent, const char* name, bool shown) {
    if (Node* c = parent->getChildByName(name))
        c->setVisible(shown);
}

} // namespace

Scene* TKB0700_SceneStep7Bermain::scene() { return sceneWith<TKB0700_SceneStep7Bermain>(); }

TKB0700_SceneStep7Bermain* TKB0700_SceneStep7Bermain::create() {
    return createWithPrefix<TKB0700_SceneStep7Bermain>("TKB0700_SceneStep7Bermain/");
}

bool TKB0700_SceneStep7Bermain::init() {
    if (!initStep(SceneId::Step7Bermain))
        return false;
    // The ids start at -1 because no sound of this scene is playing yet.
    robotSoundId = noteSoundId = lowBatterySoundId = -1;
    clickIndex = 1;
    batteryEmpty = emptyShown = false;

    Sprite* background = sprite("BGSceneStep9_Bermain.png");
    background->setName("background");
    background->setPosition(512 + rx, 384);
    addChild(background);

    Sprite* indicatorPanel = sprite("PanelIndikatorBattery2.png");
    indicatorPanel->setName("indicatorPanel");
    // Centred items shift by rx, so the right edge shifts by twice that: with rx at 100 the panel
    // stands at 1185.
    indicatorPanel->setPosition(985 + 2 * rx, 374);
    addChild(indicatorPanel, 99);
    chargeBar = ProgressTimer::create(sharedSprite("IndikatorBattery.png"));
    chargeBar->setName("chargeBar");
    chargeBar->setType(ProgressTimer::Type::BAR);
    chargeBar->setMidpoint(Vec2(0.5f, 0));
    chargeBar->setBarChangeRate(Vec2(0, 1));
    chargeBar->setPercentage(100);
    chargeBar->setPosition(indicatorPanel->getPosition());
    addChild(chargeBar, 99);

    int id = CustomVar::ID_ROBOT;
    if (id < 0 || id > 11) {
        eng::log("ZELTOLOG | robot index %d out of range, showing robot 0", id);
        id = 0;
    }
    const std::string dataName = robotSkeletonName(id);
    robot = ZeltoRes::createSkeletonByDataName(dataName, 1.0f, "samadenganjson");
    if (!robot) {
        // A missing skeleton leaves an empty robot; the rest of the step still plays.
        robot = skel::SkeletonAnimation::create();
    }
    // The resting animation begins on track 0, while tricks and the empty sequence use track 1.
    robot->setAnimation(0, "Idle", true);
    robot->setTag(0);
    // The name is more than a label: trick builds its sound file name from it.
    robot->setName(dataName);
    robot->setPosition(512 + rx, 384);
    addChild(robot);

    // The piano hangs at the left edge of the visible area, whatever the width.
    Sprite* pianoPanel = sprite("PanelPiano.png");
    pianoPanel->setName("pianoPanel");
    pianoPanel->setPosition(pianoPanel->getBoundingBox().size.width / 2 - 35, 324);
    addChild(pianoPanel);
    for (int k = 1; k <= kKeyCount; ++k) {
        // Keys run downwards in steps of 75: key 1 sits at 585 and key 8 at 585 - 525 = 60.
        const float y = 585.0f - 75.0f * static_cast<float>(k - 1);
        stPiano key;
        key.button = sprite("ButtonPiano1.png");
        key.button->setName("piano." + std::to_string(k));
        key.button->setPosition(65, y + 2);
        key.button->setTag(0);
        Sprite* pressed = sprite("ButtonPiano2.png");
        pressed->setName(kKeyOn);
        pressed->setVisible(false);
        GlobalVar::addChildFromParent(pressed, key.button, true);
        key.lamp = sprite("LampuPiano0.png");
        key.lamp->setName("lamp." + std::to_string(k));
        key.lamp->setPosition(185, y);
        // Holds the key's number, from which playKeyAt picks the note. The button's own tag can't
        // serve, as it records whether the key is held.
        key.lamp->setTag(k);
        Sprite* lit = sprite("LampuPiano" + std::to_string(k) + ".png");
        lit->setName(kLampOn);
        lit->setVisible(false);
        GlobalVar::addChildFromParent(lit, key.lamp, true);
        addChild(key.button, 0);
        addChild(key.lamp, 0);
        pianoKeys.push_back(key);
    }

    // The caption waits just below the screen until the battery is empty.
    addCaption("PanelText2.png", Vec2(512 + rx, 0), "Energi Robot Habis, Ayo Ganti Baterai",
               "Robot Energy is Empty, Let's Change the Battery");
    // showEmpty later raises the panel by its height plus 100, so a panel 120 high goes from -120
    // to 100.
    captionPanel->setPositionY(-captionPanel->getBoundingBox().size.height);

    addStepButtons(assetPrefix + "ButtonMenu.png", assetPrefix + "ButtonBack.png");
    return true;
}

// ---- opening and the drain ----

void TKB0700_SceneStep7Bermain::playOpening() {
    frozen = true;
    ZeltoAudio::playNaration("sfx/quest_bermain7_" + std::to_string(Random::intInRange(1, 3)));
    // The drain gets its bar before updates are scheduled, because update steps it straight away.
    drain_.start(chargeBar, kDrainPerFrame);
    scheduleUpdate();
    frozen = false;
}

// The elapsed time is not used: one frame is one drain step however long it lasts, so a lower
// frame rate makes the battery last longer.
void TKB0700_SceneStep7Bermain::update(float) {
    if (!drain_.step())
        return;
    batteryEmpty = true;
    // Without this the next frame would run the empty branch again.
    unscheduleUpdate();
    // A running trick starts the empty sequence when it ends.
    if (robot->getTag() != kBusy)
        animBateraiHabis();
}

// Reached from update or from the end of a trick; emptyShown lets the sequence run only once. The
// busy tag holds off tricks during the transition.
void TKB0700_SceneStep7Bermain::animBateraiHabis() {
    if (emptyShown)
        return;
    emptyShown = true;
    robot->setTag(kBusy);
    robot->clearTracks();
    robot->setToSetupPose();
    lowBatterySoundId = ZeltoAudio::playEffect("sfx/low_battery", 1.0f, true, false);
    ZeltoAudio::playEffect("sfx/Robot_IdleTransisi");
    skel::TrackEntry* entry = robot->setAnimation(1, "IdleTransisi", false);
    if (entry)
        robot->setTrackCompleteListener(entry, [this](skel::TrackEntry*) { showEmpty(); });
    else
        showEmpty(); // a robot without the animation still tells the child and offers Next
}

void TKB0700_SceneStep7Bermain::showEmpty() {
    robot->setAnimation(1, "Idle2", true);
    // The robot is no longer busy, but batteryEmpty still keeps onTouchEnded from starting a
    // trick.
    robot->setTag(1);
    const float h = captionPanel->getBoundingBox().size.height;
    captionPanel->runAction(EaseSineInOut::create(MoveBy::create(1.0f, Vec2(0, h + 100))));
    revealNextButton();
}

// ---- piano ----

void TKB0700_SceneStep7Bermain::setKey(const stPiano& key, bool held) {
    key.button->setTag(held ? kBusy : 0);
    // The button is made transparent rather than invisible, because hiding the node would hide its
    // pressed picture, which is its child.
    key.button->setOpacity(held ? 0 : 255);
    showChild(key.button, kKeyOn, held);
    showChild(key.lamp, kLampOn, held);
}

// Presses the first free key under the point. A held key is skipped, so a finger moving about on
// it does not repeat the note. A point with no free key changes nothing, so the last key stays lit
// until a release.
void TKB0700_SceneStep7Bermain::playKeyAt(const Vec2& at) {
    const stPiano* hit = nullptr;
    for (const stPiano& key : pianoKeys)
        if (key.button->getBoundingBox().containsPoint(at) && key.button->getTag() != kBusy) {
            hit = &key;
            break;
        }
    if (!hit)
        return;
    // One pass holds the new key and frees the others: sliding from key 2 to key 3 lights 3 and
    // darkens 2. The address comparison works because both loops refer to elements of the same
    // vector.
    for (const stPiano& key : pianoKeys)
        setKey(key, &key == hit);
    // The old note must be stopped before its id is overwritten.
    ZeltoAudio::stop(noteSoundId);
    noteSoundId = ZeltoAudio::playEffect("sfx/tutbesar" + std::to_string(hit->lamp->getTag()));
}

// Resets the pictures and tags only; the note already started is not stopped here.
void TKB0700_SceneStep7Bermain::releaseKeys() {
    for (const stPiano& key : pianoKeys)
        setKey(key, false);
}

// ---- robot ----

// What the robot draws, in the layer's space (the skeleton's bounds through the node's transform).
Rect TKB0700_SceneStep7Bermain::robotHitArea() const { return robot->getBoundingBox(); }

// Plays the next of three tricks on a cleared skeleton, so nothing of the previous pose remains.
// The busy tag blocks further taps until done runs.
void TKB0700_SceneStep7Bermain::trick() {
    robot->setTag(kBusy);
    robot->clearTracks();
    robot->setToSetupPose();
    const std::string name = "Klik" + std::to_string(clickIndex);
    // Advances after the name is formed, giving Klik1, Klik2, Klik3 and then Klik1 again.
    clickIndex = clickIndex >= 3 ? 1 : clickIndex + 1;
    skel::TrackEntry* entry = robot->setAnimation(1, name, false);
    // Shared by the completion listener and the case without an entry, where no completion would
    // ever free the robot. If the battery ran out during the trick, the postponed empty sequence
    // starts from here.
    auto done = [this](skel::TrackEntry*) {
        robot->setAnimation(1, "Idle", true);
        robot->setTag(1);
        if (batteryEmpty)
            animBateraiHabis();
    };
    if (entry)
        robot->setTrackCompleteListener(entry, done);
    ZeltoAudio::stop(robotSoundId);
    robotSoundId = ZeltoAudio::playEffect("sfx/" + robot->getName() + "_" + name);
    if (!entry)
        done(nullptr); // a robot without the trick is free again at once
}

// ---- touches (every finger is followed; the piano plays whatever the state) ----

bool TKB0700_SceneStep7Bermain::onTouchBegan(Touch* touch, Event*) {
    playKeyAt(touch->getLocation());
    // Claiming the touch is what brings its later move and end events to this layer.
    return true;
}

void TKB0700_SceneStep7Bermain::onTouchMoved(Touch* touch, Event*) {
    playKeyAt(convertToNodeSpace(touch->getLocation()));
}

void TKB0700_SceneStep7Bermain::onTouchEnded(Touch* touch, Event*) {
    const Vec2 at = convertToNodeSpace(touch->getLocation());
    // What counts is where the finger lifts, not where it came down. Both state tests are needed,
    // since the robot's tag is free again after the empty sequence.
    if (robotHitArea().containsPoint(at) && robot->getTag() != kBusy && !batteryEmpty)
        trick();
    releaseKeys();
}

// A cancelled touch frees the keys but starts no trick.
void TKB0700_SceneStep7Bermain::onTouchCancelled(Touch*, Event*) { releaseKeys(); }

// ---- closing ----

void TKB0700_SceneStep7Bermain::playClosing() {
    // The layer clean-up also ends the per-frame drain.
    WorkshopStep::playClosing();
    ZeltoAudio::stop(lowBatterySoundId);
}

void TKB0700_SceneStep7Bermain::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("clickIndex", clickIndex);
    out.add("batteryEmpty", batteryEmpty);
    out.add("emptyShown", emptyShown);
    out.add("charge", chargeBar->getPercentage());
    out.add("drainFrames", drain_.stepsDone());
    out.add("robot.name", robot->getName());
    out.add("robot.tag", robot->getTag());
    // Track 1 has no entry until the first trick or the empty sequence, hence the null checks
    // below.
    const skel::TrackEntry* current = robot->getCurrent(1);
    out.add("robot.animation", current && current->getAnimation() ? current->getAnimation()->getName() : "");
    const Rect hit = robotHitArea();
    // The hit area is in the layer's space, while the keys below report world boxes, so its centre
    // is converted to match.
    const Vec2 world = convertToWorldSpace(Vec2(hit.midX(), hit.midY()));
    out.add("robot.x", world.x);
    out.add("robot.y", world.y);
    for (size_t i = 0; i < pianoKeys.size(); ++i) {
        const stPiano& key = pianoKeys[i];
        const Rect b = key.button->getWorldBoundingBox();
        const std::string k = "key." + std::to_string(i + 1);
        out.add(k + ".x", b.midX());
        out.add(k + ".y", b.midY());
        out.add(k + ".held", key.button->getTag() == kBusy);
        const Node* lit = key.lamp->getChildByName(kLampOn);
        out.add(k + ".lit", lit && lit->isVisible());
    }
}
