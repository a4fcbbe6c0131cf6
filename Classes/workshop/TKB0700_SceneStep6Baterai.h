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
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Classes/shell/ZeltoScene.h"
#include "engine/base/Types.h"

namespace eng {
class ClippingNode;
class Menu;
class ProgressTimer;
class Sprite;
} // namespace eng

class TKB0700_SceneStep6Baterai : public ZeltoScene {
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

    // Where each random draw takes its seed (a fresh generator per draw). Unset: one value from
    // /dev/urandom per draw. Tests install a source of known seeds.
    static std::function<uint32_t()> seedForTests;
    // Fills a list with lo … hi, shuffles it (forward Fisher–Yates) with a freshly seeded
    // MT19937 and returns the first entry.
    static int drawNumber(int lo, int hi);

    void generateBaterai();
    void Finish();

    // ---- state (frozen, nextTarget: 0 menu, 1 step 7 — from ZeltoScene) ----
    int batteryCount = 0;
    int insertedCount = 0;
    int conveyorSoundId = -1;
    int activeTouchId = -1;
    bool dragging = false;
    bool finished = false;
    float rx = 0;
    float panelWidth = 0;
    int layoutIndex = 0;
    std::vector<std::vector<stDataBaterai>> layouts;
    std::vector<eng::Sprite*> slots; // layout order; named after the image; tag 99 when filled
    eng::Menu* buttonMenu = nullptr;
    eng::ClippingNode* belt = nullptr;
    eng::ProgressTimer* chargeBar = nullptr;
    eng::Sprite* batteryHolder = nullptr;
    eng::Sprite* dragProxy = nullptr;
    eng::Sprite* beltFrame = nullptr;
    eng::Sprite* hintFinger = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;
    void afterClosing() override;

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // frozen, nextTarget, layoutIndex, batteryCount, insertedCount, dragging, finished,
    // activeTouchId, charge (the indicator's percentage); "slot.<i>.name/.x/.y/.filled" for each
    // place (where to drop); "belt.<j>.kind/.x/.y" for each battery on the belt that lies in
    // the belt's window (where to press); "proxy.kind".
    void describeMembers(SceneMembers& out) const override;

private:
    eng::Sprite* ownSprite(const std::string& file);
    // The belt: a window with two panels looping right to left, one panel width every 6 s, and
    // the batteries that ride on it.
    void buildBelt();
    void putOnBelt(eng::Sprite* battery);
    void slideBeltOut();
    void hideHint();
    void dropInto(eng::Sprite* slot);
    void dropLost();
    void insertionStep();
    void resetProxy();

    bool hintShown_ = false;
};
