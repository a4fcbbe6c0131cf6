#pragma once
// The side panel of promotions beside the robot menu. Not shown in this game.
namespace eng {
class Node;
}

class ZeltoCrossAdsSide {
public:
    // Adds nothing.
    static void add(eng::Node* parent, int zOrder);
};
