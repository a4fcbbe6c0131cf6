/*
 * Runs the step in which a child solders the joints of a circuit board and then snips the
 * component legs off. init builds the scene, onEnter shifts board and caption out of place, and
 * playOpening brings them in before afterOpening hands over control. Touch moves go to solderMove
 * while phase is 0 and to cutMove otherwise; both test hotSpot against solderBlobs, whose tags
 * hold the progress. When the last joint of a phase changes tag, phaseDone blocks input, sends the
 * tool away and later calls changeCutting or Finish. The flags frozen, holdingTool, cutAnimating
 * and finished decide between them whether a touch may act.
 */
#include "Classes/workshop/TKB0700_SceneStep4Solder.h"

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
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

const char* const kLinePrefix = "TKB0700_SceneStep2Sirkuit/";
const char* const kLeg = "PATAHAN";
constexpr int kUnsoldered = 1;
constexpr int kSoldered = 99;
constexpr int kCut = -1;
// Lets cutMove find and cancel a reopening of the jaws that is still waiting on the layer.
constexpr int kCutRestoreTag = 0x4354;

// True for an empty list as well. Both callers ask only after they have just tagged a blob, so a
// board without joints cannot complete a phase this way.
bool allTagged(const std::vector<Sprite*>& blobs, int tag) {
    for (const Sprite* b : blobs)
        if (b->getTag() != tag)
            return false;
    return true;
}

} // namespace

std::vector<std::vector<TKB0700_SceneStep4Solder::stDataSolder>> TKB0700_SceneStep4Solder::boardTable() {
    // Step 2's boards: each line's image centre, its start dots the joints.
    std::vector<std::vector<stDataSolder>> out;
    for (const auto& board : circuitboard::boardTable()) {
        out.emplace_back();
        for (const circuitboard::BoardLine& line : board)
            out.back().push_back({line.position, line.dots});
    }
    return out;
}

Scene* TKB0700_SceneStep4Solder::scene() { return sceneWith<TKB0700_SceneStep4Solder>(); }

TKB0700_SceneStep4Solder* TKB0700_SceneStep4Solder::create() {
    return createWithPrefix<TKB0700_SceneStep4Solder>("TKB0700_SceneStep4Solder/");
}

// The empty sprite stands in for a missing picture, so buildJoints can place, tag and add the
// result without testing for null.
Sprite* TKB0700_SceneStep4Solder::foreignSprite(const std::string& name) {
    if (Sprite* s = ZeltoRes::createSprite(name))
        return s;
    return Sprite::create();
}

Action* TKB0700_SceneStep4Solder::idleWiggle() {
    auto breathe = [](float s) { return EaseSineInOut::create(ScaleTo::create(1.0f, s)); };
    auto turn = [](float deg) { return EaseSineInOut::create(RotateTo::create(0.2f, deg)); };
    return RepeatForever::create(Sequence::create({
        breathe(0.85f), breathe(1.0f), breathe(0.85f), breathe(1.0f), breathe(0.85f),
        EaseBackOut::create(ScaleTo::create(0.4f, 1.2f)), DelayTime::create(0.2f),
        turn(15), turn(-15), turn(15), turn(-15), turn(0),
        EaseBackInOut::create(ScaleTo::create(0.25f, 1.0f)),
    }));
}

bool TKB0700_SceneStep4Solder::init() {
    if (!initStep(SceneId::Step4Solder))
        return false;
    ZeltoAds::showBanner();
    ZeltoAds::changeBannerToTop();

    nextTarget = 0;
    boardIndex = CustomVar::ID_SOLDER;
    solderSoundId = activeTouchId = -1;
    phase = 0;
    frozen = holdingTool = cutAnimating = finished = false;
    solderBoards = boardTable();
    // Must follow the filling of solderBoards, whose size it checks, and precede buildJoints,
    // which indexes the table without a check of its own.
    if (boardIndex < 0 || boardIndex >= static_cast<int>(solderBoards.size())) {
        // Only step 2 sets the choice; a stray value would index past the table.
        eng::log("ZELTOLOG | solder board %d out of range, using board 0", boardIndex);
        boardIndex = 0;
    }

    pcbBoard = circuitboard::addBoard(this, rx, sprite("BGMenggambarCircuit.png"), sprite("PCBBelakang.png"),
                                      sprite("GagangPCBKiri.png"), sprite("GagangPCBKiri.png"));

    // toolHome is taken from the caption's resting place, so this has to run before onEnter lowers
    // the plate.
    buildCaptionAndTool();
    buildJoints();

    addStepButtons(assetPrefix + "ButtonMenu.png", assetPrefix + "ButtonBack.png", CustomVar::offsetY);

    solderSpark =
        circuitboard::makeSolderSpark(sprite("PartikelSolder.png"), assetPrefix + "PartikelSolderCutting.png");
    solderSpark->setPosition(512 + rx, 384);
    addChild(solderSpark, 99);

    addHintFinger("JariPenunjuk.png");
    return true;
}

