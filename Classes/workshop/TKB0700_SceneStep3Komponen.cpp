/*
 * Lets the player drag components from a belt onto their places on a circuit board. init draws a
 * board, lays out an outline and a hidden picture for each component, and shuffles the same names
 * into the belt's row. Names pair pieces with places, and a joined pair is renamed to kDone.
 * pickUp hands a piece to the drag proxy; then acceptDrop reveals the picture on the board and
 * closes the gap in the row, or rejectDrop sends the piece back. When placedCount reaches the
 * number of pieces, complete celebrates and Finish reveals the next button.
 */
#include "Classes/workshop/TKB0700_SceneStep3Komponen.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/workshop/CircuitBoardParts.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// Given to both a piece and its place once they are joined. No component in boardTable has this
// name, so the name tests in pickable and pieceAt rule a placed piece out.
const char* const kDone = "DONE_TEMPEL";
constexpr float kBeltScale = 0.8f;

// The step's layout (design coordinates; rx is added to x).
namespace layout {
constexpr float kMiddleX = 512; // the belt (the board: circuitboard::addBoard)
constexpr float kFirstPieceWait = 130;          // the row's start, into the second strip
constexpr float kPieceGap = 50;                 // between the pieces on the belt
// Equals the 4.0 s playOpening waits before afterOpening, which takes the hint's start from the
// first piece's position; change both together.
constexpr float kBeltEntry = 4.0f;              // seconds the row takes to come in
} // namespace layout

} // namespace

std::vector<TKB0700_SceneStep3Komponen::stDataKomponen> TKB0700_SceneStep3Komponen::boardTable() {
    // Each entry holds a board picture and its components with their centres, without rx. A
    // component may occur twice, as Component2 does on the second board; its name then matches
    // both places.
    return {
        {"PanelPCBDepan1.png", {{"Component1", {300, 475}}, {"Component5", {692, 425}}, {"Component6", {623, 243}}, {"Component7", {804, 404}}, {"Component9", {744, 599}}, {"Component10", {328, 295}}, {"Component12", {407, 598}}}},
        {"PanelPCBDepan2.png", {{"Component5", {221, 542}}, {"Component3", {312, 524}}, {"Component2", {279, 325}}, {"Component8", {466, 616}}, {"Component12", {542, 273}}, {"Component6", {688, 617}}, {"Component2", {763, 519}}, {"Component9", {746, 310}}}},
        {"PanelPCBDepan3.png", {{"Component6", {331, 621}}, {"Component2", {290, 473}}, {"Component8", {362, 253}}, {"Component6", {482, 566}}, {"Component9", {606, 278}}, {"Component3", {682, 624}}, {"Component2", {717, 475}}, {"Component10", {753, 290}}}},
        {"PanelPCBDepan4.png", {{"Component4", {295, 565}}, {"Component7", {318, 365}}, {"Component9", {293, 256}}, {"Component1", {613, 591}}, {"Component10", {757, 501}}, {"Component5", {755, 330}}, {"Component6", {565, 256}}}},
        {"PanelPCBDepan5.png", {{"Component12", {330, 578}}, {"Component5", {298, 413}}, {"Component9", {354, 228}}, {"Component4", {589, 613}}, {"Component4", {754, 545}}, {"Component5", {810, 376}}, {"Component1", {593, 265}}}},
    };
}

Scene* TKB0700_SceneStep3Komponen::scene() {
    return sceneWith<TKB0700_SceneStep3Komponen>();
}

TKB0700_SceneStep3Komponen* TKB0700_SceneStep3Komponen::create() {
    return createWithPrefix<TKB0700_SceneStep3Komponen>("TKB0700_SceneStep3Komponen/");
}

int TKB0700_SceneStep3Komponen::chooseBoard(std::mt19937& rng) {
    // One index for each entry of boardTable; a board added there is not chosen until its index is
    // listed here.
    std::vector<int> candidates = {0, 1, 2, 3, 4};
    shuffleForward(candidates, rng);
    return candidates.front();
}

