#pragma once
// The base of every workshop step. It carries what the steps share, so that a step's own files
// hold its tables and its game only:
//
// - the frozen rules of the menu and next buttons, the back key as the menu button, the music
//   stopped when leaving to the menu, and leaving by the scene-flow table (from ZeltoScene, by
//   the step's row: kind Workshop for steps 1 to 5, WorkshopLate for 6 and 7);
// - addStepButtons: the menu button at (61, 713 + dy) and the next button at (2·rx + 970,
//   713 + dy), turned 90° and at scale 0 until revealNextButton, in `buttonMenu` (z-order 100);
// - addCaption: the caption panel with its label (Delius 42, 664 × 113, centred, shrunk to
//   fit, white), English whenever the language is not Indonesian;
// - addHintFinger / showHint / hideHint: the finger that shows the first move;
// - the seedable random seam: each step seeds its own MT19937 once (stepRng) from /dev/urandom,
//   or from seedForTests when a test set it; shuffleForward is the forward Fisher–Yates pass;
// - revealNextButton: the next button jumps in, turns to 180° and then wobbles every second;
// - the drag from a belt (steps 1, 3, 5, 6): one finger at a time picks a piece (pieceAt), a
//   proxy follows the finger, the release drops it on what dropTarget finds (acceptDrop) or
//   nowhere (rejectDrop); a cancelled touch is a refused drop; the accept and reject
//   animations of the proxy;
// - celebrate: sparkles, "cring", the mini result dialog at +1.6 s, the step's finish 2.3 s
//   after that;
// - describeMembers: the common members plus "hintShown", "activeTouchId", "dragging" and
//   "finished".
//
// See Classes/workshop/README.md for adding a step.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Classes/scene/ZeltoScene.h"
#include "engine/base/Types.h"
#include "engine/scene/MenuButton.h"

namespace eng {
class ConveyorBelt;
class FiniteTimeAction;
class Label;
class Menu;
class Node;
class Sprite;
} // namespace eng

class WorkshopStep : public ZeltoScene {
public:
    // Where every step's generator takes its seed. Unset: one value from /dev/urandom. Tests
    // set a fixed seed to get a known order.
    static std::optional<uint32_t> seedForTests;
    // No fixed seed: the steps draw from /dev/urandom again.
    static void reset();

    // The skeleton of robot 0 … 11 (steps 1 and 7 show it; the scene flow prepares it).
    static std::string robotSkeletonName(int robot) { return "TKB0700_Robot" + std::to_string(robot + 1); }

    // The forward Fisher–Yates pass the steps shuffle with (k drawn from 0 … remaining - 1).
    template <class T> static void shuffleForward(std::vector<T>& list, std::mt19937& rng) {
        if (list.size() < 2)
            return;
        for (size_t p = 0; p + 1 < list.size(); ++p) {
            std::uniform_int_distribution<size_t> pick(0, list.size() - p - 1);
            const size_t k = pick(rng);
            if (k != 0)
                std::swap(list[p], list[p + k]);
        }
    }

    float rx = 0; // GlobalVar::relativeSize.x when the step was built
    eng::Menu* buttonMenu = nullptr;
    eng::Sprite* captionPanel = nullptr;
    eng::Label* captionLabel = nullptr;
    eng::Sprite* hintFinger = nullptr;
    bool finished = false; // the step's game is won (no more drags)

    // The drag from a belt: the finger that holds the proxy (-1: none), whether a piece is on
    // the proxy, and the proxy itself (name and tag those of the piece while dragging).
    int activeTouchId = -1;
    bool dragging = false;
    eng::Sprite* dragProxy = nullptr;

    void describeMembers(SceneMembers& out) const override;

    // The drag's touch handlers; a step with a game of its own overrides them.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

protected:
    // The common part of a step's build: the scene's own (ZeltoScene::initScene with touches
    // and keys), rx, nextTarget 0, frozen cleared, the step's generator seeded.
    bool initStep(SceneId id);

    // The step's generator (seeded in initStep).
    std::mt19937& stepRng() { return rng_; }
    static uint32_t urandomSeed();

    // A sprite of the step's asset folder; an empty sprite when the file is missing (the
    // loader has logged and flagged it).
    eng::Sprite* sprite(const std::string& file);
    // A button from an image, or an empty one when the image is missing.
    static eng::MenuButton* buttonOrEmpty(const std::string& file, eng::MenuButton::Callback cb);

