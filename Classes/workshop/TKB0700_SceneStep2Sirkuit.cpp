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
    const float nx = std::clamp(c.x, r.minX(), r.maxX());
    const float ny = std::clamp(c.y, r.minY(), r.maxY());
    const float dx = c.x - nx, dy = c.y - ny;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace

std::vector<std::vector<TKB0700_SceneStep2Sirkuit::stDataSirkuit>> TKB0700_SceneStep2Sirkuit::boardTable() {
    return {
        // board 0
        {
            {{227, 535}, {{227, 595}, {227, 472}}, {{227, 595}, {227, 554}, {227, 514}, {227, 472}}}, // A
            {{443, 597}, {{336, 597}, {545, 597}}, {{336, 597}, {381, 597}, {424, 597}, {468, 597}, {506, 597}, {545, 597}}}, // B
            {{743, 552}, {{783, 506}, {701, 596}}, {{783, 506}, {783, 550}, {783, 596}, {744, 596}, {701, 596}}}, // C
            {{373, 499}, {{336, 499}}, {{336, 499}, {377, 499}, {417, 499}}}, // D
            {{700, 471}, {{783, 471}}, {{783, 471}, {743, 471}, {701, 471}, {659, 471}, {613, 471}}}, // E
            {{373, 344}, {{336, 344}}, {{336, 344}, {377, 344}, {417, 344}}}, // F
            {{654, 343}, {{700, 343}}, {{700, 343}, {659, 343}, {613, 343}}}, // G
            {{276, 280}, {{227, 320}, {329, 240}}, {{227, 320}, {227, 279}, {227, 240}, {278, 240}, {329, 240}}}, // H
            {{481, 280}, {{481, 239}}, {{481, 239}, {481, 279}, {481, 319}}}, // I
            {{747, 337}, {{783, 433}, {700, 240}}, {{783, 433}, {783, 387}, {783, 337}, {783, 288}, {783, 240}, {745, 240}, {700, 240}}}, // J
        },
        // board 1
        {
            {{224, 384}, {{222, 462}, {222, 305}}, {{222, 462}, {222, 414}, {222, 361}, {222, 305}}}, // A
            {{425, 570}, {{409, 614}}, {{409, 614}, {437, 578}, {437, 533}}}, // B
            {{482, 566}, {{483, 613}}, {{483, 613}, {483, 569}, {483, 529}}}, // C
            {{713, 614}, {{621, 614}, {802, 614}}, {{621, 614}, {683, 614}, {741, 614}, {802, 614}}}, // D
            {{260, 537}, {{260, 613}, {260, 461}}, {{260, 613}, {260, 562}, {260, 513}, {260, 461}}}, // E
            {{361, 462}, {{296, 462}}, {{296, 462}, {350, 462}, {400, 462}}}, // F
            {{642, 462}, {{680, 462}}, {{680, 462}, {624, 462}}}, // G
            {{358, 285}, {{326, 306}, {403, 272}}, {{326, 306}, {327, 272}, {366, 272}, {403, 272}}}, // H
            {{634, 269}, {{558, 269}, {706, 269}}, {{558, 269}, {706, 269}, {706, 269}}}, // I
            {{744, 368}, {{744, 462}, {744, 268}}, {{744, 462}, {744, 394}, {744, 334}, {744, 268}}}, // J
            {{818, 363}, {{802, 462}, {780, 268}}, {{802, 462}, {850, 461}, {850, 401}, {850, 318}, {780, 268}}}, // K
        },
        // board 2
        {
            {{272, 378}, {{270, 417}, {270, 340}}, {{270, 417}, {270, 380}, {270, 340}}}, // A
            {{306, 492}, {{306, 562}, {306, 417}}, {{306, 562}, {306, 515}, {306, 468}, {306, 417}}}, // B
            {{420, 562}, {{374, 562}, {465, 562}}, {{374, 562}, {420, 562}, {465, 562}}}, // C
            {{474, 301}, {{474, 274}}, {{474, 274}, {474, 318}}}, // D
            {{770, 519}, {{770, 417}, {770, 618}}, {{770, 417}, {770, 488}, {770, 545}, {770, 618}}}, // E
            {{382, 417}, {{342, 417}}, {{342, 417}, {403, 417}}}, // F
            {{322, 248}, {{270, 232}, {363, 273}}, {{270, 232}, {317, 232}, {363, 232}, {363, 273}}}, // G
            {{618, 588}, {{618, 618}, {618, 562}}, {{618, 618}, {618, 562}}}, // H
            {{590, 288}, {{590, 249}}, {{590, 249}, {590, 314}}}, // I
            {{653, 417}, {{697, 417}}, {{697, 417}, {621, 417}}}, // J
            {{734, 332}, {{734, 417}, {734, 249}}, {{734, 417}, {734, 366}, {734, 308}, {734, 249}}}, // K
        },
    };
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

    board_ = chooseBoard(stepRng());
    CustomVar::ID_SOLDER = board_;

    background = sprite("BGMenggambarCircuit.png");
    background->setPosition(512 + rx, 384);
    addChild(background);

    pcbBoard = sprite("PCBBelakang.png");
    pcbBoard->setName("pcbBoard");
    pcbBoard->setPosition(512 + rx, 425);
    addChild(pcbBoard);
    circuitboard::addHandles(pcbBoard, sprite("GagangPCBKiri.png"), sprite("GagangPCBKiri.png"));

    addCaption("PanelText1.png", Vec2(512 + rx, 100), "Hubungkan semua titik untuk membuat garis sirkuit",
               "Connect all white dot to make circuit line");

    boards = boardTable();
    const Vec2 shift(rx, 0);
    const std::string lineName = "ConnectLine" + std::to_string(board_ + 1);
    const auto& data = boards[static_cast<size_t>(board_)];
    for (size_t k = 0; k < data.size(); ++k) {
        stGarisSirkuit line;
        line.lineImage = ZeltoRes::createSprite(lineImageName(k, false));
        if (!line.lineImage)
            line.lineImage = Sprite::create();
        line.lineImage->setPosition(data[k].position + shift);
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
    pcbBoard->setPositionY(pcbBoard->getPositionY() + half);
    for (stGarisSirkuit& line : lines) {
        line.lineImage->setPositionY(line.lineImage->getPositionY() + half);
        for (Sprite* dot : line.dotSprites)
            dot->setPositionY(dot->getPositionY() + half);
    }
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
    std::vector<Vec2> path;
    for (Sprite* cp : lines[static_cast<size_t>(hintLine_)].checkpointSprites)
        path.push_back(cp->getPosition() - Vec2(0, below));
    showHint(path.front(), CardinalSplineTo::create(1.0f, path, 0));
}

bool TKB0700_SceneStep2Sirkuit::onTouchBegan(Touch* touch, Event*) {
    if (activeTouchId != -1)
        return false;
    hideHint();
    if (frozen || finished)
        return false;
    activeTouchId = touch->getId();

    const Vec2 at = convertToNodeSpace(touch->getLocation());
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
            ZeltoAudio::stop(solderSoundId);
            solderSoundId = ZeltoAudio::playEffect("sfx/solder", 1.0f, true);
            currentLine = static_cast<int>(k);
            drawing = true;
            ZeltoRes::initSprite(dot, assetPrefix + "PucukKomponen1.png");
            trail->drawDot(at, kTrailDotRadius, kGold);
            strokeLines_.push_back(k);
            break;
        }
    }
    return true;
}

