#pragma once
// Workshop step 5: placing the chip. An empty socket on the board shows one of five chip
// shapes; a conveyor belt along the bottom runs right to left and brings a chip of a random
// shape every second. The child drags the matching chip off the belt onto the socket: a wrong
// chip falls away and is lost, the right one snaps in with a sparkle, the mini result dialog
// praises, the belt slides out and the Next button appears.
//
// Node names a driver can look for: "belt" (its chips are children named "CHIP", tagged with
// their shape 1 … 5), "beltFrame", "chipSocket" (tagged with the shape it takes), "dragProxy",
// "hintFinger", "btnMenu", "btnNext". describeMembers lists the visible chips on the belt with
// their world centres ("chip.<i>.tag/.x/.y") and the socket's ("socket.x/.y").
// Built on the workshop step kit (WorkshopStep): buttons, hint finger, Next reveal, leaving by
// the scene-flow table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Classes/workshop/WorkshopStep.h"

namespace eng {
class ConveyorBelt;
class Sprite;
} // namespace eng

class TKB0700_SceneStep5Chip : public WorkshopStep {
public:
    static eng::Scene* scene();
    static TKB0700_SceneStep5Chip* create();
    bool init() override;

    // Where the shapes come from. Unset: each draw seeds a fresh MT19937 from /dev/urandom (or
    // WorkshopStep::seedForTests) and takes the first of 1 … 5 after a forward Fisher–Yates
    // pass. Tests script the shapes.
    static std::function<int()> drawForTests;
    // No scripted shapes: the step draws its own again.
    static void reset();
    static int randomShape();
    // The draw for one seed.
    static int shapeForSeed(uint32_t seed);

    // ---- state (frozen, nextTarget: 0 menu, 1 step 6; rx, hintFinger, buttonMenu — from
    // WorkshopStep) ----
    int targetNumber = 0;
    int lampOutIndex = 4;
    int lampInIndex = 0;
    int conveyorSoundId = -1;
    bool chipPlaced = false;
    float panelWidth = 0;
    std::vector<eng::Sprite*> lamps;
    eng::ConveyorBelt* belt = nullptr;
    eng::Sprite* beltFrame = nullptr;
    eng::Sprite* chipSocket = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;
    void generateChip();
    void Finish();

    // The chips riding on the belt now (children named "CHIP"), in child order.
    std::vector<eng::Sprite*> beltChips() const;

    void describeMembers(SceneMembers& out) const override;

private:
    // The drag (the kit's): chips off the belt, dropped on the socket of their shape.
    bool dragLocked() const override { return frozen || chipPlaced; }
    eng::Sprite* pieceAt(const eng::Vec2& world) override;
    void pickUp(eng::Sprite* piece, const eng::Vec2& at) override;
    eng::Node* dropTarget() override;
    void acceptDrop(eng::Node* target) override;
    void rejectDrop() override;
    void lampTick();
    void placed();
};