    // The menu and next buttons (file names as the loader takes them) in `buttonMenu`.
    void addStepButtons(const std::string& menuFile, const std::string& nextFile, float dy = 0);
    // The caption panel at `position` with its label; returns the panel.
    eng::Sprite* addCaption(const std::string& panelFile, const eng::Vec2& position,
                            const std::string& indonesian, const std::string& english);
    // The hint finger (rotation −90, hidden, z-order 99).
    void addHintFinger(const std::string& file);
    // The finger appears at `from`, moves to `to`, fades, and again, until hideHint.
    void showHint(const eng::Vec2& from, const eng::Vec2& to);
    // The same with the finger's way from `from` given as an action (a path along a trace).
    void showHint(const eng::Vec2& from, eng::FiniteTimeAction* travel);
    // Hides the finger when it is showing.
    void hideHint();
    bool hintShown() const { return hintShown_; }

    // The next button jumps in, grows to full size, turns to 180° and then wobbles every second.
    void revealNextButton();

    // The praise when a step is done: sparkles over the middle, "cring", the mini result
    // dialog 1.6 s later and `then` (the step's Finish) 2.3 s after the dialog.
    void celebrate(std::function<void()> then);

    // ---- the drag from a belt ----
    // The hooks a dragging step fills in. No press is taken while dragLocked (frozen or
    // finished by default). pieceAt: the piece under the finger (world point), or none. pickUp: the
    // piece leaves the belt and the proxy shows it (liftProxy). dropTarget: where the proxy
    // lies when released, or none. acceptDrop / rejectDrop: the outcome, frozen already set.
    virtual bool dragLocked() const { return frozen || finished; }
    virtual eng::Sprite* pieceAt(const eng::Vec2& world) { return nullptr; }
    virtual void pickUp(eng::Sprite* piece, const eng::Vec2& at) {}
    virtual eng::Node* dropTarget() { return nullptr; }
    virtual void acceptDrop(eng::Node* target) {}
    virtual void rejectDrop() {}

    // The belt along the bottom edge (steps 5, 6): the frame "PanelRakitFG.png" (z 99, named
    // "beltFrame", its lower edge on the screen's) over an endless conveyor of two
    // "PanelRakit.png" tiles (z 0, named "belt", window of the same picture) moving one tile
    // width every 6 s. The pictures come from `folder` ("" for the shared ones).
    struct BottomBelt {
        eng::Sprite* frame = nullptr;
        eng::ConveyorBelt* belt = nullptr;
        float tileWidth = 0;
    };
    BottomBelt addBottomBelt(const std::string& folder);

    // The proxy (a picture of the step's folder): hidden, at `scale`, tag -1, name "", z 99.
    void addDragProxy(const std::string& file, float scale);
    // The proxy shows `image` (of the step's folder) at `at`, named and tagged as the piece;
    // at full size at once, or growing there from its own scale in 0.3 s.
    void liftProxy(const std::string& image, const eng::Vec2& at, const std::string& name, int tag,
                   bool grow);
    // The piece a finger at `world` takes: of `pieces` that show and that `ok` accepts (no
    // test: all), the first whose box holds `world`; else the one whose touch area (its box
    // grown to at least kMinTouchSize design points each way, about its centre) holds `world`
    // with its centre nearest, so small pieces are as easy to take as large ones.
    static constexpr float kMinTouchSize = 48;
    static eng::Sprite* pieceUnder(const std::vector<eng::Sprite*>& pieces, const eng::Vec2& world,
                                   const std::function<bool(const eng::Sprite*)>& ok = nullptr);
    // The children of `belt` named `name`, in child order.
    static std::vector<eng::Sprite*> childrenNamed(const eng::Node* belt, const std::string& name);
    // The first of `targets` named as the proxy whose box meets the proxy's and that `ok`
    // accepts (no test: all).
    eng::Sprite* targetUnderProxy(const std::vector<eng::Sprite*>& targets,
                                  const std::function<bool(const eng::Sprite*)>& ok = nullptr) const;
    // Accepted: the proxy glides to `to` in `time`, then (with `settle`) swells to 1.2 and
    // settles back to full size, then `then` runs.
    void glideProxy(const eng::Vec2& to, float time, bool settle, std::function<void()> then);
    // Refused, piece kept: the proxy hops and shrinks away; then the frozen rule is lifted and
    // `piece` (when there is one) pops back at `scale`.
    void returnPiece(eng::Sprite* piece, float scale);
    // Refused, piece lost: the proxy falls away turning and fades; it is then hidden at
    // `restScale`, tag -1, unturned, and the frozen rule is lifted.
    void dropFallAway(float restScale);

private:
    std::mt19937 rng_;
    bool hintShown_ = false;
};
