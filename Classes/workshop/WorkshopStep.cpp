/*
 * Builds the nodes that workshop steps share and runs the drag of a piece from a belt to its
 * target. initStep comes first, because it sets `rx`, which the placement of buttons, belt and
 * sparkles reads, and seeds the generator. In a drag, onTouchBegan asks pieceAt and pickUp,
 * onTouchMoved carries `dragProxy`, and onTouchEnded passes what dropTarget finds to acceptDrop,
 * or calls rejectDrop. `activeTouchId`, `dragging` and `frozen` tie these calls together: a
 * release sets `frozen`, and the end of a refusal animation clears it. addDragProxy must have run
 * before a piece can be picked up, since the drag code uses the proxy without a null test.
 */
#include "Classes/workshop/WorkshopStep.h"

#include <algorithm>

#include <fstream>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/Touch.h"
#include "engine/scene/ConveyorBelt.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

using namespace eng;

// Read again by each initStep, so a fixed seed stays in force for later steps until reset()
// empties it. Being an optional, it can also hold 0 as a real seed.
std::optional<uint32_t> WorkshopStep::seedForTests;

void WorkshopStep::reset() {
    seedForTests.reset();
}

bool WorkshopStep::initStep(SceneId id) {
    // When the scene's own build fails, nothing below runs: the generator stays unseeded and `rx`
    // keeps its old value.
    if (!initScene(id, true, true))
        return false;
    rng_.seed(urandomSeed());
    nextTarget = 0;
    frozen = false;
    rx = GlobalVar::relativeSize.x;
    return true;
}

uint32_t WorkshopStep::urandomSeed() {
    if (seedForTests)
        return *seedForTests;
    uint32_t seed = 0;
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (in.read(reinterpret_cast<char*>(&seed), sizeof seed))
        return seed;
    // Reached only when /dev/urandom cannot be opened or gives fewer than four bytes.
    return std::random_device{}();
}

// Never hands back null, so callers can set name, position and parent without a test. `file` is
// relative to assetPrefix, unlike in buttonOrEmpty, which takes the name as the loader wants it.
Sprite* WorkshopStep::sprite(const std::string& file) {
    if (Sprite* s = ZeltoRes::createSprite(assetPrefix + file))
        return s;
    return Sprite::create();
}

MenuButton* WorkshopStep::buttonOrEmpty(const std::string& file, MenuButton::Callback cb) {
    // `cb` is passed on without a move here because the fallback below still needs it.
    if (MenuButton* b = ZeltoRes::createButton(file, cb, 0, false))
        return b;
    return MenuButton::create(Sprite::create(), Sprite::create(), Sprite::create(), std::move(cb));
}

void WorkshopStep::addStepButtons(const std::string& menuFile, const std::string& nextFile, float dy) {
    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu, 100);
    btnMenu = buttonOrEmpty(menuFile, [this](Node* n) { btnMenuCb(n); });
    btnMenu->setName("btnMenu");
    btnMenu->setPosition(61, 713 + dy);
    btnNext = buttonOrEmpty(nextFile, [this](Node* n) { btnNextCb(n); });
    btnNext->setName("btnNext");
    // The offset is doubled, while centred things use 512 + rx: with rx = 100 the button stands at
    // x = 1170 and the middle is at 612.
    btnNext->setPosition(2 * rx + 970, 713 + dy);
    btnNext->setRotation(90);
    btnNext->setScale(0);
    buttonMenu->addChild(btnMenu);
    buttonMenu->addChild(btnNext);
}

Sprite* WorkshopStep::addCaption(const std::string& panelFile, const Vec2& position,
                                 const std::string& indonesian, const std::string& english) {
    captionPanel = sprite(panelFile);
    captionPanel->setName("captionPanel");
    captionPanel->setPosition(position);
    addChild(captionPanel);
    // Both choices are const string references, so the text is bound and not copied.
    const std::string& text = GlobalVar::getLanguage() != LANG_IN ? english : indonesian;
    captionLabel = ZeltoRes::createLabelTTF(text, "fonts/Delius-Regular.ttf", 42, Size(664, 113),
                                            static_cast<int>(TextHAlignment::CENTER),
                                            static_cast<int>(TextVAlignment::CENTER));
    // Without a label the panel is still returned, and `captionLabel` stays null for whoever uses
    // it later.
    if (captionLabel) {
        captionLabel->setOverflow(Label::Overflow::SHRINK);
        captionLabel->setTextColor(Color4B(255, 255, 255, 255));
        captionLabel->setName("captionLabel");
        GlobalVar::addChildFromParent(captionLabel, captionPanel, true);
    }
    return captionPanel;
}

