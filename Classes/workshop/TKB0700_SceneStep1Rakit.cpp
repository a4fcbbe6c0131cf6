/*
 * Runs the step in which the player rebuilds the chosen robot by dragging parts from a conveyor
 * onto their outlines. The chosen index picks a table entry, whose parts are laid out as outlines
 * with hidden pictures in table order, then shuffled and stacked on the belt. Names tie a belt
 * piece to the places it fits, while tags are list indexes: belt order for pieces and the drag
 * proxy, table order for outlines and pictures. dropTarget() judges a drop, acceptDrop() or
 * rejectDrop() carries out the result, and the last placed part starts complete(), which passes
 * Finish() to celebrate() as a callback.
 */
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"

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
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace eng;

namespace {

// Both strings must equal the part names used in robotTable(), because pickUp(), doneName() and
// dropTarget() tell eyes and eyelids from body parts by comparing them.
const char* const kEye = "MATA";
const char* const kEyelid = "KELOPAK_MATA";

// The step's layout (design coordinates; rx is added to x).
namespace layout {
constexpr float kMiddleX = 512, kMiddleY = 384; // the background, the robot
constexpr float kNarrowRobotShift = -65;        // the robot on a screen up to 1024 wide
constexpr float kFirstPieceBelowTop = 170;      // the conveyor's first piece below its top
constexpr float kPieceGap = 20;                 // between the pieces down the conveyor
// fillConveyor() starts a piece at the first value, takes off the second per try and stops once
// the piece is no wider than the third.
constexpr float kPieceScale = 0.6f, kPieceShrinkStep = 0.05f, kPieceWidest = 160;
constexpr float kPartGrownScale = 1.2f;           // a part image before it is placed
constexpr float kCaptionX = 512, kCaptionY = 100; // the caption's place once it has risen
} // namespace layout

// Gives the name a part picture takes once its piece is accepted. No belt piece carries such a
// name, so a filled place no longer shares a name with a waiting piece. dropTarget() searches for
// "DONE_MATA" by its literal text, so the eye's result has to change in both places together.
std::string doneName(const std::string& partName) {
    if (partName == kEye)
        return "DONE_MATA";
    if (partName == kEyelid)
        return "DONE_KELOPAK_MATA";
    return "DONE_BODY";
}

} // namespace

