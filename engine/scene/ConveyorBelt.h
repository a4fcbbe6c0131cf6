#pragma once
// An endless conveyor belt seen through a window.
//
// The belt is a clipping node: its stencil is the window, and everything on the belt is one of
// its children. The surface is two copies of one tile side by side (`startTiles`): both scroll
// left by one tile width every `period` seconds and each jumps back to the right end when it has
// left the window, so the surface never ends and never gaps. Riders (`addRider`) are ordinary
// children that travel left at the surface's speed and remove themselves after a given distance,
// typically when they have crossed the window; a rider taken off the belt earlier (picked up,
// removeChild) simply stops riding. Riders can be added and removed at any moment while the belt
// runs, so a belt that receives a rider every second for hours keeps a bounded number of
// children. `stop` halts tiles and riders where they are.
//
// Usage:
//   auto* belt = ConveyorBelt::create(Sprite::create("panel.png"));   // window = panel shape
//   belt->addChild(tileA); belt->addChild(tileB);                    // tileA at (0, 0)
//   belt->startTiles(tileA, tileB, 6.0f);                            // tileB goes to (w, 0)
//   belt->addChild(box); box->setPosition(belt->getTileWidth() / 2, 0);
//   belt->addRider(box, belt->getTileWidth());                       // crosses, then removed
#include "engine/scene/ClippingNode.h"

namespace eng {

class ConveyorBelt : public ClippingNode {
public:
    // Tag of the actions the belt runs on its tiles and riders.
    static constexpr int kMotionTag = 0x6265;

    static ConveyorBelt* create(Node* stencil);

    // Starts the endless surface with two tiles that are already children of the belt. `a`
    // stays where it is; `b` is placed one tile width (a's bounding-box width) to its right.
    // Both move left by one tile width per `period` seconds, for ever, until stop().
    void startTiles(Node* a, Node* b, float period);

    // Makes a child of the belt ride on it: it moves left at the surface's speed and removes
    // itself once it has travelled `distance` points. On a belt that is not moving the rider
    // stays where it is. A node that is not a child of this belt is left alone.
    void addRider(Node* rider, float distance);

    // Halts every child (tiles and riders) where it is; the belt stays stopped until the tiles
    // are started again.
    void stop();

    float getTileWidth() const { return tileWidth_; }
    float getPeriod() const { return period_; }
    // Points per second of the surface.
    float getSpeed() const { return period_ > 0 ? tileWidth_ / period_ : 0; }
    bool isMoving() const { return moving_; }
    Node* getTileA() const { return tileA_; }
    Node* getTileB() const { return tileB_; }

    // Riders are removed through the normal child removal; the tile pointers are cleared too.
    void removeChild(Node* child, bool cleanup = true) override;

private:
    Node* tileA_ = nullptr;
    Node* tileB_ = nullptr;
    float tileWidth_ = 0;
    float period_ = 0;
    bool moving_ = false;
};

} // namespace eng