// The caption plate with the tool tray on its right edge, and the tool resting in the tray.
void TKB0700_SceneStep4Solder::buildCaptionAndTool() {
    addCaption("PanelText2.png", Vec2(512 + rx, 100), "Solder semua lingkaran kuning", "Solder all the yellow circle");
    toolTray = sprite("PanelItem.png");
    toolTray->setName("toolTray");
    const float plateW = captionPanel->getBoundingBox().size.width;
    const float trayW = toolTray->getBoundingBox().size.width;
    // Distance from the plate's centre to the tray's centre. With a plate 600 wide and a tray 100
    // wide it is 300 + 50 - 8 = 342.
    const float a = plateW / 2 + trayW / 2 - 8; // the tray overlaps the plate's right edge by 8
    GlobalVar::addChildFromParent(toolTray, captionPanel, a, 0.0f);
    // Moving the plate left by half the tray's width makes up for the tray added on its right.
    // toolHome reads the plate's position, so it must be computed after this.
    captionPanel->setPositionX(captionPanel->getPositionX() - trayW / 2);

    tool = sprite("Solder.png");
    tool->setName("tool");
    toolHome = captionPanel->getPosition() + Vec2(a + 40, 10);
    tool->setPosition(toolHome);
    addChild(tool, 99);
}

// The chosen board's lines, each with its joints: a dot, the solder blob (hidden) and its leg.
void TKB0700_SceneStep4Solder::buildJoints() {
    const auto& lines = solderBoards[static_cast<size_t>(boardIndex)];
    for (size_t i = 0; i < lines.size(); ++i) {
        // File names count boards from 1 while boardIndex counts from 0: board 0 uses the names
        // that begin with ConnectLine1, followed by the letter for the line's index.
        const std::string image = std::string(kLinePrefix) + "ConnectLine" + std::to_string(boardIndex + 1) +
                                  GlobalVar::getAlphabetAtIndex(static_cast<int>(i)) + "1.png";
        Sprite* line = foreignSprite(image);
        line->setPosition(lines[i].position + Vec2(rx, 0));
        line->setTag(static_cast<int>(i));
        addChild(line, 0);
        boardNodes.push_back(line);
        for (const Vec2& p : lines[i].points) {
            Sprite* dot = sprite("PucukKomponen1.png");
            dot->setPosition(p + Vec2(rx, 0));
            addChild(dot, 0);
            Sprite* blob = sprite("SolderJadi.png");
            blob->setPosition(p + Vec2(rx, 0));
            blob->setTag(kUnsoldered);
            blob->setOpacity(0);
            // The name and the leg's tag below both use the list's size before the blob is pushed,
            // which is the blob's own index. Pushing the blob earlier would shift both by one.
            blob->setName("blob." + std::to_string(solderBlobs.size()));
            addChild(blob, 0);
            Sprite* leg = sprite("Patahan0.png");
            leg->setName(kLeg);
            leg->setTag(static_cast<int>(solderBlobs.size()));
            leg->setAnchorPoint(Vec2(0.5f, 0));
            const Size bs = blob->getContentSize();
            leg->setPosition(bs.width / 2 - 10, bs.height / 2);
            // The leg travels with its blob as a child, so it stays out of boardNodes; listed
            // there too, it would be moved twice in the opening.
            blob->addChild(leg);
            boardNodes.push_back(dot);
            boardNodes.push_back(blob);
            solderBlobs.push_back(blob);
        }
    }
}

// Each offset applied here is undone by a relative move in playOpening, so the amounts in the two
// methods must stay equal or the parts come to rest in the wrong place.
void TKB0700_SceneStep4Solder::onEnter() {
    // The board starts raised by half its height and drops in; the caption plate rises.
    const float H = pcbBoard->getBoundingBox().size.height;
    pcbBoard->setPositionY(pcbBoard->getPositionY() + H / 2);
    for (Node* n : boardNodes)
        n->setPositionY(n->getPositionY() + H / 2);
    captionPanel->setPositionY(captionPanel->getPositionY() -
                               (captionPanel->getBoundingBox().size.height / 2 + 20));
    tool->setScale(0);
    ZeltoScene::onEnter();
}