// The index into this list is the value of CustomVar::ID_ROBOT, so 0 is robot A and 11 is robot L.
// An entry holds the letter, the circuit's position and the parts, each with a name, a picture
// file and a position before rx and the robot shift are added. An empty name marks a body part,
// which is then known by its file name. Parts that share a file or a name are interchangeable: the
// four "RobotK8.png" entries of robot K give four outlines with one name. Each file also needs an
// outline picture whose name starts with "Rakit".
std::vector<TKB0700_SceneStep1Rakit::stDataRobot> TKB0700_SceneStep1Rakit::robotTable() {
    return {
        {"A",
         {512, 394},
         {{"", "RobotA1.png", {512, 692}},
          {"", "RobotA2.png", {512, 570}},
          {"", "RobotA3.png", {421, 148}},
          {"", "RobotA4.png", {601, 148}},
          {"", "RobotA5.png", {317, 374}},
          {"", "RobotA6.png", {706, 373}},
          {"", "RobotA7.png", {513, 372}},
          {"MATA", "RobotAMata1.png", {460, 588}},
          {"MATA", "RobotAMata1.png", {563, 588}},
          {"KELOPAK_MATA", "RobotAMata2.png", {460, 588}},
          {"KELOPAK_MATA", "RobotAMata2.png", {563, 588}}}},
        {"B",
         {512, 412},
         {{"", "RobotB1.png", {512, 633}},
          {"", "RobotB2.png", {512, 363}},
          {"", "RobotB3.png", {283, 335}},
          {"", "RobotB4.png", {743, 335}},
          {"", "RobotB5.png", {513, 156}},
          {"", "RobotB6.png", {395, 151}},
          {"", "RobotB6.png", {629, 151}},
          {"MATA", "RobotBMata1.png", {512, 509}},
          {"KELOPAK_MATA", "RobotBMata2.png", {512, 509}}}},
        {"C",
         {512, 376},
         {{"", "RobotC1.png", {512, 645}},
          {"", "RobotC2.png", {512, 547}},
          {"", "RobotC3.png", {677, 541}},
          {"", "RobotC4.png", {345, 541}},
          {"", "RobotC5.png", {512, 368}},
          {"", "RobotC6.png", {512, 169}},
          {"MATA", "RobotCMata1.png", {473, 548}},
          {"MATA", "RobotCMata1.png", {550, 548}},
          {"KELOPAK_MATA", "RobotCMata2.png", {473, 548}},
          {"KELOPAK_MATA", "RobotCMata2.png", {550, 548}}}},
        {"D",
         {512, 360},
         {{"", "RobotD1.png", {585, 667}},
          {"", "RobotD2.png", {437, 667}},
          {"", "RobotD3.png", {511, 501}},
          {"", "RobotD4.png", {513, 299}},
          {"", "RobotD5.png", {715, 361}},
          {"", "RobotD6.png", {308, 361}},
          {"", "RobotD7.png", {685, 117}},
          {"", "RobotD8.png", {340, 117}},
          {"MATA", "RobotDMata1.png", {464, 500}},
          {"MATA", "RobotDMata1.png", {560, 500}},
          {"KELOPAK_MATA", "RobotDMata2.png", {464, 500}},
          {"KELOPAK_MATA", "RobotDMata2.png", {560, 500}}}},
        {"E",
         {461, 625},
         {{"", "RobotE1.png", {508, 685}},
          {"", "RobotE2.png", {508, 404}},
          {"", "RobotE3.png", {743, 461}},
          {"", "RobotE4.png", {281, 461}},
          {"", "RobotE5.png", {509, 152}},
          {"", "RobotE6.png", {652, 73}},
          {"", "RobotE7.png", {367, 73}},
          {"MATA", "RobotEMata1.png", {471, 715}},
          {"MATA", "RobotEMata1.png", {549, 715}},
          {"KELOPAK_MATA", "RobotEMata2.png", {471, 715}},
          {"KELOPAK_MATA", "RobotEMata2.png", {549, 715}}}},
        {"F",
         {512, 397},
         {{"", "RobotF1.png", {512, 663}},
          {"", "RobotF2.png", {512, 523}},
          {"", "RobotF3.png", {633, 521}},
          {"", "RobotF4.png", {391, 521}},
          {"", "RobotF5.png", {513, 392}},
          {"", "RobotF6.png", {631, 331}},
          {"", "RobotF7.png", {396, 331}},
          {"", "RobotF8.png", {513, 260}},
          {"", "RobotF9.png", {551, 121}},
          {"", "RobotF10.png", {477, 123}},
          {"MATA", "RobotFMata1.png", {481, 503}},
          {"MATA", "RobotFMata1.png", {543, 503}},
          {"KELOPAK_MATA", "RobotFMata2.png", {481, 503}},
          {"KELOPAK_MATA", "RobotFMata2.png", {543, 503}}}},
        {"G",
         {512, 384},
         {{"", "RobotG1.png", {512, 559}},
          {"", "RobotG2.png", {512, 551}},
          {"", "RobotG3.png", {651, 557}},
          {"", "RobotG4.png", {372, 559}},
          {"", "RobotG5.png", {511, 289}},
          {"", "RobotG6.png", {692, 235}},
          {"", "RobotG7.png", {332, 236}}}},
        {"H",
         {512, 449},
         {{"", "RobotH1.png", {512, 627}},
          {"", "RobotH2.png", {512, 631}},
          {"", "RobotH3.png", {512, 427}},
          {"", "RobotH4.png", {756, 353}},
          {"", "RobotH5.png", {267, 353}},
          {"", "RobotH6.png", {631, 192}},
          {"", "RobotH7.png", {389, 192}}}},
        {"I",
         {512, 384},
         {{"", "RobotI1.png", {512, 616}},
          {"", "RobotI2.png", {512, 359}},
          {"", "RobotI3.png", {769, 385}},
          {"", "RobotI4.png", {254, 387}},
          {"", "RobotI5.png", {347, 207}},
          {"", "RobotI6.png", {512, 127}},
          {"", "RobotI7.png", {673, 207}}}},
        {"J",
         {512, 320},
         {{"", "RobotJ1.png", {512, 627}},
          {"", "RobotJ2.png", {512, 597}},
          {"", "RobotJ3.png", {512, 343}},
          {"", "RobotJ4.png", {741, 189}},
          {"", "RobotJ5.png", {283, 191}},
          {"", "RobotJ6.png", {587, 95}},
          {"", "RobotJ7.png", {437, 95}}}},
        {"K",
         {512, 377},
         {{"", "RobotK1.png", {512, 596}},
          {"", "RobotK2.png", {512, 579}},
          {"", "RobotK3.png", {512, 345}},
          {"", "RobotK4.png", {745, 364}},
          {"", "RobotK6.png", {279, 364}},
          {"", "RobotK7.png", {512, 140}},
          {"", "RobotK8.png", {404, 137}},
          {"", "RobotK8.png", {477, 137}},
          {"", "RobotK8.png", {551, 137}},
          {"", "RobotK8.png", {624, 137}}}},
        {"L",
         {512, 384},
         {{"", "RobotL1.png", {512, 673}},
          {"", "RobotL2.png", {512, 556}},
          {"", "RobotL3.png", {308, 527}},
          {"", "RobotL3.png", {721, 525}},
          {"", "RobotL4.png", {511, 339}},
          {"", "RobotL5.png", {587, 112}},
          {"", "RobotL5.png", {437, 112}},
          {"", "RobotL6.png", {341, 112}},
          {"", "RobotL6.png", {680, 112}}}},
    };
}

