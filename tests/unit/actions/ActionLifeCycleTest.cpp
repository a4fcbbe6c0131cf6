// Actions and the node life cycle: removal from inside a running action, cleanup, and actions
// paused while their node is off stage.
#include <string>

#include "ActionFixture.h"

using namespace eng;
using namespace actions_test;

namespace {

// Removal has to hold both when the delay ends between frames and when one huge step covers the
// whole sequence. At 1/60 s the 0.3 s sequence needs 18 frames, so 20 steps would reach the last
// callback if the sequence carried on after the removal.
TEST_F(ActionFixture, RemoveSelfInSequenceEndsTheSequenceAndFreesTheNode) {
    for (float dt : {kDt, 5.0f}) {
        int destroyed = 0;
        bool after = false;
        Node* n = CountedNode::create(&destroyed);
        scene_->addChild(n);
        n->runAction(Sequence::create({DelayTime::create(0.1f), RemoveSelf::create(), MoveBy::create(0.2f, {10, 0}),
                                       CallFunc::create([&] { after = true; })}));
        step(20, dt);
        EXPECT_EQ(scene_->getChildrenCount(), 0u) << "dt " << dt;
        // The node has no extra retain, so a count of 1 shows that the ended sequence no longer
        // keeps its target alive.
        EXPECT_EQ(destroyed, 1) << "dt " << dt;
        EXPECT_FALSE(after) << "dt " << dt;
    }
}

TEST_F(ActionFixture, CallbackRemovingItsOwnTargetStopsTheRest) {
    struct Case {
        std::string name;
        // A factory rather than a ready action, because some cases capture the node and each pass
        // of the loop makes a new one. The int counts callbacks that ran after the removal.
        std::function<Action*(Node*, int*)> make;
    };
    // The node is captured as a raw pointer, so the action must run on that same node while it is
    // still alive.
    auto removeTarget = [](Node* n) { return CallFunc::create([n] { n->removeFromParentAndCleanup(true); }); };
    const Case cases[] = {
        {"Sequence",
         [&](Node* n, int* after) {
             return Sequence::create({removeTarget(n), MoveBy::create(0.1f, {1, 0}), CallFunc::create([after] { ++*after; })});
         }},
        {"SpawnInSequence",
         [&](Node* n, int* after) {
             // Two levels are checked: the later sibling inside the Spawn and the callback that
             // follows the Spawn must both stay silent.
             return Sequence::create(
                 {Spawn::create({MoveBy::create(0.1f, {1, 0}), removeTarget(n), CallFunc::create([after] { ++*after; })}),
                  CallFunc::create([after] { ++*after; })});
         }},
        {"Repeat",
         [&](Node* n, int* after) {
             // The body has no duration, so a Repeat that missed the removal could raise the
             // counter up to 5 times.
             return Repeat::create(Sequence::create({CallFuncN::create([](Node* t) { t->removeFromParentAndCleanup(true); }),
                                                     CallFunc::create([after] { ++*after; })}),
                                   5);
         }},
        {"RepeatForever",
         [&](Node*, int* after) {
             return RepeatForever::create(Sequence::create({DelayTime::create(0.05f), RemoveSelf::create(),
                                                            CallFunc::create([after] { ++*after; })}));
         }},
        {"Eased",
         [&](Node* n, int* after) {
             // Here the removal happens inside an action driven by the ease wrapper, which must
             // also cope with losing its target midway.
             return EaseSineIn::create(Sequence::create({DelayTime::create(0.05f), removeTarget(n), CallFunc::create([after] { ++*after; })}));
         }},
    };
    for (const Case& c : cases) {
        // Ten steps of 1/60 s last about 0.167 s, longer than the longest case (0.1 s); a 3 s step
        // passes all its parts at once.
        for (float dt : {kDt, 3.0f}) {
            int destroyed = 0, after = 0;
            Node* n = CountedNode::create(&destroyed);
            scene_->addChild(n);
            n->runAction(c.make(n, &after));
            step(10, dt);
            EXPECT_EQ(destroyed, 1) << c.name << " dt " << dt;
            EXPECT_EQ(after, 0) << c.name << " dt " << dt;
        }
    }
}

TEST_F(ActionFixture, CallbackStoppingItsOwnSequenceMayStartANewAction) {
    Node* n = addNode();
    bool after = false;
    n->runAction(Sequence::create({CallFuncN::create([](Node* t) {
                                       t->stopAllActions();
                                       t->runAction(MoveBy::create(0.5f, {0, 20}));
                                   }),
                                   CallFunc::create([&] { after = true; })}));
    step(1);
    EXPECT_FALSE(after);
    // The count of 1 is the new move: the stopped sequence is gone, and its ending did not take
    // the newcomer with it.
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // 30 frames make up the move's full 0.5 s.
    step(30);
    EXPECT_NEAR(n->getPositionY(), 20, 1e-3f);
}

TEST_F(ActionFixture, RemovingAParentWithCleanupStopsTheChildrensActions) {
    Node* parent = addNode();
    Node* child = Node::create();
    parent->addChild(child);
    int calls = 0;
    child->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })}));
    parent->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    // Keeps the parent, and through it the child, alive after the removal so that their action
    // counts can still be read.
    parent->retain();
    step(10);
    parent->removeFromParentAndCleanup(true);
    // One second is well past the child's 0.5 s delay, so a surviving sequence would have made its
    // call.
    step(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(parent->getNumberOfRunningActions(), 0u);
    parent->release();
}

TEST_F(ActionFixture, ActionsWaitWhileTheNodeIsOffStage) {
    Node* n = Node::create();
    // The node spends time without a parent, both before the first addChild and between the two,
    // so the test holds its own reference until the end.
    n->retain();
    n->runAction(MoveBy::create(1, {60, 0}));
    step(30);
    EXPECT_EQ(n->getPositionX(), 0) << "not on stage yet";
    scene_->addChild(n);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3f);
    n->removeFromParentAndCleanup(false); // off stage, actions kept but paused
    step(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    scene_->addChild(n);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3f);
    // 30 + 30 frames on stage complete the 1 s move; the 60 frames spent off stage count for
    // nothing.
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    n->release();
}

TEST_F(ActionFixture, DirectorPauseHoldsEveryAction) {
    Node* n = addNode();
    n->runAction(MoveBy::create(1, {60, 0}));
    step(15);
    Director::getInstance()->pause();
    step(60);
    EXPECT_NEAR(n->getPositionX(), 15, 1e-3f);
    Director::getInstance()->resume();
    // 15 frames before the pause and 45 after it add up to the move's 60.
    step(45);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3f);
}

TEST_F(ActionFixture, StopActionByTagLeavesTheOthers) {
    Node* n = addNode();
    Action* move = MoveBy::create(1, {60, 0});
    move->setTag(7);
    n->runAction(move);
    n->runAction(RotateBy::create(1, 60));
    step(30);
    n->stopActionByTag(7);
    step(30);
    // Stopping leaves the node where it was halfway, at 30, without jumping to the end, while the
    // untagged rotation completes its 60 degrees.
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3f);
    EXPECT_NEAR(n->getRotation(), 60, 1e-3f);
}

} // namespace
