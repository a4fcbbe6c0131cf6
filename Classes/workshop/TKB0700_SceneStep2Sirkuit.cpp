/*
 * Lets the player solder a circuit board by tracing each of its lines in a single stroke. init
 * picks the board and builds for each line a picture, its dots and its transparent checkpoints;
 * onEnter lifts the board and playOpening drops it back. A touch on a dot sets currentLine, moves
 * shrink the checkpoints they cross to scale 0, and the last one makes completeLine light the
 * picture. That scale is the progress record which touch handling, the completion test and
 * describeMembers share. Lifting the finger resets an unfinished line, and once no checkpoint is
 * left the celebration leads to Finish.
 */
#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"

#include <algorithm>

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
#include "engine/actions/ActionSpline.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

const Color4F kGold(1.0f, 215.0f / 255.0f, 0.0f, 1.0f);
constexpr float kTrailDotRadius = 8;
constexpr float kFingertip = 10; // radius of the circle a touch covers

// Whether the fingertip circle around `c` reaches into the rectangle.
bool circleTouchesRect(const Vec2& c, float radius, const Rect& r) {
    // Clamping the centre to the rectangle yields the rectangle's nearest point; a centre inside
    // yields itself and a distance of 0. With the centre at (0, 0), radius 10 and the nearest
    // corner at (6, 8), 36 + 64 = 100 equals 10 * 10, so a bare touch counts.
    const float nx = std::clamp(c.x, r.minX(), r.maxX());
    const float ny = std::clamp(c.y, r.minY(), r.maxY());
    const float dx = c.x - nx, dy = c.y - ny;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace

std::vector<std::vector<TKB0700_SceneStep2Sirkuit::stDataSirkuit>> TKB0700_SceneStep2Sirkuit::boardTable() {
    return circuitboard::boardTable();
}

Scene* TKB0700_SceneStep2Sirkuit::scene() {
    return sceneWith<TKB0700_SceneStep2Sirkuit>();
}

TKB0700_SceneStep2Sirkuit* TKB0700_SceneStep2Sirkuit::create() {
    return createWithPrefix<TKB0700_SceneStep2Sirkuit>("TKB0700_SceneStep2Sirkuit/");
}

int TKB0700_SceneStep2Sirkuit::chooseBoard(std::mt19937& rng) {
    std::vector<int> candidates = {0, 1, 2};
    shuffleForward(candidates, rng);
    return candidates.front();
}

std::string TKB0700_SceneStep2Sirkuit::lineImageName(size_t k, bool lit) const {
    // The name joins the board counted from 1, the line's letter, and 1 for lit or 0 for unlit:
    // with board_ 1 a lit line reads ConnectLine2, its letter, then 1.png. The asset prefix is
    // added because callers hand the name straight to ZeltoRes.
    const std::string line = std::to_string(board_ + 1) + GlobalVar::getAlphabetAtIndex(static_cast<int>(k));
    if (lit)
        return assetPrefix + "ConnectLine" + line + "1.png";
    return assetPrefix + "ConnectLine" + line + "0.png";
}

bool TKB0700_SceneStep2Sirkuit::init() {
    if (!initStep(SceneId::Step2Sirkuit))
        return false;
    ZeltoAds::showBanner();
    ZeltoAds::changeBannerToTop();
    currentLine = solderSoundId = activeTouchId = -1;
    drawing = finished = false;

    // Must come before the lines are built, since lineImageName reads board_.
    board_ = chooseBoard(stepRng());
    CustomVar::ID_SOLDER = board_;

    background = sprite("BGMenggambarCircuit.png");
    pcbBoard = circuitboard::addBoard(this, rx, background, sprite("PCBBelakang.png"), sprite("GagangPCBKiri.png"),
                                      sprite("GagangPCBKiri.png"));

    addCaption("PanelText1.png", Vec2(512 + rx, 100), "Hubungkan semua titik untuk membuat garis sirkuit",
               "Connect all white dot to make circuit line");

    boards = boardTable();
    const Vec2 shift(rx, 0);
    const std::string lineName = "ConnectLine" + std::to_string(board_ + 1);
    const auto& data = boards[static_cast<size_t>(board_)];
    for (size_t k = 0; k < data.size(); ++k) {
        stGarisSirkuit line;
        line.lineImage = ZeltoRes::createSprite(lineImageName(k, false));
        // An empty sprite replaces a picture that could not be created, so the calls below have an
        // object to work on.
        if (!line.lineImage)
            line.lineImage = Sprite::create();
        line.lineImage->setPosition(data[k].position + shift);
        // completeLine reads this tag back to find the name of the lit picture.
        line.lineImage->setTag(static_cast<int>(k));
        line.lineImage->setName(lineName);
        addChild(line.lineImage, 0);
        for (const Vec2& d : data[k].dots) {
            Sprite* dot = sprite("PucukKomponen0.png");
            dot->setPosition(d + shift);
            addChild(dot, 0);
            line.dotSprites.push_back(dot);
        }
        for (const Vec2& c : data[k].checkpoints) {
            Sprite* cp = sprite("PucukKomponen1.png");
            cp->setPosition(c + shift);
            // Hidden by opacity because the scale carries the state: non-zero is still to be
            // passed, 0 is passed.
            cp->setOpacity(0);
            addChild(cp, 0);
            line.checkpointSprites.push_back(cp);
        }
        lines.push_back(line);
    }

    trail = DrawNode::create();
    trail->setName("trail");
    addChild(trail, 99);

    addStepButtons(assetPrefix + "ButtonMenu.png", assetPrefix + "ButtonBack.png", CustomVar::offsetY);

    solderSpark = circuitboard::makeSolderSpark(sprite("PartikelSolder.png"), assetPrefix + "PartikelSolder.png");
    solderSpark->setPosition(512 + rx, 384);
    addChild(solderSpark, 99);

    addHintFinger("JariPenunjuk.png");
    return true;
}

void TKB0700_SceneStep2Sirkuit::onEnter() {
    // The board with its traces and dots hangs half its height higher and drops in the opening;
    // the checkpoints wait where they belong.
    const float half = pcbBoard->getBoundingBox().size.height / 2;
    // playOpening moves everything down by this same half height, so the board, traces and dots
    // end on the positions init gave them.
    pcbBoard->setPositionY(pcbBoard->getPositionY() + half);
    for (stGarisSirkuit& line : lines) {
        line.lineImage->setPositionY(line.lineImage->getPositionY() + half);
        for (Sprite* dot : line.dotSprites)
            dot->setPositionY(dot->getPositionY() + half);
    }
    // Puts the caption's top edge 20 below the screen's bottom: at a height of 80 its centre goes
    // to -60.
    captionPanel->setPosition(512 + rx, -20 - captionPanel->getBoundingBox().size.height / 2);
    ZeltoScene::onEnter();
}

void TKB0700_SceneStep2Sirkuit::playOpening() {
    frozen = true;
    captionPanel->runAction(EaseBackOut::create(MoveTo::create(0.5f, Vec2(512 + rx, 100))));
    const Vec2 down(0, -pcbBoard->getBoundingBox().size.height / 2);
    pcbBoard->runAction(EaseBackOut::create(MoveBy::create(1.0f, down)));
    for (stGarisSirkuit& line : lines) {
        line.lineImage->runAction(EaseBackOut::create(MoveBy::create(1.0f, down)));
        for (Sprite* dot : line.dotSprites)
            dot->runAction(EaseBackOut::create(MoveBy::create(1.0f, down)));
    }
    ZeltoAudio::playEffect("sfx/katrol");
    ZeltoAudio::playEffect("sfx/denyit_putar");
    // The wait matches the 1.0 s drop, so strokes are accepted only once the dots have arrived.
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { afterOpening(); })));
}