Scene* TKB0700_SceneStep1Rakit::scene() {
    return sceneWith<TKB0700_SceneStep1Rakit>();
}

TKB0700_SceneStep1Rakit* TKB0700_SceneStep1Rakit::create() {
    return createWithPrefix<TKB0700_SceneStep1Rakit>("TKB0700_SceneStep1Rakit/");
}

void TKB0700_SceneStep1Rakit::shufflePart(std::vector<stPartRobot>& list, std::mt19937& rng) {
    shuffleForward(list, rng);
}

// Must run before buildRobot() and fillConveyor(), which both read the parts list filled here.
void TKB0700_SceneStep1Rakit::initRobot() {
    robots = robotTable();
    int id = CustomVar::ID_ROBOT;
    if (id < 0 || id >= static_cast<int>(robots.size())) {
        // Only the menu sets the choice; anything else would index past the table.
        eng::log("ZELTOLOG | robot index %d out of range, building robot 0", id);
        id = 0;
    }
    const stDataRobot& robot = robots[static_cast<size_t>(id)];
    robotLetter = robot.letter;
    circuitPosition = robot.position;
    // This is a copy, so the later shuffle reorders only the member list and leaves the entry in
    // robots in table order.
    parts = robot.parts;
}

bool TKB0700_SceneStep1Rakit::init() {
    if (!initStep(SceneId::Step1Rakit))
        return false;
    ZeltoAds::showInterstitial();
    ZeltoAudio::playGameTheme();

    initRobot();
    placedCount = 0;
    finished = false;

    background = sprite("BGSceneMenyusunBodyRobots.png");
    background->setPosition(layout::kMiddleX + rx, layout::kMiddleY);
    addChild(background);
    buildConveyor();
    // The next three calls depend on their order. buildRobot() reads the parts in table order and
    // fixes the tags of outlines and pictures; the shuffle then reorders the list, and
    // fillConveyor() reads it again for the belt. Shuffling first would make the belt show the
    // parts in the same order as the outlines.
    buildRobot();
    shufflePart(parts, stepRng());
    fillConveyor();

    addCaption("PanelText1.png", Vec2(layout::kCaptionX + rx, layout::kCaptionY),
               "Oh Tidak...! Sirkuit Robot menghilang!! Dapatkah kamu membantu membuat sebuah Sirkuit",
               "Oh No...! The Circuit is Missing!! Can you help to make a Circuit");
    // It starts below the bottom edge and rises when the step is done. A plate lower than 200
    // would still show its top edge there, so it stays hidden until it rises.
    captionPanel->setPositionY(layout::kCaptionY - captionPanel->getBoundingBox().size.height);
    captionPanel->setVisible(false);

    // The picture named here is only a starting one, since pickUp() passes the held piece's own
    // file to liftProxy().
    addDragProxy("RobotA1.png", 0.4f);
    addStepButtons(assetPrefix + "ButtonMenu.png", assetPrefix + "ButtonBack.png");
    addHintFinger("JariPenunjuk.png");
    return true;
}

