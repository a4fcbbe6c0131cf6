#pragma once
// Pieces the workshop steps 4 and 5 build alike: the menu and next buttons, the caption label,
// the hint finger and its loop, the next button's reveal, the spark that marks a working tool,
// the board handles, the idle wiggle of a tool on its tray, the urandom-seeded shape draw and
// the way a step leaves.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace eng {
class Action;
class Label;
class Menu;
class MenuButton;
class Node;
class Sprite;
} // namespace eng
class ZeltoScene;

namespace workshop {

// The sprite of this image, or an empty sprite when it is missing (the loader has logged it).
eng::Sprite* spriteOrEmpty(const std::string& name);

// The menu (at (0, 0), z-order 100) with btnMenu at (61, 713) and btnNext at (970 + 2·rx, 713),
// both raised by CustomVar::offsetY; btnNext turned 90° at scale 0 until revealed. Sets the
// scene's btnMenu and btnNext.
eng::Menu* addButtons(ZeltoScene* scene, const std::string& assetPrefix, float rx);

// The caption: Delius 42 in a 664 x 113 box, centred, shrunk to fit, white, centred in the plate.
eng::Label* captionLabel(eng::Node* plate, const std::string& text);

// The two handles of a circuit board: `left` at (-W/2 - w/2 + 40, 80) from the board's centre,
// `right` mirrored at (W/2 + w/2 - 40, 170).
void addBoardHandles(eng::Sprite* board, eng::Sprite* left, eng::Sprite* right);

// The soldering spark: hidden, opacity cascading, a sun emitter of 12 particles with the given
// texture at half scale on its centre, pulsing and turning for ever.
eng::Sprite* solderSpark(eng::Sprite* spark, const std::string& particleTexture);

// The hint finger: rotated -90°, hidden, named "hintFinger".
eng::Sprite* hintFinger(eng::Sprite* finger);
// Shows the finger and loops it for ever from `from` to `to` (scale 1.2, fade in while settling
// to 1.0, a 1 s move, fade out, a 1 s pause).
void runHint(eng::Sprite* finger, const eng::Vec2& from, const eng::Vec2& to);
// Stops and hides the finger when it is still looping; true when it did.
bool stopHint(eng::Sprite* finger);

// The next button's entrance (jump, scale up, turn to 180°) followed by its endless wobble.
void revealNextButton(eng::MenuButton* btnNext);

// A tool waiting on its tray: breathing three times, a bigger pulse and a shake, for ever.
eng::Action* toolIdleWiggle();

// One value from /dev/urandom (the system's random device when that cannot be read).
uint32_t urandomSeed();
// 1 … count drawn as the steps draw: a forward Fisher–Yates pass over 1 … count with a generator
// seeded from `seed`, taking the first entry.
int shuffledFirst(int count, uint32_t seed);

enum class Step { Solder, Chip };
// Replaces the running scene as the closing callback of a step does: nextTarget 1 to the step
// after `from`, 0 to the robot menu; other values do nothing.
void leaveStep(int nextTarget, Step from);

} // namespace workshop