void TKB0700_SceneStep2Sirkuit::afterOpening() {
    frozen = false;
    ZeltoAudio::playNaration("sfx/quest_bermain2");
    if (lines.empty())
        return;
    hintLine_ = GlobalVar::getRandom(0, static_cast<int>(lines.size()) - 1);
    // The fingertip (the top of the turned finger) runs along the trace.
    const float below = hintFinger->getBoundingBox().size.height / 2;
    // Each checkpoint is lowered by half the finger's height, because the sprite is placed by its
    // centre while its top should follow the trace: with a finger 120 high, a checkpoint at y 400
    // gives 340.
    std::vector<Vec2> path;
    for (Sprite* cp : lines[static_cast<size_t>(hintLine_)].checkpointSprites)
        path.push_back(cp->getPosition() - Vec2(0, below));
    showHint(path.front(), CardinalSplineTo::create(1.0f, path, 0));
}

bool TKB0700_SceneStep2Sirkuit::onTouchBegan(Touch* touch, Event*) {
    // One finger at a time: another touch is refused until onTouchEnded sets the id back to -1.
    if (activeTouchId != -1)
        return false;
    // Comes before the frozen test, so the hint goes even if the touch cannot start a stroke.
    hideHint();
    if (frozen || finished)
        return false;
    activeTouchId = touch->getId();

    const Vec2 at = convertToNodeSpace(touch->getLocation());
    // A touch that misses the board or the dots is still claimed with true. Its id is already
    // stored, and only a claimed touch gets the onTouchEnded that releases it.
    if (drawing || !pcbBoard->getBoundingBox().containsPoint(at))
        return true;
    for (size_t k = 0; k < lines.size(); ++k) {
        stGarisSirkuit& line = lines[k];
        if (line.done)
            continue;
        for (Sprite* dot : line.dotSprites) {
            if (!circleTouchesRect(at, kFingertip, dot->getBoundingBox()))
                continue;
            // Every unfinished line with a dot under the finger lights; the last one is drawn.
            circuitboard::showSpark(solderSpark, at);
            // With two lines under the finger this runs twice. The first loop has to be stopped,
            // because solderSoundId can hold only one id and the other sound would play on.
            ZeltoAudio::stop(solderSoundId);
            solderSoundId = ZeltoAudio::playEffect("sfx/solder", 1.0f, true);
            currentLine = static_cast<int>(k);
            drawing = true;
            ZeltoRes::initSprite(dot, assetPrefix + "PucukKomponen1.png");
            trail->drawDot(at, kTrailDotRadius, kGold);
            strokeLines_.push_back(k);
            // Leaves only this line's dots; the outer loop goes on to the next line.
            break;
        }
    }
    return true;
}