void TKB0700_SceneStep1Rakit::buildConveyor() {
    // The conveyor stands at the right edge, its frame along its left side.
    conveyorPanel = sprite("PanelRakit.png");
    const Size panelBox = conveyorPanel->getBoundingBox().size;
    // The visible right edge lies at 1024 + 2 * rx, because rx is the shift that keeps design x
    // 512 in the middle. With rx 0 and a panel 200 wide, the centre comes to 924 and the panel
    // ends exactly at 1024.
    conveyorPanel->setPosition(1024 + 2 * rx - panelBox.width / 2, layout::kMiddleY);
    conveyorPanel->setName("conveyorPanel");
    addChild(conveyorPanel);
    panelFrame = sprite("PanelRakitFrame.png");
    panelFrame->setPosition(conveyorPanel->getPositionX() - panelBox.width / 2,
                            conveyorPanel->getPositionY());
    addChild(panelFrame);
    GlobalVar::addChildFromParent(sprite("PanelRakit.png"), conveyorPanel, 0.0f, panelBox.height);
}

// The robot's skeleton (shown when it is done), its circuit, and each part as an outline with
// its picture over it (shown when placed), in table order.
void TKB0700_SceneStep1Rakit::buildRobot() {
    // A width of exactly 1024 counts as narrow. The skeleton, circuit, pictures and outlines all
    // take the same shift, so they stay aligned with each other: with rx 0 on such a screen, robot
    // A's first part moves from x 512 to 447.
    robotShift = GlobalVar::winSize.width <= 1024 ? layout::kNarrowRobotShift : 0.0f;
    const Vec2 shift(rx + robotShift, 0);

    robotSkeleton =
        ZeltoRes::createSkeletonByDataName(robotSkeletonName(CustomVar::ID_ROBOT), 1.0f, "samadenganjson");
    robotSkeleton->setName("robotSkeleton");
    robotSkeleton->setPosition(layout::kMiddleX + rx + robotShift, layout::kMiddleY);
    // The skeleton is in place from the start but fully transparent; complete() fades it in over
    // the assembled pictures.
    robotSkeleton->setOpacity(0);
    if (CustomVar::ID_ROBOT == 5)
        robotSkeleton->setScale(0.75f);
    addChild(robotSkeleton);

    circuitImage = sprite("CircuitRobot.png");
    circuitImage->setName("circuitImage");
    circuitImage->setPosition(circuitPosition + shift);
    circuitImage->setOpacity(0);
    addChild(circuitImage, 99);

    partCount = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const stPartRobot& part = parts[i];
        // Matching is done on this name, and fillConveyor() must build it by the same rule. Both
        // eyes of robot A are called "MATA", so either eye piece can fill either place.
        const std::string nodeName = part.name.empty() ? part.file : part.name;
        Sprite* image = sprite(part.file);
        image->setPosition(part.position + shift);
        image->setVisible(false);
        image->setScale(layout::kPartGrownScale);
        // Picture and outline get the same table index, and both lists are filled in step.
        // acceptDrop() relies on this to find the outline that belongs to a picture.
        image->setTag(static_cast<int>(i));
        image->setName(nodeName);
        // Eyes and eyelids go on layer 2, above the body pictures and outlines on layer 1, so a
        // body part placed later can't cover them.
        addChild(image, part.name.empty() ? 1 : 2);

        Sprite* outline = sprite("Rakit" + part.file);
        outline->setPosition(part.position + shift);
        outline->setTag(static_cast<int>(i));
        outline->setName(nodeName);
        addChild(outline, 1);

        partImages.push_back(image);
        outlines.push_back(outline);
        ++partCount;
    }
}