void WorkshopStep::addHintFinger(const std::string& file) {
    hintFinger = sprite(file);
    hintFinger->setName("hintFinger");
    hintFinger->setRotation(-90);
    hintFinger->setVisible(false);
    addChild(hintFinger, 99);
}

void WorkshopStep::showHint(const Vec2& from, const Vec2& to) {
    showHint(from, EaseSineInOut::create(MoveTo::create(1.0f, to)));
}

// Does not stop a loop that is already running, so call hideHint before showing a different hint.
// `travel` has to end by itself, as the fade and the pause come after it.
void WorkshopStep::showHint(const Vec2& from, FiniteTimeAction* travel) {
    if (!hintFinger || !travel)
        return;
    hintFinger->setOpacity(0);
    hintFinger->setVisible(true);
    hintShown_ = true;
    // Scale and place are set again at the start of each round, while the finger is still faded
    // out, so its jump back to `from` is not seen. With a travel of 1 s a round takes 0.4 + 1.0 +
    // 0.4 + 1.0 = 2.8 s.
    hintFinger->runAction(RepeatForever::create(Sequence::create({
        CallFunc::create([this] { hintFinger->setScale(1.2f); }),
        Place::create(from),
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)), FadeIn::create(0.3f)),
        travel,
        FadeOut::create(0.4f),
        DelayTime::create(1.0f),
    })));
}

void WorkshopStep::hideHint() {
    // onTouchBegan calls this for each press, so it must do nothing when there is no finger or
    // when it is not looping.
    if (hintFinger && hintFinger->isVisible() && hintFinger->getNumberOfRunningActions() > 0) {
        hintFinger->stopAllActions();
        hintFinger->setVisible(false);
        hintShown_ = false;
    }
}

void WorkshopStep::revealNextButton() {
    if (!btnNext)
        return;
    // The jump has no displacement, so the button lands where it started. The entrance lasts 0.5
    // s, the longest of its three parts.
    btnNext->runAction(
        Sequence::create(Spawn::create(EaseSineInOut::create(JumpBy::create(0.5f, Vec2(0, 0), 10, 1)),
                                       EaseBackOut::create(ScaleTo::create(0.4f, 1.0f)),
                                       EaseSineInOut::create(RotateTo::create(0.4f, 180))),
                         CallFunc::create([this] {
                             // The wobble has no end, so it is started as an action of its own
                             // once the entrance is over. One round is two squashes, first wide
                             // and then tall, each after a 1 s rest: 2 × (1.0 + 0.15 + 0.75) = 3.8
                             // s.
                             btnNext->runAction(RepeatForever::create(Sequence::create(
                                 DelayTime::create(1.0f), ScaleTo::create(0.15f, 1.2f, 0.8f),
                                 EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f),
                                 DelayTime::create(1.0f), ScaleTo::create(0.15f, 0.8f, 1.2f),
                                 EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.3f))));
                         })));
}

void WorkshopStep::celebrate(std::function<void()> then) {
    ZeltoGUI::showPartikel(this, Vec2(512 + rx, 384), 50, Vec2(300, 300));
    ZeltoAudio::playEffect("sfx/cring");
    // `then` runs 1.6 + 2.3 = 3.9 s after the call. Nothing here sets `finished` or `frozen`, so a
    // step that must refuse drags meanwhile sets them itself.
    runAction(Sequence::create({
        DelayTime::create(1.6f),
        CallFunc::create([this] { ZeltoGUI::showDialog(this, DLG_MINI_RESULT, true, false); }),
        DelayTime::create(2.3f),
        CallFunc::create(std::move(then)),
    }));
}

// ---- the drag from a belt ----

bool WorkshopStep::onTouchBegan(Touch* touch, Event*) {
    // Comes before the lock test, so even a press that is refused takes the hint away.
    hideHint();
    if (dragLocked() || activeTouchId != -1)
        return false;
    activeTouchId = touch->getId();
    if (dragging)
        return true;
    if (Sprite* piece = pieceAt(touch->getLocation())) {
        // pieceAt works in world coordinates, but the proxy is a child of this scene, so pickUp
        // gets the point in node space.
        pickUp(piece, convertToNodeSpace(touch->getLocation()));
        ZeltoAudio::playEffect("sfx/cekluk");
        dragging = true;
    }
    // The touch is claimed even when no piece was hit. Its release then clears `activeTouchId`;
    // until that happens, other fingers are refused.
    return true;
}