void TKB0700_SceneStep2Sirkuit::onTouchMoved(Touch* touch, Event*) {
    if (!drawing || currentLine < 0 || lines[static_cast<size_t>(currentLine)].done)
        return;
    stGarisSirkuit& line = lines[static_cast<size_t>(currentLine)];
    const Vec2 at = convertToNodeSpace(touch->getLocation());
    trail->drawDot(at, kTrailDotRadius, kGold);
    solderSpark->setPosition(at);

    // At most one checkpoint per move, in any order.
    Sprite* passed = nullptr;
    for (Sprite* cp : line.checkpointSprites)
        if (cp->getScale() != 0 && circleTouchesRect(at, kFingertip, cp->getBoundingBox())) {
            passed = cp;
            break;
        }
    if (!passed)
        return;
    passed->setScale(0);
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
    for (const stGarisSirkuit& l : lines)
        for (const Sprite* cp : l.checkpointSprites)
            if (cp->getScale() > 0)
                finished = false;
    if (finished) {
        frozen = true;
        celebrate([this] { Finish(); });
    }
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
        for (size_t i = 0; i < markers.size(); ++i)
            eng::log("ZELTOLOG | ID: %d, X: %f, Y: %f", static_cast<int>(i), markers[i]->getPositionX(),
                     markers[i]->getPositionY());
    }
}

void TKB0700_SceneStep2Sirkuit::describeMembers(SceneMembers& out) const {
    WorkshopStep::describeMembers(out);
    out.add("board", board_);
    out.add("currentLine", currentLine);
    out.add("activeTouchId", activeTouchId);
    out.add("drawing", drawing);
    out.add("finished", finished);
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
            const Vec2 w = cp->getParent() ? cp->getParent()->convertToWorldSpace(cp->getPosition()) : cp->getPosition();
            out.add(key + ".cp." + std::to_string(i) + ".x", w.x);
            out.add(key + ".cp." + std::to_string(i) + ".y", w.y);
            out.add(key + ".cp." + std::to_string(i) + ".passed", cp->getScale() == 0);
        }
    }
    out.add("linesDone", done);
}