// The shuffled parts down the conveyor, each shrunk until it fits its width.
void TKB0700_SceneStep1Rakit::fillConveyor() {
    const Size panelBox = conveyorPanel->getBoundingBox().size;
    // The cursor marks the top edge of the next piece, and each piece moves it down by half its
    // height to reach the centre, then by the other half plus the gap. For heights of 100 and 60
    // and a first top edge at 600, the centres fall at 550 and 450.
    Vec2 cursor(conveyorPanel->getPositionX(),
                conveyorPanel->getPositionY() + panelBox.height / 2 - layout::kFirstPieceBelowTop);
    for (size_t j = 0; j < parts.size(); ++j) {
        const stPartRobot& part = parts[j];
        Sprite* piece = sprite(part.file);
        float scale = layout::kPieceScale;
        piece->setScale(scale);
        // A picture 300 wide measures 180 at scale 0.6 and 165 at 0.55, then fits with 150 at 0.5.
        // The second condition ends the loop for a very wide picture before the scale can reach
        // zero or turn negative.
        while (piece->getBoundingBox().size.width > layout::kPieceWidest &&
               scale > layout::kPieceShrinkStep) {
            scale -= layout::kPieceShrinkStep;
            piece->setScale(scale);
        }
        const float h = piece->getBoundingBox().size.height;
        cursor.y -= h / 2;
        piece->setPosition(cursor);
        cursor.y -= h / 2 + layout::kPieceGap;
        piece->setName(part.name.empty() ? part.file : part.name);
        // This tag is the piece's index in conveyorPieces, which draggedPiece() and acceptDrop()
        // use. It is unrelated to the table index on the outlines, so the two must not be mixed.
        piece->setTag(static_cast<int>(j));
        addChild(piece, 0);
        conveyorPieces.push_back(piece);
    }
}

void TKB0700_SceneStep1Rakit::onEnter() {
    // The belt starts half a panel low and slides up during the opening.
    const float h = conveyorPanel->getBoundingBox().size.height;
    // The drop of half a panel height has to equal the rise in playOpening(); otherwise the belt
    // and its pieces would not end at the places computed when they were built.
    conveyorPanel->setPositionY(conveyorPanel->getPositionY() - h / 2);
    for (Sprite* piece : conveyorPieces)
        piece->setPositionY(piece->getPositionY() - h / 2);
    ZeltoScene::onEnter();
}

void TKB0700_SceneStep1Rakit::playOpening() {
    frozen = true;
    ZeltoAudio::playEffect("sfx/conveyor");
    const float h = conveyorPanel->getBoundingBox().size.height;
    // Only the belt's sequence calls afterOpening(), so input stays frozen for the full four
    // seconds. The pieces are children of the scene and not of the belt, which is why each one
    // needs a matching move of its own.
    conveyorPanel->runAction(
        Sequence::create(MoveBy::create(4.0f, Vec2(0, h / 2)), CallFunc::create([this] { afterOpening(); })));
    for (Sprite* piece : conveyorPieces)
        piece->runAction(MoveBy::create(4.0f, Vec2(0, h / 2)));
}

void TKB0700_SceneStep1Rakit::afterOpening() {
    frozen = false;
    if (!conveyorPieces.empty()) {
        Sprite* first = conveyorPieces.front();
        Vec2 target;
        // Where several outlines share the name, the hint points at the first in table order. For
        // an eye piece of robot A that is the one at design position (460, 588), plus the shift. A
        // match exists because pieces and outlines come from the same parts.
        for (Sprite* outline : outlines)
            if (outline->getName() == first->getName()) {
                target = outline->getPosition();
                break;
            }
        showHint(first->getPosition(), target);
    }
    ZeltoAudio::playNaration("sfx/quest_bermain1a");
}

// Stopping the actions can catch an outline halfway to red, so its colour is set back to white as
// well.
void TKB0700_SceneStep1Rakit::stopOutlineBlink() {
    for (Sprite* outline : outlines) {
        outline->stopAllActions();
        outline->setColor(Color3B::white());
    }
}

Sprite* TKB0700_SceneStep1Rakit::pieceAt(const Vec2& world) {
    return pieceUnder(conveyorPieces, world);
}