bool TKB0700_SceneStep3Komponen::init() {
    if (!initStep(SceneId::Step3Komponen))
        return false;
    ZeltoAds::showBanner();
    placedCount = 0;
    activeTouchId = -1;
    dragging = false;

    // The board is drawn before the row is shuffled, both from one generator, so swapping the two
    // changes what a given seed produces.
    board_ = chooseBoard(stepRng());
    panels = boardTable();
    // Refers into the member panels, so panels must not be refilled while the build calls below
    // use it.
    const stDataKomponen& data = panels[static_cast<size_t>(board_)];

    background = sprite("BGMenggambarCircuit.png");
    buildBoard(data);
    std::vector<std::string> names = buildPlaces(data);
    // The same generator shuffles the belt's row.
    shuffleForward(names, stepRng());
    buildBelt(names);

    // The picture is only a starting value; pickUp passes the lifted piece's own picture to the
    // proxy.
    addDragProxy("Component1.png", 0);

    addStepButtons(assetPrefix + "ButtonMenu.png", assetPrefix + "ButtonBack.png", CustomVar::offsetY);
    addHintFinger("JariPenunjuk.png");
    return true;
}

// The background, the board with its two handles and its blinking caption.
void TKB0700_SceneStep3Komponen::buildBoard(const stDataKomponen& data) {
    pcbBoard = circuitboard::addBoard(this, rx, background, sprite(data.image), sprite("GagangPCBKiri.png"),
                                      sprite("GagangPCBKiri.png"));

    const bool english = GlobalVar::getLanguage() != LANG_IN;
    if (Label* caption = ZeltoRes::createLabelTTF(english ? "Plug All Component" : "Pasang Komponen",
                                                  "fonts/Simply Rounded Bold.ttf", 20, Size(112, 106),
                                                  static_cast<int>(TextHAlignment::CENTER),
                                                  static_cast<int>(TextVAlignment::CENTER))) {
        caption->setOverflow(Label::Overflow::SHRINK);
        caption->setTextColor(Color4B(255, 235, 0, 255));
        caption->setName("boardCaption");
        GlobalVar::addChildFromParent(caption, pcbBoard, 0.0f, 10.0f);
        // Three rounds of one second hidden and one second shown. Each round ends with the caption
        // shown, so it stays visible after the 6 s.
        caption->runAction(Repeat::create(
            Sequence::create({Hide::create(), DelayTime::create(1.0f), Show::create(), DelayTime::create(1.0f)}), 3));
    }
}

// Each component's place on the board: its blinking outline and its picture (shown when it is
// plugged in). Returns the components' names in board order.
std::vector<std::string> TKB0700_SceneStep3Komponen::buildPlaces(const stDataKomponen& data) {
    std::vector<std::string> names;
    for (const stKomponen& c : data.components) {
        Sprite* outline = sprite(c.name + "Plug.png");
        outline->setPosition(c.position + Vec2(rx, 0));
        outline->setName(c.name);
        // Transparent instead of invisible, because the blink in pickUp works by fading the
        // opacity.
        outline->setOpacity(0);
        addChild(outline, 0);
        plugOutlines.push_back(outline);
        Sprite* image = sprite(c.name + ".png");
        image->setPosition(c.position + Vec2(rx, 0));
        image->setName(c.name);
        // Hidden, yet already at its final position, which the hint and the proxy's glide use as
        // their goal.
        image->setVisible(false);
        addChild(image, 0);
        componentImages.push_back(image);
        names.push_back(c.name);
    }
    return names;
}