void TKB0700_SceneStep2Sirkuit::onTouchMoved(Touch* touch, Event*) {
    // drawing stays true after a line is completed, until the finger lifts; the done test keeps
    // those late moves from leaving a new trail.
    if (!drawing || currentLine < 0 || lines[static_cast<size_t>(currentLine)].done)
        return;
    stGarisSirkuit& line = lines[static_cast<size_t>(currentLine)];
    const Vec2 at = convertToNodeSpace(touch->getLocation());
    trail->drawDot(at, kTrailDotRadius, kGold);
    solderSpark->setPosition(at);

    // At most one checkpoint per move, in any order.
    Sprite* passed = nullptr;
    // The scale is tested first because a passed checkpoint's box has shrunk to a point, which the
    // fingertip could still touch.
    for (Sprite* cp : line.checkpointSprites)
        if (cp->getScale() != 0 && circleTouchesRect(at, kFingertip, cp->getBoundingBox())) {
            passed = cp;
            break;
        }
    if (!passed)
        return;
    passed->setScale(0);
    // Any checkpoint left means the line is not complete. With three checkpoints the first two
    // passes return here and the third reaches completeLine.
    for (Sprite* cp : line.checkpointSprites)
        if (cp->getScale() != 0)
            return;
    completeLine(line);
}

void TKB0700_SceneStep2Sirkuit::completeLine(stGarisSirkuit& line) {
    ZeltoRes::initSprite(line.lineImage, lineImageName(static_cast<size_t>(line.lineImage->getTag()), true));
    line.done = true;
    for (Sprite* dot : line.dotSprites)
        ZeltoRes::initSprite(dot, assetPrefix + "PucukKomponen1.png");

    // The board is done only when no checkpoint of any line is left.
    finished = true;
    // Checkpoints of partly drawn lines count as left, because onTouchEnded has given them back
    // their scale before another stroke can begin.
    for (const stGarisSirkuit& l : lines)
        for (const Sprite* cp : l.checkpointSprites)
            if (cp->getScale() > 0)
                finished = false;
    if (finished) {
        // Blocks input until Finish clears it; finished stays true after that, so onTouchBegan
        // still refuses new strokes.
        frozen = true;
        celebrate([this] { Finish(); });
    }
    // Ends the trail and the sound while the finger may still be down; currentLine and drawing are
    // left for onTouchEnded to reset.
    endStroke();
}

