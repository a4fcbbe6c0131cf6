/*
 * Runs a sorting game in which batteries from a belt fill the places of a randomly drawn holder.
 * init builds the hidden place sprites from one row of the layout table, and onEnter starts a
 * battery supply that books its own next call. A lifted battery hands its kind to the drag proxy;
 * an accepted drop marks the place, raises the charge bar and ends in insertionStep. That method
 * either unlocks the next drag or, once insertedCount reaches batteryCount, sets finished, which
 * stops the supply and leads to Finish.
 */
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"

#include <algorithm>
#include <numeric>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/ConveyorBelt.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

const char* const kBatteryName = "BATERAI";
// Tag of an occupied place. It lies outside the battery kinds 1 to 6, so it can't be mistaken for
// one.
constexpr int kFilled = 99;
// Shared by the belt batteries and the proxy, so a battery keeps its size when it changes from one
// to the other.
constexpr float kBeltScale = 0.4f;

// Falls back to an empty sprite when the resource can't be made, so the progress timer is still
// built on a sprite.
Sprite* sharedSprite(const std::string& file) {
    if (Sprite* s = ZeltoRes::createSprite(file))
        return s;
    return Sprite::create();
}

} // namespace

// The x values leave out rx, which init adds. init draws the row with the fixed range 0 to 5, so
// adding or removing a row means changing that range too. An image can occur twice in a row, so a
// name does not identify a single place.
std::vector<std::vector<TKB0700_SceneStep6Baterai::stDataBaterai>> TKB0700_SceneStep6Baterai::layoutTable() {
    return {
        {{"Battery1.png", {297, 395}}, {"Battery4.png", {507, 395}}, {"Battery4.png", {652, 395}}},
        {{"Battery4.png", {239, 395}}, {"Battery1.png", {445, 395}}, {"Battery5.png", {653, 395}}},
        {{"Battery4.png", {229, 395}}, {"Battery5.png", {383, 395}}, {"Battery1.png", {595, 395}}},
        {{"Battery5.png", {511, 395}},
         {"Battery4.png", {383, 395}},
         {"Battery5.png", {255, 395}},
         {"Battery4.png", {640, 395}}},
        {{"Battery1.png", {311, 395}}, {"Battery2.png", {583, 395}}},
        {{"Battery1.png", {273, 390}}, {"Battery6.png", {583, 463}}, {"Battery6.png", {583, 317}}},
    };
}

// Several robots share a picture and the numbers don't run in step: robot 2 gets picture 2, but
// robot 1 gets picture 3.
std::string TKB0700_SceneStep6Baterai::backgroundFor(int robot) {
    switch (robot) {
    case 2:
    case 9:
        return "BackgroundBatteryRobot2.png";
    case 1:
    case 7:
    case 10:
        return "BackgroundBatteryRobot3.png";
    case 3:
    case 4:
    case 8:
    case 11:
        return "BackgroundBatteryRobot4.png";
    case 5:
        return "BackgroundBatteryRobot5.png";
    default: // 0, 6 (and an index the menu never sets)
        return "BackgroundBatteryRobot1.png";
    }
}

// The length test admits exactly one character between "Battery" and ".png" and guarantees that
// the character read next exists. "Battery4.png" gives '4' - '0' = 4, "Battery10.png" fails on
// length and "Battery7.png" on the digit range.
int TKB0700_SceneStep6Baterai::kindOf(const std::string& image) {
    const std::string head = "Battery";
    if (image.rfind(head, 0) != 0 || image.size() != head.size() + 5)
        return 0;
    const char c = image[head.size()];
    return c >= '1' && c <= '6' && image.compare(head.size() + 1, 4, ".png") == 0 ? c - '0' : 0;
}

// hi must not be below lo, since the list would then have no first entry to return. Both ends can
// come up: 0 and 5 make a list of six numbers.
int TKB0700_SceneStep6Baterai::drawNumber(int lo, int hi, std::mt19937& rng) {
    std::vector<int> list(static_cast<size_t>(hi - lo + 1));
    std::iota(list.begin(), list.end(), lo);
    shuffleForward(list, rng);
    return list.front();
}

