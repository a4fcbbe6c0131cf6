/*
 * Checks the scene tree's basic unit: child order and lookup, mapping between local and world
 * space, inherited opacity and colour, life-cycle calls, and object lifetime. Most tests need just
 * a few loose nodes. Those about entering, scheduling or the end of a frame run a scene through
 * the Director and step it, and the fixture resets the Director afterwards. Lifetime is counted by
 * references: a parent holds its children, and autoreleased objects go when the frame ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

class NodeTest : public ::testing::Test {
protected:
    void TearDown() override { Director::reset(); }
};

// Records life-cycle calls and its own destruction.
class Probe : public Node {
public:
    // The log is not owned and must outlive the node, because the destructor still writes to it.
    // Created with new, a probe starts with one reference that belongs to the caller.
    explicit Probe(std::vector<std::string>* log, std::string name) : log_(log) { setName(std::move(name)); }
    ~Probe() override { log_->push_back("dtor " + getName()); }
    // Calls the base first, which enters the children, so a child's line comes before its
    // parent's. Exit and cleanup log before calling the base, so there the parent's line comes
    // first.
    void onEnter() override {
        Node::onEnter();
        log_->push_back("enter " + getName());
    }
    void onExit() override {
        log_->push_back("exit " + getName());
        Node::onExit();
    }
    void cleanup() override {
        log_->push_back("cleanup " + getName());
        Node::cleanup();
    }

private:
    std::vector<std::string>* log_;
};

// Returns names in the order the node keeps its children, which is what the sorting tests compare.
std::vector<std::string> childNames(Node* n) {
    std::vector<std::string> out;
    for (Node* c : n->getChildren()) out.push_back(c->getName());
    return out;
}

Node* named(const char* name) {
    Node* n = Node::create();
    n->setName(name);
    return n;
}

} // namespace

TEST_F(NodeTest, ChildrenSortByZThenInsertionAndFollowReordering) {
    Node* root = Node::create();
    root->addChild(named("a"), 1);
    root->addChild(named("b"), 0);
    root->addChild(named("c"), 1);
    root->addChild(named("d"), -1);
    // By z: d at -1, b at 0, then a and c, which share z 1 and keep the order in which they were
    // added.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"d", "b", "a", "c"}));
    // A changed z-order places the node behind others of that z, as a new insertion would.
    root->getChildByName("a")->setLocalZOrder(0);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"d", "b", "a", "c"}));
    // b joins a and c at z 1 and goes behind both, although it was added before c.
    root->getChildByName("b")->setLocalZOrder(1);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"d", "a", "c", "b"}));
}

TEST_F(NodeTest, LookUpByTagAndNameFindsFirstInOrder) {
    Node* root = Node::create();
    root->addChild(named("x"), 5, 7);
    root->addChild(named("y"), 0, 7);
    EXPECT_EQ(root->getChildByTag(7)->getName(), "y"); // lower z comes first
    EXPECT_EQ(root->getChildByName("x")->getTag(), 7);
    EXPECT_EQ(root->getChildByTag(99), nullptr);
    EXPECT_EQ(root->getChildByName("nope"), nullptr);
    // Both children carry tag 7, yet one call removes just the first match in child order, y, and
    // leaves x.
    root->removeChildByTag(7);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"x"}));
}

TEST_F(NodeTest, TransformsMapBetweenWorldAndNodeSpace) {
    struct Case {
        Vec2 pos, anchor;
        Size size;
        float sx, sy, rot;
        Vec2 local, world;
    };
    // With no parent, world space is the space of the node's position. In the second case the
    // point (10, 10) is scaled by 2 and 3 to (20, 30) and moved by (100, 50) to (120, 80). In the
    // last, the anchor (1, 1) of a 10x10 node is its corner (10, 10), which therefore lands on the
    // position (5, 5).
    const Case cases[] = {
        // Anchor in the middle: the node's centre lands on its position.
        {{100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {20, 10}, {100, 50}},
        {{100, 50}, {0, 0}, {40, 20}, 2, 3, 0, {10, 10}, {120, 80}},
        // Clockwise rotation by 90 degrees takes +x to -y.
        {{0, 0}, {0, 0}, {10, 10}, 1, 1, 90, {10, 0}, {0, -10}},
        {{5, 5}, {1, 1}, {10, 10}, 1, 1, 0, {10, 10}, {5, 5}},
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        n->setContentSize(c.size);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.pos);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rot);
        Vec2 w = n->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        // Starts from the expected world point, not from w, so the inverse is checked
        // independently of the forward mapping.
        Vec2 back = n->convertToNodeSpace(c.world);
        EXPECT_NEAR(back.x, c.local.x, 1e-3);
        EXPECT_NEAR(back.y, c.local.y, 1e-3);
    }
}

TEST_F(NodeTest, BoundingBoxIsInParentSpaceAndWorldBoxFollowsParents) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(0, 0);
    parent->addChild(child);
    Rect b = child->getBoundingBox();
    // Half the size lies left of and below the position: 0 - 5 and 0 - 10. The parent's scale and
    // position play no part here.
    EXPECT_FLOAT_EQ(b.origin.x, -5);
    EXPECT_FLOAT_EQ(b.origin.y, -10);
    EXPECT_FLOAT_EQ(b.size.width, 10);
    Rect wb = child->getWorldBoundingBox();
    // The parent doubles and shifts the same box: 100 + 2 * -5 = 90 and 100 + 2 * -10 = 80, with
    // the size growing to 20x40.
    EXPECT_FLOAT_EQ(wb.origin.x, 90);
    EXPECT_FLOAT_EQ(wb.origin.y, 80);
    EXPECT_FLOAT_EQ(wb.size.width, 20);
    EXPECT_FLOAT_EQ(wb.size.height, 40);
}

TEST_F(NodeTest, IgnoringTheAnchorPutsTheLowerLeftCornerAtThePosition) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setIgnoreAnchorPointForPosition(true);
    n->setPosition(10, 20);
    Rect b = n->getBoundingBox();
    // If the anchor counted, the corner would be at 10 - 50 = -40 and 20 - 25 = -5.
    EXPECT_FLOAT_EQ(b.origin.x, 10);
    EXPECT_FLOAT_EQ(b.origin.y, 20);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhenEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    child->setOpacity(200);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 200); // no cascade yet

    parent->setCascadeOpacityEnabled(true);
    // Integer arithmetic: 200 * 128 / 255 = 100, the fraction dropped. The cascade switch sits on
    // the parent and governs what it passes down, so each level needs its own.
    EXPECT_EQ(child->getDisplayedOpacity(), 200 * 128 / 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255); // child does not cascade
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 200 * 128 / 255);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 255, 0));
    // A child added later inherits the cascade at once.
    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(false);
    // The node's own opacity is kept apart from the displayed one, so ending the cascade brings
    // back the full 200.
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
}

TEST_F(NodeTest, EnterExitAndCleanupReachTheWholeSubtreeAndChildrenAreReleased) {
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->stepFrame(1.0f / 60);
    auto* a = new Probe(&log, "a");
    auto* b = new Probe(&log, "b");
    a->addChild(b);
    // The parent has taken its own reference, so giving up the creator's leaves it as sole owner;
    // otherwise the destructor lines below would never appear.
    b->release();
    scene->addChild(a);
    a->release();
    EXPECT_EQ(log, (std::vector<std::string>{"enter b", "enter a"}));
    log.clear();
    // Drops the last reference to a, which must not be touched after this line. Its destructor
    // logs before the base class lets go of the children, hence a before b.
    a->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit b", "cleanup a", "cleanup b", "dtor a", "dtor b"}));
}

TEST_F(NodeTest, RemovingWithoutCleanupKeepsScheduledWork) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->stepFrame(1.0f / 60);
    Node* n = Node::create();
    scene->addChild(n);
    int runs = 0;
    n->schedule([&](float) { ++runs; }, "tick");
    // Keeps the node alive while it has no parent; it is given back at the end of the test.
    n->retain();
    n->removeFromParentAndCleanup(false);
    EXPECT_TRUE(n->isScheduled("tick"));
    scene->addChild(n);
    Director::getInstance()->stepFrame(1.0f / 60);
    // The schedule survived the removal and resumes once the node is on stage again, giving one
    // run for one frame.
    EXPECT_EQ(runs, 1);
    // The plain form does clean up, which drops the scheduled work even though n is still
    // retained.
    n->removeFromParent();
    EXPECT_FALSE(n->isScheduled("tick"));
    n->release();
}

TEST_F(NodeTest, AutoreleasedObjectsLiveUntilTheFrameEnds) {
    std::vector<std::string> log;
    auto* p = new Probe(&log, "p");
    // The release is deferred, not immediate: the log is still empty on the next line, and the
    // destructor runs within the frame step below, while the log still exists.
    p->autorelease();
    EXPECT_TRUE(log.empty());
    Director::getInstance()->runWithScene(Scene::create());
    Director::getInstance()->stepFrame(1.0f / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"dtor p"}));
}
