#pragma once
// Workshop step 6: inserting the batteries. The back of the chosen robot (CustomVar::ID_ROBOT)
// fills the screen with an open battery holder of one of six layouts (two to four places of
// particular kinds). A belt along the bottom carries batteries of six kinds from right to left,
// a new random one every second. A battery dropped on a free place of its kind snaps in and the
// charge indicator rises by one share; any other drop loses the battery. When every place is
// filled the mini result dialog praises the child, the belt slides away and Next leads to step 7.
//
// Node names a driver can look for: belt batteries "BATERAI" (tag = kind 1 … 6), the places
// named after their image ("Battery4.png"; tag 99 once filled), "chargeBar", "batteryHolder",
// "btnMenu", "btnNext". describeMembers lists the places and the batteries on the belt with
// their world centres ("slot.<i>.*", "belt.<j>.*").
#include <random>
#include <string>
#include <vector>

#include "Classes/workshop/WorkshopStep.h"
#include "engine/base/Types.h"
#include "engine/scene/ConveyorBelt.h" // a full type: callers walk the belt's children

namespace eng {
class ProgressTimer;
class Sprite;
} // namespace eng

class TKB0700_SceneStep6Baterai : public WorkshopStep {
public:
    struct stDataBaterai {
        std::string image; // "Battery1.png" … "Battery6.png"; also the battery's kind
        eng::Vec2 position; // centre of the place, x in the 1024-wide design area
    };

    static eng::Scene* scene();
    static TKB0700_SceneStep6Baterai* create();
    bool init() override;

    // The six holder layouts; layout L uses the holder picture "PanelBattery" + (L + 1).
    static std::vector<std::vector<stDataBaterai>> layoutTable();
    // The background picture of the robot at this menu index.
    static std::string backgroundFor(int robot);
    // The kind number of a battery image ("Battery4.png" → 4; 0 when it is none).
    static int kindOf(const std::string& image);

    // Fills a list with lo … hi, shuffles it with the forward Fisher–Yates pass and returns the
    // first entry. The layout is drawn with the step's generator; each belt battery's kind with
    // a freshly seeded one (from /dev/urandom, or seedForTests + the battery's number in tests,
    // so that a test's belt still brings every kind).
    static int drawNumber(int lo, int hi, std::mt19937& rng);

    void generateBaterai();
    void Finish();

    // ---- state (frozen, nextTarget: 0 menu, 1 step 7 — from ZeltoScene; rx, buttonMenu,
    // hintFinger — from WorkshopStep) ----
    int batteryCount = 0;
    int insertedCount = 0;
    int conveyorSoundId = -1;
    float panelWidth = 0;
    int layoutIndex = 0;
    std::vector<std::vector<stDataBaterai>> layouts;
    std::vector<eng::Sprite*> slots; // layout order; named after the image; tag 99 when filled
    eng::ConveyorBelt* belt = nullptr;
    eng::ProgressTimer* chargeBar = nullptr;
    eng::Sprite* batteryHolder = nullptr;
    eng::Sprite* beltFrame = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // frozen, nextTarget, layoutIndex, batteryCount, insertedCount, dragging, finished,
    // activeTouchId, charge (the indicator's percentage); "slot.<i>.name/.x/.y/.filled" for each
    // place (where to drop); "belt.<j>.kind/.x/.y" for each battery on the belt that lies in
    // the belt's window (where to press); "proxy.kind".
    void describeMembers(SceneMembers& out) const override;

private:
    // The belt (the engine's conveyor): two panels looping right to left, one panel width
    // every 6 s, and the batteries that ride on it.
    void buildBelt();
    void putOnBelt(eng::Sprite* battery);
    void slideBeltOut();
    // The drag (the kit's): batteries off the belt, dropped into an empty place of their kind.
    eng::Sprite* pieceAt(const eng::Vec2& world) override;
    void pickUp(eng::Sprite* piece, const eng::Vec2& at) override;
    eng::Node* dropTarget() override;
    void acceptDrop(eng::Node* target) override;
    void rejectDrop() override;
    void insertionStep();
    void resetProxy();

    int batteriesMade_ = 0;
};