void WorkshopStep::onTouchMoved(Touch* touch, Event*) {
    if (dragging)
        dragProxy->setPosition(convertToNodeSpace(touch->getLocation()));
}

void WorkshopStep::onTouchEnded(Touch*, Event*) {
    activeTouchId = -1;
    if (!dragging)
        return;
    // Both flags change before the hooks run, so an outcome animation starts with the drag over
    // and new presses locked out. The hook has to see that `frozen` is cleared again: returnPiece
    // and dropFallAway do it when they end, while glideProxy leaves it to its `then`.
    dragging = false;
    frozen = true;
    if (Node* target = dropTarget())
        acceptDrop(target);
    else
        rejectDrop();
}

void WorkshopStep::onTouchCancelled(Touch* touch, Event* event) {
    // Nothing on the proxy: the same as a release (a step with a game of its own ends its
    // stroke there).
    if (!dragging) {
        // A virtual call, so a step that overrides onTouchEnded gets its own release handling
        // here.
        onTouchEnded(touch, event);
        return;
    }
    // The system took the finger: whatever lies under the proxy, the piece is not dropped.
    activeTouchId = -1;
    dragging = false;
    frozen = true;
    rejectDrop();
}

WorkshopStep::BottomBelt WorkshopStep::addBottomBelt(const std::string& folder) {
    // Takes `folder` as given, without assetPrefix, and puts an empty sprite in place of a missing
    // picture.
    auto picture = [&folder](const char* file) {
        Sprite* s = ZeltoRes::createSprite(folder + file);
        return s ? s : Sprite::create();
    };
    BottomBelt out;
    out.frame = picture("PanelRakitFG.png");
    out.frame->setName("beltFrame");
    out.frame->setPosition(512 + rx, out.frame->getBoundingBox().size.height / 2);
    addChild(out.frame, 99);

    out.belt = ConveyorBelt::create(picture("PanelRakit.png"));
    out.belt->setName("belt");
    out.belt->setAlphaThreshold(0);
    out.belt->setPosition(out.frame->getPosition());
    addChild(out.belt, 0);
    Sprite* a = picture("PanelRakit.png");
    GlobalVar::addChildFromParent(a, out.belt, 0.0f, 0.0f);
    // The second tile starts where the first one ends: with a picture 1100 wide they sit at x = 0
    // and x = 1100.
    out.tileWidth = a->getBoundingBox().size.width;
    Sprite* b = picture("PanelRakit.png");
    GlobalVar::addChildFromParent(b, out.belt, out.tileWidth, 0.0f);
    out.belt->startTiles(a, b, 6.0f);
    return out;
}

void WorkshopStep::addDragProxy(const std::string& file, float scale) {
    dragProxy = sprite(file);
    dragProxy->setName("");
    dragProxy->setVisible(false);
    dragProxy->setScale(scale);
    // Tag -1 and an empty name mark a proxy that carries no piece.
    dragProxy->setTag(-1);
    addChild(dragProxy, 99);
}

void WorkshopStep::liftProxy(const std::string& image, const Vec2& at, const std::string& name, int tag,
                             bool grow) {
    ZeltoRes::initSprite(dragProxy, assetPrefix + image);
    dragProxy->setPosition(at);
    dragProxy->setVisible(true);
    // Needed because dropFallAway leaves the proxy faded out.
    dragProxy->setOpacity(255);
    dragProxy->setName(name);
    dragProxy->setTag(tag);
    // Growth starts from whatever scale the last drag left: 0 after returnPiece, `restScale` after
    // dropFallAway.
    if (grow)
        dragProxy->runAction(EaseSineInOut::create(ScaleTo::create(0.3f, 1.0f)));
    else
        dragProxy->setScale(1.0f);
}

Sprite* WorkshopStep::pieceUnder(const std::vector<Sprite*>& pieces, const Vec2& world,
                                 const std::function<bool(const Sprite*)>& ok) {
    Sprite* nearest = nullptr;
    float nearestDistance = 0;
    for (Sprite* p : pieces) {
        if (!p->isVisible() || (ok && !ok(p)))
            continue;
        const Rect box = p->getWorldBoundingBox();
        // A direct hit wins at once, even over an earlier piece whose enlarged area also holds the
        // point.
        if (box.containsPoint(world))
            return p;
        // For a 20 × 30 box centred on (100, 100) the area becomes 48 × 48, from 76 to 124 each
        // way. A finger at (120, 100) misses the box but still takes the piece, at distance 20. A
        // side already longer than 48 keeps its length.
        const float w = std::max(box.size.width, kMinTouchSize), h = std::max(box.size.height, kMinTouchSize);
        const Rect area(box.midX() - w / 2, box.midY() - h / 2, w, h);
        if (!area.containsPoint(world))
            continue;
        const float d = world.distance(Vec2(box.midX(), box.midY()));
        // The strict comparison keeps the earlier piece when two are equally near.
        if (!nearest || d < nearestDistance)
            nearest = p, nearestDistance = d;
    }
    return nearest;
}

