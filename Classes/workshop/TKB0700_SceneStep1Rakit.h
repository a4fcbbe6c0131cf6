#pragma once
// Workshop step 1: assembling the robot body. The chosen robot (CustomVar::ID_ROBOT) stands in
// the middle as outlines ("Rakit" images); its parts lie shuffled on a conveyor at the right
// edge. The child drags each part onto its outline, eyes before their eyelids. When all are
// placed the robot's skeleton plays "Rangkai", the mini result dialog praises the child and the
// Next button appears.
//
// Node names a driver can look for: a conveyor piece, its outline and its part image all carry
// the part's name (the part's file name, or "MATA" / "KELOPAK_MATA" for eyes and eyelids);
// describeMembers lists them with their world centres ("piece.<j>.*", "outline.<i>.*").
// A placed part image is renamed "DONE_BODY", "DONE_MATA" or "DONE_KELOPAK_MATA". The proxy
// under the finger takes the piece's name during a drag (and "" otherwise); the buttons are
// "btnMenu" and "btnNext".
//
// Built on the workshop step kit (WorkshopStep): buttons, caption, hint finger, generator
// seam and the next-button reveal come from there.
#include <random>
#include <string>
#include <vector>

#include "Classes/workshop/WorkshopStep.h"
#include "engine/base/Types.h"

namespace eng {
class Sprite;
} // namespace eng
namespace skel {
class SkeletonAnimation;
}

class TKB0700_SceneStep1Rakit : public WorkshopStep {
public:
    struct stPartRobot {
        std::string name; // "" body part, "MATA" eye, "KELOPAK_MATA" eyelid
        std::string file;
        eng::Vec2 position;
    };
    struct stDataRobot {
        std::string letter;
        eng::Vec2 position; // centre of the circuit picture
        std::vector<stPartRobot> parts;
    };

    static eng::Scene* scene();
    static TKB0700_SceneStep1Rakit* create();
    bool init() override;

    // The twelve robots, in menu order.
    static std::vector<stDataRobot> robotTable();
    // Builds `robots` and selects the entry at CustomVar::ID_ROBOT.
    void initRobot();

    // The conveyor's shuffle: the kit's forward Fisher–Yates pass (its seed: seedForTests).
    static void shufflePart(std::vector<stPartRobot>& parts, std::mt19937& rng);

    // ---- state (frozen, nextTarget: 0 menu, 1 next — from ZeltoScene; rx, captionPanel,
    // hintFinger, buttonMenu — from WorkshopStep) ----
    int partCount = 0;
    int placedCount = 0;
    float robotShift = 0;
    std::string robotLetter;
    eng::Vec2 circuitPosition;
    std::vector<stPartRobot> parts; // shuffled after the outlines are built
    std::vector<stDataRobot> robots;
    std::vector<eng::Sprite*> conveyorPieces; // conveyor order; tag = index here
    std::vector<eng::Sprite*> partImages;     // table order; tag = table index
    std::vector<eng::Sprite*> outlines;       // table order; tag = table index
    eng::Sprite* background = nullptr;
    eng::Sprite* circuitImage = nullptr;
    eng::Sprite* conveyorPanel = nullptr;
    eng::Sprite* panelFrame = nullptr;
    skel::SkeletonAnimation* robotSkeleton = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    // The robot comes alive, 3.9 s after the last part: the caption rises, the circuit
    // blinks, the next button appears.
    void Finish();

    void onKeyPressed(eng::KeyCode code, eng::Event* event) override;

    // frozen, nextTarget, partCount, placedCount, activeTouchId, dragging, finished, robotLetter,
    // robotShift, hintShown; "piece.<j>.name/.x/.y/.visible" for each conveyor piece (world
    // centre: where to press to pick it up); "outline.<i>.name/.x/.y/.visible" for each outline
    // in table order (where to drop; an eyelid goes on a placed eye, "part.<i>.name" shows
    // which are done); "proxy.name".
    void describeMembers(SceneMembers& out) const override;

private:
    void buildConveyor();
    void buildRobot();
    void fillConveyor();
    // The drag (the kit's): pieces on the conveyor, dropped on the outline of their part.
    eng::Sprite* pieceAt(const eng::Vec2& world) override;
    void pickUp(eng::Sprite* piece, const eng::Vec2& at) override;
    eng::Node* dropTarget() override;
    void acceptDrop(eng::Node* target) override;
    void rejectDrop() override;
    // The conveyor piece on the proxy (by its tag), or none.
    eng::Sprite* draggedPiece() const;
    void stopOutlineBlink();
    void complete();
};