Scene* TKB0700_SceneStep6Baterai::scene() { return sceneWith<TKB0700_SceneStep6Baterai>(); }

TKB0700_SceneStep6Baterai* TKB0700_SceneStep6Baterai::create() {
    return createWithPrefix<TKB0700_SceneStep6Baterai>("TKB0700_SceneStep6Baterai/");
}

bool TKB0700_SceneStep6Baterai::init() {
    if (!initStep(SceneId::Step6Baterai))
        return false;
    // This step shows the banner at the top (the common build step hid it).
    ZeltoAds::showBanner();
    ZeltoAds::changeBannerToTop();

    finished = dragging = false;
    activeTouchId = -1;

    layoutIndex = drawNumber(0, 5, stepRng());

    // Only the local copy is corrected; CustomVar::ID_ROBOT keeps its value for other readers.
    int robot = CustomVar::ID_ROBOT;
    if (robot < 0 || robot > 11) {
        eng::log("ZELTOLOG | robot index %d out of range, showing robot 0", robot);
        robot = 0;
    }
    Sprite* background = sprite(backgroundFor(robot));
    background->setName("background");
    background->setPosition(512 + rx, 384);
    addChild(background);

    // Rows count from 0 and pictures from 1, so index 3, the row with four places, shows
    // PanelBattery4.png.
    batteryHolder = sprite("PanelBattery" + std::to_string(layoutIndex + 1) + ".png");
    batteryHolder->setName("batteryHolder");
    batteryHolder->setPosition(446 + rx, 382);
    addChild(batteryHolder);

    Sprite* indicatorPanel = sprite("PanelIndikatorBattery.png");
    indicatorPanel->setName("indicatorPanel");
    indicatorPanel->setPosition(985 + rx, 374);
    addChild(indicatorPanel);
    chargeBar = ProgressTimer::create(sharedSprite("IndikatorBattery.png"));
    chargeBar->setName("chargeBar");
    chargeBar->setType(ProgressTimer::Type::BAR);
    // With the midpoint on the bottom edge and change along y only, the bar grows upwards at full
    // width.
    chargeBar->setMidpoint(Vec2(0.5f, 0));
    chargeBar->setBarChangeRate(Vec2(0, 1));
    chargeBar->setPercentage(0);
    chargeBar->setPosition(indicatorPanel->getPosition());
    addChild(chargeBar, 0);

    buildBelt();

    layouts = layoutTable();
    for (const stDataBaterai& place : layouts[static_cast<size_t>(layoutIndex)]) {
        Sprite* slot = sprite(place.image);
        // pickUp hands this same image string to liftProxy, so place and proxy carry comparable
        // names.
        slot->setName(place.image);
        slot->setPosition(place.position.x + rx, place.position.y);
        // Hidden until a battery lands here, but already in position as a drop target and for the
        // hint.
        slot->setVisible(false);
        addChild(slot, 0);
        slots.push_back(slot);
    }
    insertedCount = 0;
    // Taken from the places really built, so the completion test and the charge share follow the
    // layout.
    batteryCount = static_cast<int>(slots.size());

    addStepButtons(assetPrefix + "ButtonMenu.png", assetPrefix + "ButtonBack.png", CustomVar::offsetY);

    addDragProxy("Battery1.png", kBeltScale);

    addHintFinger("JariPenunjuk.png");
    return true;
}

// ---- the belt ----

void TKB0700_SceneStep6Baterai::buildBelt() {
    const BottomBelt bottom = addBottomBelt(assetPrefix);
    beltFrame = bottom.frame;
    belt = bottom.belt;
    panelWidth = bottom.tileWidth;
}

void TKB0700_SceneStep6Baterai::putOnBelt(Sprite* battery) {
    // Enters at the right edge of the window, 5 below the belt's middle, and rides to the left
    // edge at the belt's speed.
    GlobalVar::addChildFromParent(battery, belt, 0.0f, -5.0f);
    battery->setPositionX(battery->getPositionX() + panelWidth / 2);
    belt->addRider(battery, panelWidth);
}