void TKB0700_SceneStep2Sirkuit::endStroke() {
    solderSpark->setVisible(false);
    trail->clear();
    ZeltoAudio::stop(solderSoundId);
    solderSoundId = -1;
}

void TKB0700_SceneStep2Sirkuit::onTouchEnded(Touch*, Event*) {
    activeTouchId = -1;
    // A line must be drawn in one stroke: lifting the finger early gives back every checkpoint.
    if (drawing && currentLine >= 0 && !lines[static_cast<size_t>(currentLine)].done)
        for (Sprite* cp : lines[static_cast<size_t>(currentLine)].checkpointSprites)
            cp->setScale(1.0f);
    // Unfinished lines whose dots this stroke lit show unlit dots again.
    for (size_t k : strokeLines_)
        if (!lines[k].done)
            for (Sprite* dot : lines[k].dotSprites)
                ZeltoRes::initSprite(dot, assetPrefix + "PucukKomponen0.png");
    // The stroke's state is cleared only now, because the two loops above depend on it.
    strokeLines_.clear();
    currentLine = -1;
    drawing = false;
    endStroke();
}

void TKB0700_SceneStep2Sirkuit::Finish() {
    frozen = false;
    revealNextButton();
    const float away = -20 - captionPanel->getBoundingBox().size.height / 2;
    captionPanel->runAction(EaseBackIn::create(MoveTo::create(0.5f, Vec2(captionPanel->getPositionX(), away))));
}

void TKB0700_SceneStep2Sirkuit::onKeyPressed(KeyCode code, Event*) {
    // Layout aids for developers with a hardware keyboard; left alone while a dialog is open.
    if (ZeltoGUI::CURR_DIALOG != DLG_NONE)
        return;
    if (code == KeyCode::KEY_SPACE) {
        Sprite* marker = sprite("PucukKomponen1.png");
        marker->setPosition(512 + rx, 384);
        marker->setName("marker");
        marker->setTag(static_cast<int>(markers.size()));
        addChild(marker, 99);
        markers.push_back(marker);
    } else if (code == KeyCode::KEY_BACKSPACE) {
        for (Sprite* m : markers)
            m->removeFromParent();
        markers.clear();
    } else if (code == KeyCode::KEY_ENTER) {
        // The logged x contains rx, which the board table leaves out: with rx 40, a marker over
        // table x 300 logs 340.
        for (size_t i = 0; i < markers.size(); ++i)
            eng::log("ZELTOLOG | ID: %d, X: %f, Y: %f", static_cast<int>(i), markers[i]->getPositionX(),
                     markers[i]->getPositionY());
    }
}

void TKB0700_SceneStep2Sirkuit::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("board", board_);
    out.add("currentLine", currentLine);
    out.add("drawing", drawing);
    out.add("hintLine", hintLine_);
    out.add("trailDots", static_cast<int>(trail->getDotCount()));
    out.add("lineCount", static_cast<int>(lines.size()));
    int done = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const stGarisSirkuit& line = lines[k];
        const std::string key = "line." + std::to_string(k);
        done += line.done;
        out.add(key + ".done", line.done);
        for (size_t i = 0; i < line.dotSprites.size(); ++i) {
            const Rect b = line.dotSprites[i]->getWorldBoundingBox();
            out.add(key + ".dot." + std::to_string(i) + ".x", b.midX());
            out.add(key + ".dot." + std::to_string(i) + ".y", b.midY());
        }
        for (size_t i = 0; i < line.checkpointSprites.size(); ++i) {
            const Sprite* cp = line.checkpointSprites[i];
            // Converts the position through the parent, so the reported point does not depend on
            // the scale that marks a passed checkpoint.
            const Vec2 w = cp->getParent() ? cp->getParent()->convertToWorldSpace(cp->getPosition()) : cp->getPosition();
            out.add(key + ".cp." + std::to_string(i) + ".x", w.x);
            out.add(key + ".cp." + std::to_string(i) + ".y", w.y);
            out.add(key + ".cp." + std::to_string(i) + ".passed", cp->getScale() == 0);
        }
    }
    out.add("linesDone", done);
}