void TKB0700_SceneStep1Rakit::pickUp(Sprite* piece, const Vec2& at) {
    // For a body part the name is already the picture file. Eyes and eyelids carry a shared name
    // instead, so the file is rebuilt from the robot's letter: an eye of robot A becomes
    // "RobotAMata1.png".
    std::string image = piece->getName();
    if (image == kEye)
        image = "Robot" + robotLetter + "Mata1.png";
    else if (image == kEyelid)
        image = "Robot" + robotLetter + "Mata2.png";
    piece->setVisible(false);
    // The proxy takes over the piece's name and belt index here. The loop below compares against
    // the proxy's name, so it must come after this call. With duplicate parts, each outline of
    // that name blinks.
    liftProxy(image, at, piece->getName(), piece->getTag(), false);
    for (Sprite* outline : outlines)
        if (outline->getName() == dragProxy->getName())
            outline->runAction(RepeatForever::create(Sequence::create(
                TintTo::create(0.4f, Color3B(255, 0, 0)), TintTo::create(0.4f, Color3B::white()))));
}

// Gives the belt piece the proxy stands for, or null when the proxy's tag is no valid index. The
// tag is -1 after a finished drop, so callers have to expect null.
Sprite* TKB0700_SceneStep1Rakit::draggedPiece() const {
    const int index = dragProxy->getTag();
    return index >= 0 && index < static_cast<int>(conveyorPieces.size())
               ? conveyorPieces[static_cast<size_t>(index)]
               : nullptr;
}

Node* TKB0700_SceneStep1Rakit::dropTarget() {
    if (!draggedPiece())
        return nullptr;
    Sprite* match = targetUnderProxy(partImages);
    // An eyelid goes only on a placed eye.
    if (match && dragProxy->getName() == kEyelid) {
        const Rect proxyBox = dragProxy->getBoundingBox();
        // The name alone is not enough, since acceptDrop() renames an eye at once but shows it
        // only after the glide. An eyelid therefore has to overlap an eye that is both renamed and
        // visible; without one the drop finds no target, even when the eyelid's own place was
        // matched.
        for (Sprite* image : partImages)
            if (image->getName() == "DONE_MATA" && image->isVisible() &&
                image->getBoundingBox().intersectsRect(proxyBox))
                return match;
        return nullptr;
    }
    return match;
}

// Expects a target returned by dropTarget(), which also ensures that a dragged piece exists. The
// count and the name change at once, while the picture appears only when the proxy has arrived.
void TKB0700_SceneStep1Rakit::acceptDrop(Node* target) {
    stopOutlineBlink();
    auto* image = static_cast<Sprite*>(target);
    Sprite* piece = draggedPiece();
    ++placedCount;
    image->setName(doneName(dragProxy->getName()));

    // The hidden piece still reports its size, so its height plus the 20 of layout::kPieceGap is
    // the space it leaves. A piece 100 high lets those below it rise by 120, while those above
    // stay where they are.
    const float gap = piece->getBoundingBox().size.height + 20;
    for (size_t j = static_cast<size_t>(piece->getTag()) + 1; j < conveyorPieces.size(); ++j)
        conveyorPieces[j]->runAction(MoveBy::create(0.3f, Vec2(0, gap)));

    glideProxy(image->getPosition(), 0.3f, false, [this, image] {
        // The picture's own tag picks the outline, not the piece's tag. With duplicate parts this
        // hides the outline at the place really filled.
        outlines[static_cast<size_t>(image->getTag())]->setVisible(false);
        dragProxy->setScale(0.4f);
        dragProxy->setVisible(false);
        // Clearing the tag and name makes draggedPiece() return null until the next piece is
        // picked up.
        dragProxy->setTag(-1);
        dragProxy->setName("");
        image->setVisible(true);
        image->runAction(
            Sequence::create(EaseBackInOut::create(ScaleTo::create(0.25f, 1.0f)), CallFunc::create([this] {
                                 // Input is released before the completion check, because
                                 // complete() freezes it again. In the reverse order, the last
                                 // placed part would leave input open during the celebration.
                                 frozen = false;
                                 ZeltoAudio::playEffect("sfx/tempel_robot");
                                 if (placedCount == partCount)
                                     complete();
                             })));
    });
}