void TKB0700_SceneStep4Solder::playOpening() {
    frozen = true;
    const float H = pcbBoard->getBoundingBox().size.height;
    captionPanel->runAction(
        EaseBackOut::create(MoveBy::create(0.5f, Vec2(0, captionPanel->getBoundingBox().size.height / 2 + 20))));
    pcbBoard->runAction(EaseBackOut::create(MoveBy::create(1.0f, Vec2(0, -H / 2))));
    for (Node* n : boardNodes)
        n->runAction(EaseBackOut::create(MoveBy::create(1.0f, Vec2(0, -H / 2))));
    ZeltoAudio::playEffect("sfx/katrol");
    ZeltoAudio::playEffect("sfx/denyit_putar");
    // The tool is ready after 0.5 + 0.3 = 0.8 s, while the board's drop takes 1 s. Play therefore
    // opens slightly before the board rests.
    tool->runAction(Sequence::create(
        DelayTime::create(0.5f),
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)),
                      EaseSineOut::create(JumpBy::create(0.3f, Vec2(0, 0), 10, 1))),
        CallFunc::create([this] {
            afterOpening();
            startIdle();
        })));
}

void TKB0700_SceneStep4Solder::startIdle() {
    tool->runAction(idleWiggle());
}

void TKB0700_SceneStep4Solder::afterOpening() {
    frozen = false;
    ZeltoAudio::playNaration("sfx/quest_bermain4");
    // Without joints there is nothing to point at, and the random range below would run from 0 to
    // -1.
    if (solderBlobs.empty())
        return;
    // The finger points at where the chosen joint rests once the board has settled.
    const int k = GlobalVar::getRandom(0, static_cast<int>(solderBlobs.size()) - 1);
    Vec2 target;
    int n = 0;
    // The target comes from the table because the blobs are still dropping at this moment. n
    // counts points across the lines: with lines of 2 and 3 points, k = 3 picks the second point
    // of the second line.
    for (const auto& line : solderBoards[static_cast<size_t>(boardIndex)])
        for (const Vec2& p : line.points)
            if (n++ == k)
                target = p + Vec2(rx, 0);
    showHint(tool->getPosition(), target);
}

void TKB0700_SceneStep4Solder::stopSolderSound() {
    if (solderSoundId != -1)
        ZeltoAudio::stop(solderSoundId);
    // -1 means that no solder sound is running; solderMove starts one only in that state, so
    // repeated moves do not stack sounds.
    solderSoundId = -1;
}

void TKB0700_SceneStep4Solder::hideSpark() {
    solderSpark->setVisible(false);
    solderSpark->setPositionY(-100);
}

// A small square at the upper-left corner of the tool, 10 wide for soldering and 30 for cutting.
// It follows the bounding box, so scale and rotation would shift it.
Rect TKB0700_SceneStep4Solder::hotSpot() const {
    const Size s = tool->getBoundingBox().size;
    const Vec2 p = tool->getPosition();
    if (phase == 0)
        return Rect(p.x - s.width / 2, p.y + s.height / 2 - 20, 10, 10);
    return Rect(p.x - s.width / 2, p.y + s.height / 2 - 25, 30, 30);
}

// Must mirror the numbers in hotSpot. For an image of 100 by 80 it gives (-45, 25) in phase 0 and
// (-35, 30) in phase 1.
Vec2 TKB0700_SceneStep4Solder::hotSpotOffset() const {
    // For the tool as it is held: scale 1, no rotation.
    const Size s = tool->getContentSize();
    if (phase == 0)
        return Vec2(-s.width / 2 + 5, s.height / 2 - 15);
    return Vec2(-s.width / 2 + 15, s.height / 2 - 10);
}

bool TKB0700_SceneStep4Solder::onTouchBegan(Touch* touch, Event*) {
    hideHint();
    if (frozen || finished || activeTouchId != -1)
        return false;
    // Claimed even when the touch misses the tool, so a second finger is refused until this one
    // lifts.
    activeTouchId = touch->getId();
    const Vec2 at = convertToNodeSpace(touch->getLocation());
    if (!holdingTool && tool->getBoundingBox().containsPoint(at)) {
        holdingTool = true;
        // The idle animation may be stopped in mid-pulse or mid-turn, so scale and rotation are
        // reset; hotSpotOffset relies on both.
        tool->stopAllActions();
        tool->setScale(1.0f);
        tool->setRotation(0);
        tool->setPosition(at);
    }
    return true;
}

