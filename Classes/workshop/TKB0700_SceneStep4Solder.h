#pragma once
// Workshop step 4: soldering and trimming. The board drawn in step 2 (CustomVar::ID_SOLDER)
// lies lit on the bench; at each start dot of each line a component leg sticks out of a yellow
// circle. Phase 0: the child takes the soldering iron from its tray and moves its tip (the
// upper-left corner of the image) over every circle, which fills with solder. Phase 1: the iron
// becomes a cutter and each leg is snipped off and falls. Each phase ends with the mini result
// dialog; after the second the Next button appears.
//
// Joint states live in the tag of each solder blob: 1 not soldered, 99 soldered, -1 cut.
// Node names a driver can look for: "tool", "toolTray", "captionPanel", "captionLabel",
// "solderSpark", "hintFinger", "btnMenu", "btnNext"; blobs are "blob.<k>" with their leg child
// "PATAHAN". describeMembers lists the joints' world centres ("joint.<k>.x/.y/.tag") and where
// to press so that the tool's hot spot lands on a joint ("joint.<k>.aimX/.aimY").
// Built on the workshop step kit (WorkshopStep): buttons, caption, hint finger, Next reveal,
// leaving by the scene-flow table.
#include <string>
#include <vector>

#include "Classes/workshop/WorkshopStep.h"
#include "engine/base/Types.h"

namespace eng {
class Action;
class Sprite;
} // namespace eng

class TKB0700_SceneStep4Solder : public WorkshopStep {
public:
    struct stDataSolder {
        eng::Vec2 position;              // centre of the line's image
        std::vector<eng::Vec2> points;   // the line's solder joints (its start dots)
    };

    static eng::Scene* scene();
    static TKB0700_SceneStep4Solder* create();
    bool init() override;

    // The three boards, indexed by CustomVar::ID_SOLDER.
    static std::vector<std::vector<stDataSolder>> boardTable();

    // ---- state (frozen, nextTarget: 0 menu, 1 step 5; rx, captionPanel, captionLabel,
    // hintFinger, buttonMenu — from WorkshopStep) ----
    int boardIndex = 0;
    int solderSoundId = -1;
    bool holdingTool = false;
    bool cutAnimating = false;
    eng::Vec2 toolHome;
    int phase = 0; // 0 soldering, 1 cutting
    std::vector<std::vector<stDataSolder>> solderBoards;
    std::vector<eng::Sprite*> solderBlobs; // line order, point order
    std::vector<eng::Node*> boardNodes;    // line images, joint dots and blobs
    eng::Sprite* pcbBoard = nullptr;
    eng::Sprite* toolTray = nullptr;
    eng::Sprite* tool = nullptr;
    eng::Sprite* solderSpark = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void changeCutting();
    void Finish();

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    // The rectangle (layer coordinates) that solders or cuts, for the tool where it stands now.
    eng::Rect hotSpot() const;
    // The offset from the held tool's centre to the middle of the current phase's hot spot.
    eng::Vec2 hotSpotOffset() const;

    void describeMembers(SceneMembers& out) const override;

    // The tool's wait on its tray: breathing three times, a bigger pulse and a shake, for ever.
    static eng::Action* idleWiggle();

private:
    // A picture outside the step's folder (step 2's lit lines); empty when missing.
    static eng::Sprite* foreignSprite(const std::string& name);
    void buildCaptionAndTool();
    void buildJoints();
    void startIdle();
    void stopSolderSound();
    void hideSpark();
    void solderMove();
    void cutMove();
    // The tool's exit and the celebration shared by both phases; `then` runs 3.9 s later.
    void phaseDone(void (TKB0700_SceneStep4Solder::*then)());
};