void TKB0700_SceneStep1Rakit::rejectDrop() {
    stopOutlineBlink();
    Sprite* piece = draggedPiece();
    // Belt pieces can have different scales after the fitting in fillConveyor(), so the piece's
    // own scale is passed on. The fallback of 1 covers a missing piece.
    returnPiece(piece, piece ? piece->getScale() : 1.0f);
}

void TKB0700_SceneStep1Rakit::complete() {
    frozen = true;
    finished = true;
    celebrate([this] { Finish(); });
    ZeltoAudio::playEffect("sfx/Robot_Rangkai");

    // The frame stands on the panel's left edge, so moving by the panel's width plus 20 puts its
    // centre 20 past the right edge of the screen. The pieces need no move, as each was hidden
    // when picked up and stays so once placed.
    const float away = conveyorPanel->getBoundingBox().size.width + 20;
    conveyorPanel->runAction(EaseSineInOut::create(MoveBy::create(0.5f, Vec2(away, 0))));
    panelFrame->runAction(EaseSineInOut::create(MoveBy::create(0.5f, Vec2(away, 0))));

    robotSkeleton->setAnimation(0, "Rangkai", false);
    robotSkeleton->runAction(FadeIn::create(0.2f));
    // The pictures fade out slightly slower than the skeleton fades in, 0.3 s against 0.2 s, so
    // the robot doesn't vanish in between. Their outlines were already hidden one by one as the
    // parts were placed.
    for (Sprite* image : partImages)
        image->runAction(FadeOut::create(0.3f));
}

void TKB0700_SceneStep1Rakit::Finish() {
    frozen = false;
    ZeltoAudio::playNaration("sfx/quest_bermain1b");
    captionPanel->setVisible(true);
    // init() set the caption down by its own height, so rising by that height brings it to
    // layout::kCaptionY. A plate 240 high goes from -140 to 100.
    captionPanel->runAction(
        EaseSineOut::create(MoveBy::create(0.5f, Vec2(0, captionPanel->getBoundingBox().size.height))));
    circuitImage->runAction(
        RepeatForever::create(Sequence::create(FadeIn::create(0.4f), FadeOut::create(0.2f))));
    revealNextButton();
}

// Enter writes the current layout to the log. The positions include rx and robotShift, so subtract
// both from x before copying a value into robotTable().
void TKB0700_SceneStep1Rakit::onKeyPressed(KeyCode code, Event*) {
    if (code != KeyCode::KEY_ENTER)
        return;
    for (Sprite* outline : outlines)
        eng::log("ZELTOLOG | Name: %s, X: %f, Y: %f", outline->getName().c_str(), outline->getPositionX(),
                 outline->getPositionY());
    eng::log("ZELTOLOG | Name: %s, X: %f, Y: %f", circuitImage->getName().c_str(),
             circuitImage->getPositionX(), circuitImage->getPositionY());
}

void TKB0700_SceneStep1Rakit::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("partCount", partCount);
    out.add("placedCount", placedCount);
    out.add("robotLetter", robotLetter);
    out.add("robotShift", robotShift);
    for (size_t j = 0; j < conveyorPieces.size(); ++j) {
        const Sprite* p = conveyorPieces[j];
        const Rect b = p->getWorldBoundingBox();
        // Pieces are numbered in shuffled belt order, but outlines and parts in table order.
        // "piece.3" and "outline.3" can therefore be different parts, and a reader has to pair
        // them by name.
        const std::string k = "piece." + std::to_string(j);
        out.add(k + ".name", p->getName());
        out.add(k + ".x", b.midX());
        out.add(k + ".y", b.midY());
        out.add(k + ".visible", p->isVisible());
    }
    for (size_t i = 0; i < outlines.size(); ++i) {
        const Sprite* o = outlines[i];
        const Rect b = o->getWorldBoundingBox();
        const std::string k = "outline." + std::to_string(i);
        out.add(k + ".name", o->getName());
        out.add(k + ".x", b.midX());
        out.add(k + ".y", b.midY());
        out.add(k + ".visible", o->isVisible());
        // This name changes to one starting with "DONE_" when the part is accepted, while the
        // outline keeps its original name.
        out.add("part." + std::to_string(i) + ".name", partImages[i]->getName());
    }
    out.add("proxy.name", dragProxy->getName());
}