void TKB0700_SceneStep6Baterai::slideBeltOut() {
    // The belt keeps running out of sight; batteries already on it finish their ride.
    const float h = beltFrame->getBoundingBox().size.height;
    // Moving by one and a half frame heights clears more than the frame itself: a height of 120
    // gives 180 down. The belt gets the same move and easing, so the two stay together.
    beltFrame->runAction(EaseSineInOut::create(MoveBy::create(0.5f, Vec2(0, -1.5f * h))));
    belt->runAction(EaseSineInOut::create(MoveBy::create(0.5f, Vec2(0, -1.5f * h))));
}

// Every call books the next one a second later, so onEnter needs to call it only once. The chain
// ends at the first call after finished is set.
void TKB0700_SceneStep6Baterai::generateBaterai() {
    if (finished)
        return;
    // Each battery's kind comes from a freshly seeded generator.
    ++batteriesMade_;
    // The counter has already been raised, so with a test seed of 100 the first battery uses 101
    // and the third 103. Without the counter, each battery in a test would have the same kind.
    std::mt19937 rng(seedForTests ? *seedForTests + static_cast<uint32_t>(batteriesMade_) : urandomSeed());
    const int kind = drawNumber(1, 6, rng);
    Sprite* battery = sprite("Battery" + std::to_string(kind) + ".png");
    battery->setTag(kind);
    battery->setScale(kBeltScale);
    battery->setName(kBatteryName);
    putOnBelt(battery);
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { generateBaterai(); })));
}

// ---- life cycle ----

void TKB0700_SceneStep6Baterai::onEnter() {
    // The first battery enters at once; the holder starts large and shrinks in the opening.
    generateBaterai();
    batteryHolder->setScale(1.2f);
    conveyorSoundId = ZeltoAudio::playEffect("sfx/conveyor", 1.0f, true, false);
    WorkshopStep::onEnter(); // engine on-enter, then the curtain or 0.05 s, then playOpening
}