// The belt window at the bottom with its two strips, and the row of pieces waiting past the
// window's right edge; strips and row come in together.
void TKB0700_SceneStep3Komponen::buildBelt(const std::vector<std::string>& names) {
    beltFrame = sprite("PanelRakitFG.png");
    beltFrame->setName("beltFrame");
    // A y of half its height rests the frame's lower edge on the bottom of the screen.
    beltFrame->setPosition(layout::kMiddleX + rx, beltFrame->getBoundingBox().size.height / 2);
    addChild(beltFrame, 99);
    belt = ClippingNode::create(sprite("PanelRakit.png"));
    belt->setName("belt");
    // With threshold 0 the window follows the shape of the stencil picture, leaving out its fully
    // transparent pixels, instead of being a plain rectangle.
    belt->setAlphaThreshold(0);
    belt->setPosition(beltFrame->getPosition());
    addChild(belt);
    Sprite* first = sprite("PanelRakit.png");
    const float stripW = first->getBoundingBox().size.width;
    belt->addChild(first);
    Sprite* second = sprite("PanelRakit.png");
    // Starts one width to the right; when the belt's children have moved left by stripW, this
    // strip fills the window and the first one has left it.
    second->setPosition(stripW, 0);
    belt->addChild(second);
    beltStrips = {first, second};

    float x = 0, previousHalf = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        Sprite* piece = sprite(names[k] + ".png");
        piece->setName(names[k]);
        piece->setScale(kBeltScale);
        piece->setTag(static_cast<int>(k));
        const float half = piece->getBoundingBox().size.width / 2;
        // Centres are spaced so that 50 stays free between neighbouring edges, whatever the
        // widths. With a strip 800 wide and half widths of 40 and 30, the first piece starts at
        // 400 + 130 + 40 = 570 and the second at 570 + 40 + 50 + 30 = 690; after the entry they
        // lie at -230 and -110.
        x = k == 0 ? stripW / 2 + layout::kFirstPieceWait + half : x + previousHalf + layout::kPieceGap + half;
        previousHalf = half;
        piece->setPosition(x, 0);
        belt->addChild(piece);
        conveyorPieces.push_back(piece);
    }
    for (Node* n : belt->getChildren())
        n->runAction(EaseSineOut::create(MoveBy::create(layout::kBeltEntry, Vec2(-stripW, 0))));
    ZeltoAudio::playEffect("sfx/conveyor");
}

void TKB0700_SceneStep3Komponen::onEnter() {
    const float half = pcbBoard->getBoundingBox().size.height / 2;
    pcbBoard->setPositionY(pcbBoard->getPositionY() + half);
    // The component pictures are not lifted with the outlines: they are invisible, and
    // afterOpening reads their final positions.
    for (Sprite* outline : plugOutlines)
        outline->setPositionY(outline->getPositionY() + half);
    ZeltoScene::onEnter();
}

