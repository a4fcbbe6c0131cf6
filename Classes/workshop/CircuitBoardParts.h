#pragma once
// Pieces of the circuit-board steps (drawing the lines, soldering): the boards' lines, the
// board's two handles and the soldering spark with its particle emitter.
#include <string>
#include <vector>

#include "engine/base/Types.h"

#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
} // namespace eng

namespace circuitboard {

// One circuit line of a board (design coordinates).
struct BoardLine {
    eng::Vec2 position;                 // centre of the line's image ("ConnectLine<board><letter>1.png")
    std::vector<eng::Vec2> dots;        // start dots at the line's ends; the joints to solder
    std::vector<eng::Vec2> checkpoints; // where the drawing finger passes, in drawing order
};

// The three boards, indexed by CustomVar::ID_SOLDER; each board's lines in letter order (A, B …).
const std::vector<std::vector<BoardLine>>& boardTable();

// The board steps' scene: `background` in the middle of the design area, then `board` (named
// "pcbBoard") at (512 + rx, 425) with its two handles (addHandles), all on `layer`. Returns
// `board`.
eng::Sprite* addBoard(eng::Node* layer, float rx, eng::Sprite* background, eng::Sprite* board, eng::Sprite* leftHandle,
                      eng::Sprite* rightHandle);

// The two handles of a board: `left` at (-W/2 - w/2 + 40, 80) from the board's centre and
// `right`, mirrored, at (W/2 + w/2 - 40, 170) (W: board width, w: handle width).
void addHandles(eng::Sprite* board, eng::Sprite* left, eng::Sprite* right);

// Makes `spark` the soldering spark: hidden, opacity cascading to its child, a sun emitter of
// 12 particles with the given texture at half scale on its centre (life 0.25 ± 0.35, speed
// 150 ± 125, spread 50 × 50, any start spin, white with black variation (only the opacity
// varies), not additive), pulsing (0.85 ↔ 1.0 every 0.25 s) and turning 15° a second for ever.
// Returns `spark`, named "solderSpark"; its emitter is named "sparks".
eng::Sprite* makeSolderSpark(eng::Sprite* spark, const std::string& particleTexture);

// Moves the spark to `at` and shows it. Coming out of hiding, its emitter starts afresh: the
// particles it gave off while hidden, where it rested, are dropped.
void showSpark(eng::Sprite* spark, const eng::Vec2& at);

} // namespace circuitboard
