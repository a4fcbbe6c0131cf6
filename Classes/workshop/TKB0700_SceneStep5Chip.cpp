/*
 * Runs a matching game in which tags carry the shapes: the socket's tag is the wanted one, and a
 * chip's tag passes to the proxy when it is lifted. init builds the scene, then onEnter starts a
 * chip supply that reschedules itself. Dragging stays locked until the opening has ended. A drop
 * on the socket with an equal tag leads through acceptDrop and placed to Finish, and another drop
 * goes to rejectDrop. chipPlaced ends both the supply and the dragging.
 */
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/Touch.h"
#include "engine/scene/ConveyorBelt.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {
const char* const kChip = "CHIP";
// Sets the number of shapes and also of lamps, so changing it affects both the draw and the light
// row.
constexpr int kShapes = 5;
} // namespace

std::function<int()> TKB0700_SceneStep5Chip::drawForTests;

void TKB0700_SceneStep5Chip::reset() { drawForTests = nullptr; }

// Each call builds its own generator and list, so draws share no state and the same shape can come
// twice in a row.
int TKB0700_SceneStep5Chip::shapeForSeed(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int> shapes;
    for (int n = 1; n <= kShapes; ++n)
        shapes.push_back(n);
    shuffleForward(shapes, rng);
    return shapes.front();
}

// Serves the socket first and the belt chips afterwards, so the first scripted value becomes the
// target. A scripted value must be 1 to 5, because it goes straight into image names.
int TKB0700_SceneStep5Chip::randomShape() {
    if (drawForTests)
        return drawForTests();
    return shapeForSeed(urandomSeed());
}

Scene* TKB0700_SceneStep5Chip::scene() { return sceneWith<TKB0700_SceneStep5Chip>(); }

TKB0700_SceneStep5Chip* TKB0700_SceneStep5Chip::create() {
    return createWithPrefix<TKB0700_SceneStep5Chip>("TKB0700_SceneStep5Chip/");
}

bool TKB0700_SceneStep5Chip::init() {
    if (!initStep(SceneId::Step5Chip))
        return false;
    ZeltoAds::showBanner();
    ZeltoAds::changeBannerToTop();

    nextTarget = 0;
    targetNumber = 0;
    activeTouchId = -1;
    frozen = dragging = chipPlaced = false;
    targetNumber = randomShape();

    Sprite* background = sprite("BGSceneStep7_MemasangChip.png");
    background->setPosition(512 + rx, 384);
    addChild(background);

    chipSocket = sprite("PosisiChip" + std::to_string(targetNumber) + ".png");
    chipSocket->setName("chipSocket");
    chipSocket->setPosition(512 + rx, 454);
    chipSocket->setTag(targetNumber);
    addChild(chipSocket, 0);

    const BottomBelt bottom = addBottomBelt("");
    beltFrame = bottom.frame;
    belt = bottom.belt;
    panelWidth = bottom.tileWidth;

    for (int i = 0; i < kShapes; ++i) {
        Sprite* lamp = sprite("LampuChipSet.png");
        lamp->setPosition(368 + rx + 72 * i, 262);
        lamp->setOpacity(0);
        addChild(lamp, 0);
        lamps.push_back(lamp);
    }
    // The lamp going out trails the lamp coming on by one place: the first tick fades out lamp 4
    // and fades in lamp 0, the next fades out 0 and fades in 1.
    lampOutIndex = kShapes - 1;
    lampInIndex = 0;
    // The call stands before the delay, so the first lamp lights without waiting 0.8 s.
    runAction(RepeatForever::create(
        Sequence::create(CallFunc::create([this] { lampTick(); }), DelayTime::create(0.8f))));

    addStepButtons("ButtonMenu.png", "ButtonBack.png", CustomVar::offsetY);

    // This picture only fills the proxy until pickUp hands over the image of the lifted chip.
    addDragProxy("PosisiChip1.png", 0.4f);
    dragProxy->setName("dragProxy");

    addHintFinger("JariPenunjuk.png");
    return true;
}

void TKB0700_SceneStep5Chip::lampTick() {
    lamps[static_cast<size_t>(lampOutIndex)]->runAction(FadeOut::create(0.4f));
    lamps[static_cast<size_t>(lampInIndex)]->runAction(FadeIn::create(0.4f));
    lampOutIndex = (lampOutIndex + 1) % kShapes;
    lampInIndex = (lampInIndex + 1) % kShapes;
}

// Adds one chip and books the next call a second later, so a single call from onEnter keeps the
// supply going. A second call from elsewhere would start a parallel chain.
void TKB0700_SceneStep5Chip::generateChip() {
    if (chipPlaced)
        return;
    const int n = randomShape();
    Sprite* chip = sprite("Chip" + std::to_string(n) + ".png");
    chip->setTag(n);
    chip->setScale(0.4f);
    chip->setName(kChip);
    GlobalVar::addChildFromParent(chip, belt, 0.0f, 0.0f);
    chip->setPositionX(chip->getPositionX() + panelWidth / 2); // enters at the window's right edge
    belt->addRider(chip, panelWidth);                           // crosses in 6 s, then leaves
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { generateChip(); })));
}