void TKB0700_SceneStep3Komponen::playOpening() {
    frozen = true;
    const Vec2 down(0, -pcbBoard->getBoundingBox().size.height / 2);
    pcbBoard->runAction(EaseBackOut::create(MoveBy::create(1.0f, down)));
    for (Sprite* outline : plugOutlines)
        outline->runAction(EaseBackOut::create(MoveBy::create(1.0f, down)));
    ZeltoAudio::playEffect("sfx/katrol");
    ZeltoAudio::playEffect("sfx/denyit_putar");
    // The board lands after 1.0 s, but the row needs the full 4.0 s, so the longer movement sets
    // the wait.
    runAction(Sequence::create(DelayTime::create(4.0f), CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_SceneStep3Komponen::afterOpening() {
    frozen = false;
    ZeltoAudio::playNaration("sfx/quest_bermain3");
    if (conveyorPieces.empty())
        return;
    Sprite* first = conveyorPieces.front();
    // The piece's position is in the belt's coordinates and the hint needs the scene's, hence the
    // way through world space.
    const Vec2 start = convertToNodeSpace(belt->convertToWorldSpace(first->getPosition()));
    Vec2 target;
    for (Sprite* image : componentImages)
        if (image->getName() == first->getName()) {
            target = image->getPosition();
            break;
        }
    showHint(start, target);
}

bool TKB0700_SceneStep3Komponen::inWindow(const Vec2& p) const {
    // The point must be in the belt's own coordinates, the space in which the stencil's box is
    // given.
    const Node* stencil = belt->getStencil();
    return stencil && stencil->getBoundingBox().containsPoint(p);
}

// Judges the window by the piece's centre, whereas pieceAt judges it by the touched point. A piece
// with its centre just past the edge is therefore reported as not ready, although its visible part
// can be pressed.
bool TKB0700_SceneStep3Komponen::pickable(const Sprite* piece) const {
    return piece->getScale() != 0 && piece->getNumberOfRunningActions() == 0 && piece->getName() != kDone &&
           inWindow(piece->getPosition());
}

Sprite* TKB0700_SceneStep3Komponen::pieceAt(const Vec2& world) {
    // Only what shows in the window can be picked up: pieces waiting past its edge are hidden.
    if (!inWindow(belt->convertToNodeSpace(world)))
        return nullptr;
    // Scale 0 marks a piece that pickUp has taken off the belt, and a running action one that is
    // still sliding; neither may be lifted.
    return pieceUnder(conveyorPieces, world, [](const Sprite* p) {
        return p->getScale() != 0 && p->getNumberOfRunningActions() == 0 && p->getName() != kDone;
    });
}

void TKB0700_SceneStep3Komponen::pickUp(Sprite* piece, const Vec2&) {
    liftProxy(piece->getName() + ".png", convertToNodeSpace(belt->convertToWorldSpace(piece->getPosition())),
              piece->getName(), piece->getTag(), false);
    draggedPiece = piece;
    // Hides the piece but keeps it in conveyorPieces, so the tags remain valid as indices and
    // rejectDrop can bring it back.
    piece->setScale(0);
    for (Sprite* outline : plugOutlines)
        if (outline->getName() == piece->getName())
            outline->runAction(RepeatForever::create(Sequence::create(FadeIn::create(0.4f), FadeOut::create(0.4f))));
}

Node* TKB0700_SceneStep3Komponen::dropTarget() { return draggedPiece ? targetUnderProxy(componentImages) : nullptr; }

void TKB0700_SceneStep3Komponen::stopOutlineBlink() {
    for (Sprite* outline : plugOutlines) {
        // A stopped fade keeps whatever opacity it had reached, so the outline has to be set back
        // to 0 explicitly.
        outline->stopAllActions();
        outline->setOpacity(0);
    }
}

void TKB0700_SceneStep3Komponen::acceptDrop(Node* target) {
    stopOutlineBlink();
    auto* image = static_cast<Sprite*>(target);
    ++placedCount;
    image->setName(kDone);
    draggedPiece->setName(kDone);

    // Set before the glide starts and cleared by its callback, so dropSettled cannot unfreeze the
    // scene while the proxy is under way.
    proxyBusy_ = true;
    glideProxy(image->getPosition(), 0.3f, true, [this, image] {
        ZeltoAudio::playEffect("sfx/tempel_komponen");
        image->setVisible(true);
        dragProxy->setVisible(false);
        dragProxy->setScale(0);
        dragProxy->setPositionY(-100);
        proxyBusy_ = false;
        dropSettled();
    });

    // The pieces behind close the gap; the completion test waits 0.3 s per piece that moved.
    const float gap = kBeltScale * draggedPiece->getContentSize().width + 50;
    // The shift is the piece's width on the belt plus 50, the same value as kPieceGap: a picture
    // 100 wide gives 0.8 * 100 + 50 = 130. The width comes from the content size because pickUp
    // set the scale to 0, which leaves the bounding box without a width.
    int moved = 0;
    // The tag is the piece's index in the row. Placed pieces further back are moved and counted as
    // well: dropping index 2 of 7 moves indices 3 to 6, so the wait is 4 * 0.3 = 1.2 s.
    for (size_t j = static_cast<size_t>(draggedPiece->getTag()) + 1; j < conveyorPieces.size(); ++j, ++moved)
        conveyorPieces[j]->runAction(MoveBy::create(0.3f, Vec2(-gap, 0)));
    shiftBusy_ = true;
    runAction(Sequence::create(DelayTime::create(0.3f * static_cast<float>(moved)), CallFunc::create([this] {
                                   shiftBusy_ = false;
                                   if (placedCount == static_cast<int>(conveyorPieces.size()))
                                       complete();
                                   dropSettled();
                               })));
}

// Called at the end of the glide and at the end of the row's wait; whichever comes first finds the
// other flag set and changes nothing. With four moved pieces the glide ends at 0.3 s and the wait
// unfreezes the scene at 1.2 s.
void TKB0700_SceneStep3Komponen::dropSettled() {
    if (!proxyBusy_ && !shiftBusy_)
        frozen = false;
}

void TKB0700_SceneStep3Komponen::rejectDrop() {
    stopOutlineBlink();
    // The belt scale is passed along because pickUp left the piece at scale 0.
    returnPiece(draggedPiece, kBeltScale);
}

void TKB0700_SceneStep3Komponen::complete() {
    completed_ = true;
    celebrate([this] { Finish(); });
    // Takes the frame's centre from half its height down to -100; a frame 200 high then has its
    // top edge at the screen's bottom. The belt makes the same move, so window and frame stay
    // aligned.
    const Vec2 down(0, -(100 + beltFrame->getBoundingBox().size.height / 2));
    beltFrame->runAction(EaseSineInOut::create(MoveBy::create(0.4f, down)));
    belt->runAction(EaseSineInOut::create(MoveBy::create(0.4f, down)));
}

void TKB0700_SceneStep3Komponen::Finish() {
    revealNextButton();
    // Comes on top of the move in complete: a frame 200 high goes down another 230.
    const Vec2 down(0, -(30 + beltFrame->getBoundingBox().size.height));
    beltFrame->runAction(MoveBy::create(0.4f, down));
    belt->runAction(MoveBy::create(0.4f, down));
}

void TKB0700_SceneStep3Komponen::onKeyReleased(KeyCode code, Event* event) {
    WorkshopStep::onKeyReleased(code, event);
    // A layout aid for developers with a hardware keyboard; left alone while a dialog is open.
    if (code != KeyCode::KEY_ENTER || ZeltoGUI::CURR_DIALOG != DLG_NONE)
        return;
    // The logged x includes rx, unlike the values in boardTable, and a filled place logs the name
    // DONE_TEMPEL.
    for (const Sprite* image : componentImages)
        eng::log("ZELTOLOG | Name: %s, X: %f, Y: %f", image->getName().c_str(), image->getPositionX(),
                 image->getPositionY());
}

void TKB0700_SceneStep3Komponen::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("board", board_);
    out.add("placedCount", placedCount);
    out.add("pieceCount", static_cast<int>(conveyorPieces.size()));
    out.add("completed", completed_);
    for (size_t k = 0; k < conveyorPieces.size(); ++k) {
        const Sprite* p = conveyorPieces[k];
        // Pieces are children of the belt and need its conversion; the places below are children
        // of the scene and use the scene's own.
        const Vec2 w = belt->convertToWorldSpace(p->getPosition());
        const std::string key = "piece." + std::to_string(k);
        out.add(key + ".name", p->getName());
        out.add(key + ".x", w.x);
        out.add(key + ".y", w.y);
        out.add(key + ".ready", pickable(p));
    }
    for (size_t i = 0; i < componentImages.size(); ++i) {
        const Sprite* s = componentImages[i];
        const Vec2 w = convertToWorldSpace(s->getPosition());
        const std::string key = "slot." + std::to_string(i);
        out.add(key + ".name", s->getName());
        out.add(key + ".x", w.x);
        out.add(key + ".y", w.y);
    }
    out.add("proxy.name", dragProxy->getName());
}