void TKB0700_SceneStep4Solder::onTouchMoved(Touch* touch, Event*) {
    // Frozen (the phase is done and the tool has flown off): the finger moves nothing.
    if (!holdingTool || frozen)
        return;
    // Joints are tested before the tool moves, so the hot spot is where the previous event left
    // it. A press alone solders or cuts nothing; it takes a move afterwards.
    if (phase == 0)
        solderMove();
    else
        cutMove();
    // Both flags are read again because the call above may have changed them: phaseDone takes the
    // tool out of the hand, and a cut holds it still until the jaws reopen.
    if (holdingTool && !cutAnimating)
        tool->setPosition(convertToNodeSpace(touch->getLocation()));
}

void TKB0700_SceneStep4Solder::solderMove() {
    const Rect spot = hotSpot();
    Sprite* sparkAt = nullptr;
    // Chosen by opacity, not by tag, so the spark and sound carry on over a joint already tagged
    // as soldered until its 0.4 s fade is complete.
    for (Sprite* blob : solderBlobs)
        if (blob->getOpacity() < 255 && blob->getBoundingBox().intersectsRect(spot)) {
            sparkAt = blob;
            break;
        }
    if (sparkAt) {
        circuitboard::showSpark(solderSpark, sparkAt->getPosition());
        if (solderSoundId == -1)
            solderSoundId = ZeltoAudio::playEffect("sfx/solder", 1.0f, true, false);
    } else {
        hideSpark();
        stopSolderSound();
    }

    bool solderedNow = false;
    // The tag changes at once while the picture is still fading in, so a joint counts as soldered
    // from the first contact and its fade is not started twice.
    for (Sprite* blob : solderBlobs)
        if (blob->getTag() != kSoldered && blob->getBoundingBox().intersectsRect(spot)) {
            blob->setTag(kSoldered);
            blob->runAction(FadeIn::create(0.4f));
            solderedNow = true;
            break; // one joint per move event
        }
    // Completion fires on the move that solders the last joint.
    if (!solderedNow || !allTagged(solderBlobs, kSoldered))
        return;
    phaseDone(&TKB0700_SceneStep4Solder::changeCutting);
}

void TKB0700_SceneStep4Solder::cutMove() {
    const Rect spot = hotSpot();
    Sprite* hit = nullptr;
    for (Sprite* blob : solderBlobs)
        if (blob->getTag() != kCut && blob->getBoundingBox().intersectsRect(spot)) {
            hit = blob;
            break;
        }
    if (!hit)
        return;
    // Only the tool's following is held back. Further moves still reach cutMove, so another uncut
    // joint under the hot spot can be cut meanwhile, which restarts the 0.1 s wait.
    cutAnimating = true;
    hit->setTag(kCut);
    ZeltoGUI::showPartikel(this, hit->getPosition(), 8, Vec2(20, 20));
    ZeltoRes::initSprite(tool, assetPrefix + "Cutting2.png");
    ZeltoAudio::playEffect("sfx/cutting");
    if (auto* leg = dynamic_cast<Sprite*>(hit->getChildByName(kLeg))) {
        ZeltoRes::initSprite(leg, assetPrefix + "Patahan1.png");
        // The leg hops 30 up while tilting, then drops 60 and fades, about 0.6 s in all. It
        // remains a child of the blob, only invisible.
        leg->runAction(Sequence::create(
            Spawn::create(EaseSineOut::create(JumpBy::create(0.3f, Vec2(0, 0), 30, 1)),
                          EaseSineOut::create(RotateTo::create(0.2f, 30))),
            Spawn::create(EaseSineOut::create(MoveBy::create(0.3f, Vec2(0, -60))), FadeOut::create(0.25f))));
    }
    // The jaws open again after 0.1 s. Run by the layer, so that letting go of the tool in
    // that moment (which stops the tool's actions) does not leave the cutter closed.
    stopActionByTag(kCutRestoreTag);
    Action* reopen = Sequence::create(DelayTime::create(0.1f), CallFunc::create([this] {
                                          ZeltoRes::initSprite(tool, assetPrefix + "Cutting1.png");
                                          cutAnimating = false;
                                      }));
    reopen->setTag(kCutRestoreTag);
    runAction(reopen);

    if (!allTagged(solderBlobs, kCut))
        return;
    // Stays set after Finish clears frozen, so onTouchBegan keeps refusing the tool.
    finished = true;
    phaseDone(&TKB0700_SceneStep4Solder::Finish);
}

