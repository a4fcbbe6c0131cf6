#pragma once
// Workshop step 7: playing with the robot. The finished robot (CustomVar::ID_ROBOT) stands in the
// middle; a tap on it plays its next trick ("Klik1", "Klik2", "Klik3", then again) with its own
// sound. An eight-key piano at the left edge plays a scale while its keys and lamps light up.
// The charge indicator starts full and drains by a fixed step each frame (10000 frames from
// full to empty); then the robot slumps with the low-battery sound, a caption says its energy
// is used up and Next leads back to step 6 for new batteries.
//
// Node names a driver can look for: the robot carries its data name ("TKB0700_Robot7"), the
// piano keys "piano.<k>" (k = 1 … 8, top to bottom) with their "PIANO_ON" child, the lamps
// "lamp.<k>" with their "LAMPU_ON" child, "chargeBar", "captionPanel", "btnMenu", "btnNext".
#include <string>
#include <vector>

#include "Classes/workshop/WorkshopStep.h"
#include "engine/scene/ProgressDrain.h"

namespace eng {
class ProgressTimer;
class Sprite;
} // namespace eng
namespace skel {
class SkeletonAnimation;
}

class TKB0700_SceneStep7Bermain : public WorkshopStep {
public:
    struct stPiano {
        eng::Sprite* button = nullptr; // tag 0 released, 99 held; child "PIANO_ON"
        eng::Sprite* lamp = nullptr;   // tag = the key's number 1 … 8; child "LAMPU_ON"
    };

    // Full to empty, per frame, in per cent of the bar.
    static constexpr float kDrainPerFrame = 0.01f;

    static eng::Scene* scene();
    static TKB0700_SceneStep7Bermain* create();
    bool init() override;

    void update(float dt) override;
    void animBateraiHabis();

    // ---- state (frozen, nextTarget: 0 menu, 1 back to step 6 — from ZeltoScene; rx,
    // buttonMenu, captionPanel — from WorkshopStep) ----
    int robotSoundId = -1;
    int noteSoundId = -1;
    int clickIndex = 1;
    int lowBatterySoundId = -1;
    bool batteryEmpty = false;
    bool emptyShown = false;
    std::vector<stPiano> pianoKeys; // top to bottom, numbers 1 … 8
    eng::ProgressTimer* chargeBar = nullptr;
    skel::SkeletonAnimation* robot = nullptr;

    void playOpening() override;
    void playClosing() override;

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // A touch the system took away releases the keys but plays no trick.
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    // frozen, nextTarget, clickIndex, batteryEmpty, emptyShown, charge, drainFrames (frames
    // drained so far), robot.name, robot.tag, robot.animation (track 1), robot.x/.y (centre of
    // the hit area), "key.<k>.x/.y/.held/.lit" for k = 1 … 8.
    void describeMembers(SceneMembers& out) const override;

private:
    void playKeyAt(const eng::Vec2& at);
    void releaseKeys();
    void setKey(const stPiano& key, bool held);
    eng::Rect robotHitArea() const;
    void trick();
    void showEmpty();

    eng::ProgressDrain drain_;
};