// Locks play while the holder shrinks from the scale set in onEnter; afterOpening unlocks it and
// shows the hint.
void TKB0700_SceneStep6Baterai::playOpening() {
    frozen = true;
    batteryHolder->runAction(Sequence::create(EaseBackInOut::create(ScaleTo::create(0.4f, 1.0f)),
                                              CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_SceneStep6Baterai::afterOpening() {
    frozen = false;
    if (!slots.empty())
        showHint(beltFrame->getPosition(), slots.front()->getPosition());
}

// ---- touches ----

Sprite* TKB0700_SceneStep6Baterai::pieceAt(const Vec2& world) {
    return pieceUnder(childrenNamed(belt, kBatteryName), world);
}

// The kind travels as image, name and tag of the proxy, since the battery itself is taken off the
// belt here.
void TKB0700_SceneStep6Baterai::pickUp(Sprite* battery, const Vec2& at) {
    const int kind = battery->getTag();
    const std::string image = "Battery" + std::to_string(kind) + ".png";
    liftProxy(image, at, image, kind, true);
    battery->setVisible(false);
    battery->removeFromParent();
}

// Occupied places are filtered out, so in a layout with two places of one kind the second battery
// goes to the free one.
Node* TKB0700_SceneStep6Baterai::dropTarget() {
    return targetUnderProxy(slots, [](const Sprite* slot) { return slot->getTag() != kFilled; });
}

// Count and tag change at once, before the glide, so the place is already taken while its picture
// is still hidden. The charge bar starts rising at the same moment, and insertionStep follows only
// after the glide and a delay.
void TKB0700_SceneStep6Baterai::acceptDrop(Node* target) {
    auto* slot = static_cast<Sprite*>(target);
    ++insertedCount;
    slot->setTag(kFilled);
    glideProxy(slot->getPosition(), 0.4f, false, [this, slot] {
        slot->setVisible(true);
        slot->runAction(Sequence::create(EaseSineInOut::create(ScaleTo::create(0.4f, 1.2f)),
                                         EaseBackInOut::create(ScaleTo::create(0.25f, 1.0f))));
        dragProxy->setVisible(false);
        dragProxy->setPosition(512 + rx, -100);
        // The place pulses for 0.4 + 0.25 = 0.65 s, so insertionStep comes just before the pulse
        // ends.
        dragProxy->runAction(
            Sequence::create(DelayTime::create(0.6f), CallFunc::create([this] { insertionStep(); })));
    });
    // Converting before dividing keeps the fraction: one battery of three gives about 33.3, two of
    // four give 50. The divisor is at least 2, as no layout has fewer places.
    const float share = static_cast<float>(insertedCount) / static_cast<float>(batteryCount) * 100.0f;
    chargeBar->runAction(EaseSineInOut::create(ProgressTo::create(1.0f, share)));
}

void TKB0700_SceneStep6Baterai::rejectDrop() { dropFallAway(kBeltScale); }

// Undoes what a drag left on the proxy; tag -1 is no battery kind.
void TKB0700_SceneStep6Baterai::resetProxy() {
    dragProxy->setVisible(false);
    dragProxy->setTag(-1);
    dragProxy->setScale(kBeltScale);
    dragProxy->setRotation(0);
    dragProxy->setName("");
}

// Runs once per inserted battery. While places remain it unlocks play for the next drag; after the
// last one, unlocking is left to Finish, so nothing can be moved during the praise.
void TKB0700_SceneStep6Baterai::insertionStep() {
    resetProxy();
    ZeltoAudio::playEffect("sfx/tempel_komponen");
    if (insertedCount != batteryCount) {
        frozen = false;
        return;
    }
    finished = true;
    celebrate([this] { Finish(); });
}

void TKB0700_SceneStep6Baterai::Finish() {
    frozen = false;
    revealNextButton();
    slideBeltOut();
}

void TKB0700_SceneStep6Baterai::playClosing() {
    ZeltoAudio::stop(conveyorSoundId);
    WorkshopStep::playClosing();
}

void TKB0700_SceneStep6Baterai::onKeyReleased(KeyCode code, Event* event) {
    // Enter writes the places to the log and stops there; other keys go on to the base class.
    if (code == KeyCode::KEY_ENTER) {
        for (Sprite* slot : slots)
            eng::log("ZELTOLOG | Name: %s, X: %f, Y: %f", slot->getName().c_str(), slot->getPositionX(),
                     slot->getPositionY());
        return;
    }
    WorkshopStep::onKeyReleased(code, event);
}

void TKB0700_SceneStep6Baterai::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("layoutIndex", layoutIndex);
    out.add("batteryCount", batteryCount);
    out.add("insertedCount", insertedCount);
    // This is the bar as drawn, so for up to a second after a drop it lags behind insertedCount.
    out.add("charge", chargeBar->getPercentage());
    for (size_t i = 0; i < slots.size(); ++i) {
        const Rect b = slots[i]->getWorldBoundingBox();
        const std::string k = "slot." + std::to_string(i);
        out.add(k + ".name", slots[i]->getName());
        out.add(k + ".x", b.midX());
        out.add(k + ".y", b.midY());
        out.add(k + ".filled", slots[i]->getTag() == kFilled);
    }
    // Only batteries inside the window can be seen and picked.
    const Rect window = beltFrame->getWorldBoundingBox();
    int j = 0;
    for (const Node* child : belt->getChildren()) {
        if (child->getName() != kBatteryName || !child->isVisible())
            continue;
        const Rect b = child->getWorldBoundingBox();
        // A battery partly outside the frame is left out and takes no number, so the listed
        // indices run without gaps.
        if (b.minX() < window.minX() || b.maxX() > window.maxX())
            continue;
        const std::string k = "belt." + std::to_string(j++);
        out.add(k + ".kind", child->getTag());
        out.add(k + ".x", b.midX());
        out.add(k + ".y", b.midY());
    }
    out.add("proxy.kind", dragProxy->getTag());
}