void TKB0700_SceneStep4Solder::phaseDone(void (TKB0700_SceneStep4Solder::*then)()) {
    // The tool flies off out of the child's hand: lifting the finger neither brings it back
    // nor unfreezes the scene; it stays away until the cutter comes in or the step ends.
    frozen = true;
    // Makes onTouchEnded return early, so lifting the finger does not cancel the flight below.
    holdingTool = false;
    hideSpark();
    stopSolderSound();
    tool->stopAllActions();
    tool->runAction(Sequence::create(
        Spawn::create(FadeOut::create(0.3f), EaseSineInOut::create(MoveBy::create(0.25f, Vec2(0, -100)))),
        CallFunc::create([this] {
            // The fade leaves the tool at opacity 0 and this leaves it at scale 0; changeCutting
            // brings back both.
            tool->setScale(0);
            tool->setPosition(toolHome);
        })));
    celebrate([this, then] { (this->*then)(); });
}

void TKB0700_SceneStep4Solder::onTouchEnded(Touch*, Event*) {
    activeTouchId = -1;
    if (!holdingTool)
        return;
    holdingTool = false;
    cutAnimating = false;
    // Input is blocked during the 0.5 s way home, so the tool cannot be caught in flight and
    // startIdle begins at toolHome.
    frozen = true;
    hideSpark();
    stopSolderSound();
    tool->stopAllActions();
    tool->runAction(Sequence::create(EaseSineInOut::create(MoveTo::create(0.5f, toolHome)), CallFunc::create([this] {
                                         frozen = false;
                                         startIdle();
                                     })));
}

void TKB0700_SceneStep4Solder::changeCutting() {
    ZeltoRes::initSprite(tool, assetPrefix + "Cutting1.png");
    tool->runAction(Sequence::create(Spawn::create(FadeIn::create(0.2f), EaseBackOut::create(ScaleTo::create(0.3f, 1.0f)),
                                                   EaseSineOut::create(JumpBy::create(0.3f, Vec2(0, 0), 10, 1))),
                                     CallFunc::create([this] { startIdle(); })));
    const bool english = GlobalVar::getLanguage() != LANG_IN;
    if (!captionLabel) { // no font: the phase changes after the same 0.4 s
        runAction(Sequence::create(DelayTime::create(0.4f), CallFunc::create([this] {
                                       frozen = false;
                                       phase = 1;
                                   })));
        return;
    }
    // The new text is set while the label is invisible. Input and phase change together after 0.2
    // + 0.2 s, by which time the tool's 0.3 s entrance is over.
    captionLabel->runAction(Sequence::create({
        FadeOut::create(0.2f),
        CallFunc::create([this, english] {
            captionLabel->setString(english ? "Cut all tip components" : "Potong semua sisa komponen");
        }),
        FadeIn::create(0.2f),
        CallFunc::create([this] {
            frozen = false;
            phase = 1;
        }),
    }));
}

void TKB0700_SceneStep4Solder::Finish() {
    frozen = false;
    revealNextButton();
    // A plate 80 high goes to y = -60, which with a centred anchor puts its top edge 20 below the
    // screen.
    captionPanel->runAction(EaseBackIn::create(MoveTo::create(
        0.5f, Vec2(captionPanel->getPositionX(), -20 - captionPanel->getBoundingBox().size.height / 2))));
}

void TKB0700_SceneStep4Solder::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("boardIndex", boardIndex);
    out.add("phase", phase);
    out.add("holdingTool", holdingTool);
    out.add("cutAnimating", cutAnimating);
    out.add("jointCount", static_cast<int>(solderBlobs.size()));
    const Rect tb = tool->getWorldBoundingBox();
    out.add("tool.x", tb.midX());
    out.add("tool.y", tb.midY());
    const Vec2 off = hotSpotOffset();
    for (size_t k = 0; k < solderBlobs.size(); ++k) {
        const Rect b = solderBlobs[k]->getWorldBoundingBox();
        const std::string key = "joint." + std::to_string(k);
        out.add(key + ".x", b.midX());
        out.add(key + ".y", b.midY());
        out.add(key + ".tag", solderBlobs[k]->getTag());
        // A grabbed tool is centred on the finger, so the press point is the joint minus the hot
        // spot's offset: with an offset of (-45, 25), press 45 right of the joint and 25 below it.
        // The values change with phase.
        out.add(key + ".aimX", b.midX() - off.x);
        out.add(key + ".aimY", b.midY() - off.y);
    }
}
