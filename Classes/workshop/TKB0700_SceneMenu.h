#pragma once
// The robot selection menu, the game's home screen. In the home view a robot stands on the
// workbench beside Diza under the title; the play button zooms into the robot panel, a screen
// on the wall showing three of the twelve robots in a strip browsed by arrows or by dragging.
// Tapping the centre robot chooses it (CustomVar::ID_ROBOT) and leads to the first workshop
// step; the settings button leads through the parental gate; the back key opens the exit dialog.
//
// Node names a driver can look for: "btnHome", "btnSetting", "btnPlay", "btnNextRobot",
// "btnPrevRobot" (the five buttons), "robotStrip" (the clipping strip; its pictures are named
// "ROBOT" and tagged with their robot number 1 … 12), "stripArea", "Diza", "showRobot", "title",
// "panelTitle", "bigScrew", "smallScrew", "screwdriver".
#include <vector>

#include "Classes/scene/ZeltoScene.h"
#include "engine/base/Types.h"

namespace eng {
class ClippingNode;
class Menu;
class MenuButton;
class Sprite;
} // namespace eng
namespace skel {
class SkeletonAnimation;
}

class TKB0700_SceneMenu : public ZeltoScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneMenu* create();
    bool init() override;

    // ---- state (frozen and nextTarget come from ZeltoScene: nextTarget 1 = first workshop
    // step, 0 = settings) ----
    int panelOpen = 0;     // 0 home view, 1 robot panel view
    bool dragging = false; // a drag on the robot strip is in progress
    bool swipedLeft = false;
    bool swipedRight = false;
    bool tapWindow = false; // true for 0.15 s after a touch began on the centre robot
    float offsetX = 0;      // GlobalVar::relativeSize.x at creation
    float lastTouchX = 0;

    eng::Menu* buttonMenu = nullptr;
    eng::MenuButton* btnHome = nullptr;
    eng::MenuButton* btnSetting = nullptr;
    eng::MenuButton* btnPlay = nullptr;
    eng::MenuButton* btnNextRobot = nullptr;
    eng::MenuButton* btnPrevRobot = nullptr;
    eng::ClippingNode* robotStrip = nullptr;
    skel::SkeletonAnimation* diza = nullptr;
    skel::SkeletonAnimation* showRobot = nullptr;
    eng::Sprite* background = nullptr;
    eng::Sprite* table = nullptr;
    eng::Sprite* screenPanel = nullptr;
    eng::Sprite* title = nullptr;
    eng::Sprite* beam = nullptr;
    eng::Sprite* stripArea = nullptr;
    eng::Sprite* panelTitle = nullptr;
    eng::Sprite* bigScrew = nullptr;
    eng::Sprite* smallScrew = nullptr;
    eng::Sprite* screwdriver = nullptr;
    eng::Sprite* screwdriverHolder = nullptr;
    eng::Sprite* panelLeft = nullptr;
    eng::Sprite* panelRight = nullptr;
    eng::Sprite* panelMiddle = nullptr;
    std::vector<eng::Vec2> loosePartHomes;
    std::vector<eng::Sprite*> looseParts;  // big screw, small screw, screwdriver
    std::vector<eng::Sprite*> stripRobots; // left to right; three at rest

    // ---- life cycle ----
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;

    // ---- buttons ----
    void ButtonPlayCallback(eng::Node* sender);
    void ButtonMenuCb(eng::Node* sender);
    void ButtonSettingCallback(eng::Node* sender);
    void ButtonNextPrevCb(eng::Node* sender);

    // ---- tap animations ----
    void animTitle();
    void animRobot();
    void animDiza();
    void animMisc();

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // A cancelled touch (the app went to the background) ends a drag without choosing or
    // browsing anything.
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode code, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override {}

    // frozen, nextTarget, panelOpen, dragging, swipedLeft, swipedRight, tapWindow, offsetX,
    // lastTouchX; "stripRobots" (the numbers left to right, "1,2,3"); "strip.<i>.x"/".y" (world
    // centre of each strip picture); "centreRobot" (its number); "centreRobot.x"/".y" (world
    // centre, where a tap chooses it); the busy tags of the tappable items ("showRobotTag",
    // "dizaTag", "titleTag", "loosePart.<i>.tag"; 99 while their tap animation runs).
    void describeMembers(SceneMembers& out) const override;

    // Robot number after n in the ring 1 … 12 (and before it).
    static int nextRobotNumber(int n) { return n >= 12 ? 1 : n + 1; }
    static int prevRobotNumber(int n) { return n <= 1 ? 12 : n - 1; }
    // x of the home button for a visible width.
    static float homeButtonX(float rx, float visibleWidth);

private:
    // The build, in drawing order: the screen and the play panel, the robot window, the
    // figures and loose parts on the table, the buttons; then the idle loops.
    void buildPanels();
    void buildRobotStrip();
    void buildFigures();
    void buildButtons();
    void startIdleLoops();
    eng::Sprite* makeRobotPicture(int number);
    bool feedbackDue() const;
    void openInvitationIfDue();
    void idleSetting();
    void idlePlay();
    void idleBeam();
    void titleBreath();
    void hopLoosePart(eng::Sprite* part);
    eng::Vec2 toLayer(eng::Touch* touch) const;
    float tableHeight() const;
};
