#pragma once
// Workshop step 2: drawing the circuit. One of three printed circuit boards (chosen with the
// step's own generator and kept in CustomVar::ID_SOLDER for step 4) shows the unlit traces of
// its lines with white dots at their ends. A stroke starts on a dot of an unfinished line and
// lights the line once the finger has passed each of its checkpoints, in any order; lifting
// the finger earlier discards the stroke. A golden trail and a spark follow the finger with
// the looping solder sound. When every line is lit the mini result dialog praises the child
// and the Next button appears.
//
// Node names a driver can look for: each line image is named "ConnectLine" + (board + 1);
// describeMembers lists every line with its dots and checkpoints at their world positions
// ("line.<k>.dot.<i>.x/y", "line.<k>.cp.<i>.x/y/passed"); the buttons are "btnMenu" and
// "btnNext".
#include <random>
#include <string>
#include <vector>

#include "Classes/workshop/CircuitBoardParts.h"
#include "Classes/workshop/WorkshopStep.h"
#include "engine/base/Types.h"

namespace eng {
class DrawNode;
class Sprite;
} // namespace eng

class TKB0700_SceneStep2Sirkuit : public WorkshopStep {
public:
    // One circuit line of a board (static data, design coordinates).
    using stDataSirkuit = circuitboard::BoardLine;
    // One circuit line on screen.
    struct stGarisSirkuit {
        bool done = false;
        eng::Sprite* lineImage = nullptr;
        std::vector<eng::Sprite*> dotSprites;        // "PucukKomponen0.png", lit: "PucukKomponen1.png"
        std::vector<eng::Sprite*> checkpointSprites; // invisible; passed when the scale is 0
    };

    static eng::Scene* scene();
    static TKB0700_SceneStep2Sirkuit* create();
    bool init() override;

    // The three boards, indexed by CustomVar::ID_SOLDER.
    static std::vector<std::vector<stDataSirkuit>> boardTable();
    // The board the step's generator chooses: 0, 1, 2 shuffled, the first taken.
    static int chooseBoard(std::mt19937& rng);

    // ---- state (frozen, nextTarget: 0 menu, 1 step 3, rx, buttonMenu, captionPanel, hintFinger —
    // from the kit) ----
    int currentLine = -1;
    int solderSoundId = -1;
    bool drawing = false;
    std::vector<std::vector<stDataSirkuit>> boards;
    std::vector<stGarisSirkuit> lines;
    eng::DrawNode* trail = nullptr;
    eng::Sprite* background = nullptr;
    eng::Sprite* pcbBoard = nullptr;
    eng::Sprite* solderSpark = nullptr;
    // Developer markers (Space adds one, Backspace removes them, Enter logs them).
    std::vector<eng::Sprite*> markers;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void Finish();

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode code, eng::Event* event) override;

    // frozen, nextTarget, board, currentLine, activeTouchId, drawing, finished, lineCount,
    // linesDone, trailDots, hintShown, hintLine; per line "line.<k>.done/.name", its dots
    // "line.<k>.dot.<i>.x/y" (where a stroke starts) and checkpoints "line.<k>.cp.<i>.x/y/passed"
    // (world positions; a stroke through all of them lights the line).
    void describeMembers(SceneMembers& out) const override;

private:
    // The stroke ends: the spark and the trail go, the soldering sound stops.
    void endStroke();
    void completeLine(stGarisSirkuit& line);
    std::string lineImageName(size_t k, bool lit) const;

    int board_ = 0;
    int hintLine_ = -1;
    // Lines whose dots the current stroke lit (several when dots lie under one finger).
    std::vector<size_t> strokeLines_;
};
