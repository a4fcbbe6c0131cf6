#pragma once
// Runs the actions of every node. Each running action retains its target, so a node cannot be
// destroyed while its actions run; removing a node with cleanup stops them.
#include <cstddef>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    static ActionManager& instance();

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void removeAll();

    // Steps every action of every unpaused target. Actions added during the step start in the
    // next frame.
    void update(float dt);

private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions; // retained; null marks a removed slot
        bool paused = false;
        bool removed = false;
    };
    Entry* find(const Node* target) const;
    void compact();

    mutable std::vector<Entry*> entries_;
    bool updating_ = false;
};

} // namespace eng