void TKB0700_SceneStep5Chip::onEnter() {
    generateChip();
    chipSocket->setScale(1.25f);
    conveyorSoundId = ZeltoAudio::playEffect("sfx/conveyor", 1.0f, true, false);
    ZeltoScene::onEnter();
}

// frozen keeps dragLocked true while the socket shrinks from the 1.25 set in onEnter; afterOpening
// releases it.
void TKB0700_SceneStep5Chip::playOpening() {
    frozen = true;
    ZeltoAudio::playNaration("sfx/quest_bermain5");
    chipSocket->runAction(Sequence::create(EaseBackInOut::create(ScaleTo::create(0.4f, 1.0f)),
                                           CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_SceneStep5Chip::afterOpening() {
    frozen = false;
    showHint(beltFrame->getPosition(), chipSocket->getPosition());
}

std::vector<Sprite*> TKB0700_SceneStep5Chip::beltChips() const { return childrenNamed(belt, kChip); }

Sprite* TKB0700_SceneStep5Chip::pieceAt(const Vec2& world) { return pieceUnder(beltChips(), world); }

// The shape is read and given to the proxy before the chip leaves the belt, and the chip is not
// touched after its removal.
void TKB0700_SceneStep5Chip::pickUp(Sprite* chip, const Vec2& at) {
    const int n = chip->getTag();
    liftProxy("Chip" + std::to_string(n) + ".png", at, "dragProxy", n, true);
    chip->setVisible(false);
    chip->removeFromParent();
}

// Any overlap of the two boxes is enough, but the tags must agree too: a proxy tagged 2 over a
// socket tagged 3 gives null.
Node* TKB0700_SceneStep5Chip::dropTarget() {
    const bool right = chipSocket->getBoundingBox().intersectsRect(dragProxy->getBoundingBox()) &&
                       chipSocket->getTag() == dragProxy->getTag();
    return right ? chipSocket : nullptr;
}

void TKB0700_SceneStep5Chip::acceptDrop(Node*) {
    glideProxy(chipSocket->getPosition(), 0.4f, true, [this] { placed(); });
}

// The chip falls away and is lost; new chips keep coming.
void TKB0700_SceneStep5Chip::rejectDrop() { dropFallAway(0.4f); }

void TKB0700_SceneStep5Chip::placed() {
    // The chip settles on the proxy, whose actions the closing clean-up leaves running: a scene
    // already leaving does not celebrate.
    if (isClosing())
        return;
    // Set only now and not in acceptDrop, so chips still arrive while the proxy glides to the
    // socket.
    chipPlaced = true;
    ZeltoAudio::playEffect("sfx/tempel_komponen");
    celebrate([this] { Finish(); });
}

void TKB0700_SceneStep5Chip::Finish() {
    // Dragging stays locked even so, because dragLocked also looks at chipPlaced.
    frozen = false;
    // The belt stands still from here: its sound ends with it (closing the praise dialog has
    // already stopped every effect).
    ZeltoAudio::stop(conveyorSoundId);
    belt->stop();
    for (Sprite* chip : beltChips())
        chip->setVisible(false);
    revealNextButton();
    // Frame and belt move by the same distance and stay aligned: a frame 100 high sends both down
    // by 130.
    const float H = beltFrame->getBoundingBox().size.height;
    beltFrame->runAction(MoveBy::create(0.4f, Vec2(0, -30 - H)));
    belt->runAction(MoveBy::create(0.4f, Vec2(0, -30 - H)));
}

void TKB0700_SceneStep5Chip::playClosing() {
    // Covers leaving before Finish has run, when the conveyor is still sounding.
    ZeltoAudio::stop(conveyorSoundId);
    ZeltoScene::playClosing();
}

void TKB0700_SceneStep5Chip::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("targetNumber", targetNumber);
    out.add("chipPlaced", chipPlaced);
    out.add("panelWidth", panelWidth);
    out.add("proxyTag", dragProxy->getTag());
    out.add("beltChildren", static_cast<int>(belt->getChildrenCount()));
    const Rect s = chipSocket->getWorldBoundingBox();
    out.add("socket.x", s.midX());
    out.add("socket.y", s.midY());
    int i = 0;
    for (const Sprite* chip : beltChips()) {
        if (!chip->isVisible())
            continue;
        const Rect b = chip->getWorldBoundingBox();
        // The number grows only for visible chips, so the keys have no gaps and its last value
        // serves as chipCount.
        const std::string k = "chip." + std::to_string(i++);
        out.add(k + ".tag", chip->getTag());
        out.add(k + ".x", b.midX());
        out.add(k + ".y", b.midY());
    }
    out.add("chipCount", i);
}
