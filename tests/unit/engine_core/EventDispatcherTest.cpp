/*
 * Checks who hears a touch or a key, and in which order. Each test runs a scene, hangs listeners
 * on its nodes and feeds input straight into the dispatcher, then compares the recorded calls with
 * an expected list. Nodes drawn later are asked first, and claiming a touch at its start decides
 * who gets its later phases. Several tests alter the tree or the listeners between touches, or in
 * the middle of one, to pin down when a new order takes effect. The Director and the dispatcher
 * are global, so the fixture starts a scene before each test and resets the Director after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {
constexpr float kDt = 1.0f / 60;

class EventTest : public ::testing::Test {
public: // the table cases below reach the helpers through a reference
    // Steps one frame so that the scene is running before a test attaches listeners; those of a
    // scene that isn't running hear nothing.
    void SetUp() override {
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(kDt);
    }
    void TearDown() override { Director::reset(); }

    // A node with a touch listener that claims when asked and records what it sees.
    Node* listening(const std::string& name, int z, bool claim, bool swallow, Node* parent = nullptr) {
        // The node goes under the given parent, or directly under the scene when there is none.
        // The callbacks copy name and claim because they run after this function has returned, and
        // they write to seen through the fixture.
        Node* n = Node::create();
        n->setName(name);
        (parent ? parent : scene)->addChild(n, z);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The return value is the claim: a listener that returns false here gets no moved, ended
        // or cancelled call for that touch.
        l->onTouchBegan = [this, name, claim](Touch* t, Event*) {
            seen.push_back(name + " began " + std::to_string(t->getId()));
            return claim;
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) { seen.push_back(name + " moved " + std::to_string(t->getId())); };
        l->onTouchEnded = [this, name](Touch* t, Event*) { seen.push_back(name + " ended " + std::to_string(t->getId())); };
        l->onTouchCancelled = [this, name](Touch* t, Event*) {
            seen.push_back(name + " cancelled " + std::to_string(t->getId()));
        };
        EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, n);
        return n;
    }
    // The position is arbitrary because the listeners do no hit test. The id stands for the finger
    // and ties the phases of one touch together.
    void touch(TouchPhase p, int id = 0) { EventDispatcher::instance().dispatchTouch(p, id, Vec2(10, 10)); }

    Scene* scene = nullptr;
    std::vector<std::string> seen;
};
} // namespace

TEST_F(EventTest, TopmostListenerFirstAndSwallowingStopsTheRest) {
    listening("low", 0, true, true);
    listening("high", 5, true, true);
    touch(TouchPhase::BEGAN);
    touch(TouchPhase::MOVED);
    touch(TouchPhase::ENDED);
    // "low" would claim too, but the touch is swallowed above it at its start, so it hears none of
    // the three phases.
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 0", "high moved 0", "high ended 0"}));
}

TEST_F(EventTest, UnclaimedOrNonSwallowedTouchesReachTheNextListener) {
    listening("low", 0, true, true);
    listening("mid", 1, true, false);  // claims but lets others see it
    // Swallowing takes effect only together with a claim: this listener asks for it but declines,
    // so the touch travels on.
    listening("high", 2, false, true); // declines
    touch(TouchPhase::BEGAN);
    touch(TouchPhase::ENDED);
    // Both "mid" and "low" claimed the touch, so both hear its end, in the same top-down order;
    // "high" declined and doesn't.
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 0", "mid began 0", "low began 0", "mid ended 0",
                                              "low ended 0"}));
}

TEST_F(EventTest, ChildDrawnAfterParentIsAskedFirstAndNegativeZAfter) {
    Node* parent = listening("parent", 0, false, true);
    listening("front", 1, false, true, parent);
    // A child with negative z is drawn before its parent, which puts it behind the parent and
    // therefore later in the asking order.
    listening("back", -1, false, true, parent);
    touch(TouchPhase::BEGAN);
    EXPECT_EQ(seen, (std::vector<std::string>{"front began 0", "parent began 0", "back began 0"}));
}

TEST_F(EventTest, FingersAreTrackedByIdIndependently) {
    listening("a", 0, true, true);
    touch(TouchPhase::BEGAN, 0);
    touch(TouchPhase::BEGAN, 1);
    touch(TouchPhase::MOVED, 1);
    // Ending finger 0 must leave the claim on finger 1 intact, which is why its end is still heard
    // on the next line.
    touch(TouchPhase::ENDED, 0);
    touch(TouchPhase::ENDED, 1);
    touch(TouchPhase::MOVED, 1); // after its end: nobody hears it
    EXPECT_EQ(seen, (std::vector<std::string>{"a began 0", "a began 1", "a moved 1", "a ended 0", "a ended 1"}));
}

TEST_F(EventTest, PausedSubtreeAndDisabledDeliveryHearNothing) {
    Node* panel = listening("panel", 0, true, true);
    listening("button", 1, true, true, panel);
    // The true extends the pause to the subtree; with the panel alone paused, the button would
    // still hear the touch.
    EventDispatcher::instance().pauseEventListenersForTarget(panel, true);
    touch(TouchPhase::BEGAN);
    EXPECT_TRUE(seen.empty());
    EventDispatcher::instance().resumeEventListenersForTarget(panel, true);
    EventDispatcher::instance().setEnabled(false);
    // Each attempt uses a new id, so no result depends on a touch begun earlier.
    touch(TouchPhase::BEGAN, 2);
    EXPECT_TRUE(seen.empty());
    EventDispatcher::instance().setEnabled(true);
    touch(TouchPhase::BEGAN, 3);
    // The button lies above the panel and swallows, so the panel is silent here although it has
    // been resumed.
    EXPECT_EQ(seen, (std::vector<std::string>{"button began 3"}));
}

TEST_F(EventTest, ListenersOfNodesOffStageOrRemovedAreSilent) {
    Node* n = listening("n", 0, true, true);
    // Leaving the parent drops the parent's reference; this one keeps the node alive until it is
    // added again. The listener stays registered meanwhile and speaks again once the node is back
    // on stage.
    n->retain();
    n->removeFromParentAndCleanup(false);
    touch(TouchPhase::BEGAN);
    EXPECT_TRUE(seen.empty());
    scene->addChild(n);
    touch(TouchPhase::BEGAN, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"n began 1"}));
    n->release();
    // Removes by kind rather than by node: n is still on stage, yet the last touch adds nothing to
    // the one entry recorded.
    EventDispatcher::instance().removeEventListenersForType(EventListener::Type::TOUCH_ONE_BY_ONE);
    touch(TouchPhase::BEGAN, 2);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(EventTest, KeysReachEveryActiveKeyboardListener) {
    std::vector<int> got;
    for (int z : {0, 1}) {
        Node* n = Node::create();
        scene->addChild(n, z);
        auto* k = EventListenerKeyboard::create();
        // The sum shows both who heard the key and which key it was: with KEY_BACK as 6, the node
        // at z 1 yields 1006 and the one at z 0 yields 6. The upper node comes first and does not
        // keep the key from the lower one.
        k->onKeyReleased = [&got, z](KeyCode c, Event*) { got.push_back(z * 1000 + static_cast<int>(c)); };
        EventDispatcher::instance().addEventListenerWithSceneGraphPriority(k, n);
    }
    EventDispatcher::instance().dispatchKey(KeyCode::KEY_BACK, false);
    EXPECT_EQ(got, (std::vector<int>{1006, 6}));
    // Pins the numeric values of the key codes, so inserting an entry in the middle of the enum is
    // noticed.
    EXPECT_EQ(static_cast<int>(KeyCode::KEY_ENTER), 164);
    EXPECT_EQ(static_cast<int>(KeyCode::KEY_SPACE), 59);
    EXPECT_EQ(static_cast<int>(KeyCode::KEY_BACKSPACE), 7);
}

TEST_F(EventTest, ListenerRemovedDuringDeliveryIsNotCalledAgain) {
    Node* top = Node::create();
    scene->addChild(top, 1);
    auto* l = EventListenerTouchOneByOne::create();
    int began = 0, ended = 0;
    l->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    l->onTouchEnded = [&](Touch*, Event*) {
        ++ended;
        top->removeFromParent(); // cleanup of the node removes nothing of the dispatcher by itself
        // Removes the listener while its own callback is running, so the dispatcher has to cope
        // with its list changing during a delivery. The third touch then finds nobody, and both
        // counters stay at 1.
        EventDispatcher::instance().removeEventListenersForTarget(top);
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, top);
    touch(TouchPhase::BEGAN);
    touch(TouchPhase::ENDED);
    touch(TouchPhase::BEGAN, 1);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
}

// The delivery order is kept between touches: every change of the tree or the listeners made
// between two touches must show in the second one.
TEST_F(EventTest, ChangesBetweenTouchesShowInTheNextTouchOrder) {
    struct Case {
        const char* what;
        // The changes capture nothing and receive the fixture and the three nodes as arguments,
        // because the nodes are created anew for every case.
        std::function<void(EventTest&, Node* a, Node* b, Node* c)> change;
        std::vector<std::string> second;
    };
    // Each case starts from a, b and c at z 0, 1 and 2, heard as c, b, a. The list in second is
    // the complete order expected after the change. Raising a to 9, for example, puts it in front
    // and gives a, c, b.
    const std::vector<Case> cases = {
        {"z-order raised", [](EventTest&, Node* a, Node*, Node*) { a->setLocalZOrder(9); },
         {"a began 1", "c began 1", "b began 1"}},
        {"reorderChild lowers below zero", [](EventTest& t, Node*, Node*, Node* c) { t.scene->reorderChild(c, -3); },
         {"b began 1", "a began 1", "c began 1"}},
        {"same z set again moves nothing", [](EventTest&, Node*, Node* b, Node*) { b->setLocalZOrder(1); },
         {"c began 1", "b began 1", "a began 1"}},
        {"node added on top", [](EventTest& t, Node*, Node*, Node*) { t.listening("d", 5, false, false); },
         {"d began 1", "c began 1", "b began 1", "a began 1"}},
        {"node added in between",
         [](EventTest& t, Node*, Node*, Node*) { t.listening("d", 1, false, false); }, // after b: drawn later
         {"c began 1", "d began 1", "b began 1", "a began 1"}},
        {"node removed", [](EventTest&, Node*, Node* b, Node*) { b->removeFromParent(); },
         {"c began 1", "a began 1"}},
        {"node moved under another parent",
         [](EventTest&, Node* a, Node*, Node* c) {
             // Held across the move, since between removal and the new addChild no parent owns the
             // node.
             c->retain();
             c->removeFromParentAndCleanup(false);
             a->addChild(c, -1); // now drawn before a
             c->release();
         },
         {"b began 1", "a began 1", "c began 1"}},
        {"parent's subtree moved to the top",
         [](EventTest& t, Node* a, Node*, Node*) {
             Node* child = t.listening("a.child", 0, false, false, a);
             (void)child;
             // The child moves along with its parent and, at z 0 inside it, is drawn after it; so
             // both go in front of c, the child first.
             a->setLocalZOrder(7);
         },
         {"a.child began 1", "a began 1", "c began 1", "b began 1"}},
        {"listener removed",
         [](EventTest&, Node*, Node* b, Node*) { EventDispatcher::instance().removeEventListenersForTarget(b); },
         {"c began 1", "a began 1"}},
        {"second listener on a node heard after its first",
         [](EventTest& t, Node* a, Node*, Node*) {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [&t](Touch*, Event*) {
                 // The id is written out because this listener is added after touch 0 and can only
                 // hear touch 1.
                 t.seen.push_back("a2 began 1");
                 return false;
             };
             EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, a);
         },
         {"c began 1", "b began 1", "a began 1", "a2 began 1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The framework calls these once around the whole test, so they are called by hand to give
        // each case a fresh scene. The framework's own TearDown then clears away the last one.
        TearDown();
        SetUp();
        seen.clear();
        // None of the three claims, so every listener gets to see each touch begin, and the cancel
        // that follows is heard by nobody.
        Node* a = listening("a", 0, false, false);
        Node* b = listening("b", 1, false, false);
        Node* c = listening("c", 2, false, false);
        // This touch makes the dispatcher settle on an order before the change; without it, an
        // outdated order could not show up in the second touch.
        touch(TouchPhase::BEGAN, 0);
        touch(TouchPhase::CANCELLED, 0);
        EXPECT_EQ(seen, (std::vector<std::string>{"c began 0", "b began 0", "a began 0"}));
        seen.clear();
        k.change(*this, a, b, c);
        touch(TouchPhase::BEGAN, 1);
        touch(TouchPhase::CANCELLED, 1);
        EXPECT_EQ(seen, k.second);
    }
}

TEST_F(EventTest, FixedPrioritiesAroundTheSceneGraphAndTiesInRegistrationOrder) {
    // Registers a listener bound to a priority instead of a node. It declines, so it never hides
    // the touch from those after it.
    auto fixed = [this](const std::string& name, int priority) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, name](Touch*, Event*) {
            seen.push_back(name);
            return false;
        };
        EventDispatcher::instance().addEventListenerWithFixedPriority(l, priority);
    };
    // The registration order is deliberately mixed. Negative priorities run before the scene graph
    // and positive ones after it, in ascending order; the two at -1 tie and keep the order in
    // which they were added.
    fixed("+3", 3);
    fixed("-1", -1);
    Node* n = listening("node", 0, false, false);
    fixed("-5", -5);
    fixed("+1", 1);
    fixed("-1 later", -1);
    auto* second = EventListenerTouchOneByOne::create();
    second->onTouchBegan = [this](Touch*, Event*) {
        seen.push_back("node, second listener");
        return false;
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(second, n);
    touch(TouchPhase::BEGAN);
    EXPECT_EQ(seen, (std::vector<std::string>{"-5", "-1", "-1 later", "node began 0", "node, second listener", "+1",
                                              "+3"}));
}

// A listener that changes the order while a touch is delivered: the rest of that touch keeps the
// order it started with, the next touch uses the new one.
TEST_F(EventTest, OrderChangedDuringDeliveryAppliesFromTheNextTouch) {
    Node* low = listening("low", 0, false, false);
    Node* high = Node::create();
    scene->addChild(high, 1);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [this, low](Touch* t, Event*) {
        seen.push_back("high began " + std::to_string(t->getId()));
        low->setLocalZOrder(5);
        // A node on top of everything, added in mid-delivery: it must stay silent for touch 0
        // although it would now come first.
        listening("new", 9, false, false);
        return false;
    };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, high);
    touch(TouchPhase::BEGAN, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"high began 0", "low began 0"}));
    seen.clear();
    // Swaps the callback for one that only records, so the second touch measures the order without
    // changing it again. By now the z values are 9 for "new", 5 for "low" and 1 for "high".
    l->onTouchBegan = [this](Touch* t, Event*) {
        seen.push_back("high began " + std::to_string(t->getId()));
        return false;
    };
    touch(TouchPhase::BEGAN, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"new began 1", "low began 1", "high began 1"}));
}

TEST_F(EventTest, NewRunningSceneIsOrderedAfterTheSwitch) {
    listening("old", 0, true, true);
    Scene* next = Scene::create();
    // The node belongs to a scene that isn't running yet, so touch 0 goes to "old" alone.
    listening("new", 0, true, true, next); // registered before the switch
    touch(TouchPhase::BEGAN, 0);
    touch(TouchPhase::ENDED, 0);
    Director::getInstance()->replaceScene(next);
    // The switch takes place inside this step; from here on the listener registered earlier is
    // live and the old scene's is silent.
    Director::getInstance()->stepFrame(kDt);
    touch(TouchPhase::BEGAN, 1);
    touch(TouchPhase::ENDED, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"old began 0", "old ended 0", "new began 1", "new ended 1"}));
}