std::vector<Sprite*> WorkshopStep::childrenNamed(const Node* belt, const std::string& name) {
    std::vector<Sprite*> out;
    for (Node* c : belt->getChildren())
        if (c->getName() == name)
            if (auto* s = dynamic_cast<Sprite*>(c))
                out.push_back(s);
    return out;
}

Sprite* WorkshopStep::targetUnderProxy(const std::vector<Sprite*>& targets,
                                       const std::function<bool(const Sprite*)>& ok) const {
    // These are the nodes' own bounding boxes, not the world boxes pieceUnder uses, so targets
    // must lie in the same coordinate space as the proxy. Any overlap is enough, and list order
    // decides between several matches.
    const Rect proxyBox = dragProxy->getBoundingBox();
    for (Sprite* t : targets)
        if (t->getName() == dragProxy->getName() && (!ok || ok(t)) &&
            t->getBoundingBox().intersectsRect(proxyBox))
            return t;
    return nullptr;
}

void WorkshopStep::glideProxy(const Vec2& to, float time, bool settle, std::function<void()> then) {
    // With `settle`, `then` runs after `time` + 0.4 + 0.25 s, so 0.95 s for a `time` of 0.3. The
    // proxy is left visible at `to`.
    dragProxy->runAction(Sequence::create({
        EaseSineInOut::create(MoveTo::create(time, to)),
        settle ? EaseSineInOut::create(ScaleTo::create(0.4f, 1.2f)) : nullptr,
        settle ? EaseBackInOut::create(ScaleTo::create(0.25f, 1.0f)) : nullptr,
        CallFunc::create(std::move(then)),
    }));
}

void WorkshopStep::returnPiece(Sprite* piece, float scale) {
    dragProxy->runAction(Sequence::create(
        Spawn::create(EaseSineInOut::create(JumpBy::create(0.25f, Vec2(0, 0), 20, 1)),
                      EaseBackIn::create(ScaleTo::create(0.15f, 0))),
        CallFunc::create([this, piece, scale] {
            // Drags are allowed again before the piece has grown back. `piece` is held as a plain
            // pointer until this callback, 0.25 s after the call, so it must still exist then.
            frozen = false;
            dragProxy->setVisible(false);
            dragProxy->setName("");
            dragProxy->setTag(-1);
            if (!piece)
                return;
            piece->setScale(0);
            piece->setVisible(true);
            piece->runAction(Spawn::create(EaseSineInOut::create(JumpBy::create(0.25f, Vec2(0, 0), 20, 1)),
                                           EaseBackOut::create(ScaleTo::create(0.15f, scale))));
        })));
}

void WorkshopStep::dropFallAway(float restScale) {
    // A quick release can come while liftProxy's 0.3 s growth is still running; stopping it keeps
    // it from changing the scale during the fall.
    dragProxy->stopAllActions();
    dragProxy->setOpacity(255);
    dragProxy->runAction(Sequence::create(
        Spawn::create(EaseSineInOut::create(RotateTo::create(0.4f, 45)),
                      EaseSineInOut::create(MoveBy::create(0.5f, Vec2(0, -100))), FadeOut::create(0.4f)),
        CallFunc::create([this, restScale] {
            // Runs after 0.5 s, when the longest part, the fall, is over. Scale and rotation are
            // put back here because liftProxy does not reset the rotation and may grow from the
            // current scale.
            dragProxy->setVisible(false);
            dragProxy->setTag(-1);
            dragProxy->setScale(restScale);
            dragProxy->setRotation(0);
            frozen = false;
        })));
}

void WorkshopStep::describeMembers(SceneMembers& out) const {
    // The common scene members go in first, followed by the state of the hint and the drag.
    ZeltoScene::describeMembers(out);
    out.add("hintShown", hintShown_);
    out.add("activeTouchId", activeTouchId);
    out.add("dragging", dragging);
    out.add("finished", finished);
}
