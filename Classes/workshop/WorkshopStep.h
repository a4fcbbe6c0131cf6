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
// - describeMembers: the common members plus "hintShown".
//
// See Classes/workshop/README.md for adding a step.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Classes/scene/ZeltoScene.h"
#include "engine/base/Types.h"
#include "engine/scene/MenuButton.h"

namespace eng {
class FiniteTimeAction;
class Label;
class Menu;
class Sprite;
} // namespace eng

class WorkshopStep : public ZeltoScene {
public:
    // Where every step's generator takes its seed. Unset: one value from /dev/urandom. Tests
    // set a fixed seed to get a known order.
    static std::optional<uint32_t> seedForTests;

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

    void describeMembers(SceneMembers& out) const override;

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
    eng::Sprite* addCaption(const std::string& panelFile, const eng::Vec2& position, const std::string& indonesian,
                            const std::string& english);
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

private:
    std::mt19937 rng_;
    bool hintShown_ = false;
};
