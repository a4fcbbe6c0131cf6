#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/ConveyorBelt.h"
#include "engine/scene/Sprite.h"
#include "UiFixture.h"

using namespace eng;

namespace {

// A 300 x 80 window at (500, 100) with two 300-wide tiles scrolling one width per 6 s.
class ConveyorBeltTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        belt = ConveyorBelt::create(box(300, 80));
        belt->setPosition(500, 100);
        scene->addChild(belt);
        a = box(300, 80);
        b = box(300, 80);
        belt->addChild(a);
        belt->addChild(b);
        belt->startTiles(a, b, 6.0f);
    }
    void seconds(float s) { step(static_cast<int>(std::lround(s * 60))); }
    // A rider entering at the window's right edge and removed at its left edge.
    Sprite* ride() {
        Sprite* r = box(40, 40);
        belt->addChild(r);
        r->setPosition(150, 0);
        belt->addRider(r, belt->getTileWidth());
        return r;
    }

    ConveyorBelt* belt = nullptr;
    Sprite* a = nullptr;
    Sprite* b = nullptr;
};

TEST_F(ConveyorBeltTest, SurfaceCoversTheWindowAtEveryFrameAndRepeatsEachCycle) {
    EXPECT_FLOAT_EQ(belt->getTileWidth(), 300);
    EXPECT_FLOAT_EQ(belt->getSpeed(), 50);
    EXPECT_EQ(b->getPosition(), Vec2(300, 0));
    for (int f = 0; f < 60 * 30; ++f) {
        step();
        // The window spans -150 … 150 in the belt's space; the two tiles together must cover it.
        const Rect ra = a->getBoundingBox(), rb = b->getBoundingBox();
        const Rect& left = ra.minX() < rb.minX() ? ra : rb;
        const Rect& right = ra.minX() < rb.minX() ? rb : ra;
        ASSERT_LE(left.minX(), -150 + 1e-2f) << "frame " << f;
        ASSERT_GE(right.maxX(), 150 - 1e-2f) << "frame " << f;
        ASSERT_LE(right.minX(), left.maxX() + 1.0f) << "gap at frame " << f; // one frame of travel
    }
    // 30 s is two and a half cycles of 12 s; after whole cycles both tiles are home again.
    seconds(6);
    EXPECT_NEAR(a->getPositionX(), 0, 0.5f);
    EXPECT_NEAR(b->getPositionX(), 300, 0.5f);
}

TEST_F(ConveyorBeltTest, RidersMoveWithTheSurfaceAndLeaveAfterTheirDistance) {
    Sprite* r = ride();
    r->retain();
    // During the first period tile A moves without jumping: the rider keeps its offset to it.
    const float offset = r->getPositionX() - a->getPositionX();
    for (int f = 0; f < 300; ++f) {
        step();
        ASSERT_NEAR(r->getPositionX() - a->getPositionX(), offset, 1e-2f) << "frame " << f;
    }
    seconds(6.0f - 5.0f + 0.05f);
    EXPECT_EQ(r->getParent(), nullptr) << "a rider that crossed the window is removed";
    EXPECT_NEAR(r->getPositionX(), -150, 0.5f);
    r->release();
    EXPECT_EQ(belt->getChildrenCount(), 2u);
}

TEST_F(ConveyorBeltTest, ARiderEverySecondForTenMinutesKeepsTheBeltBounded) {
    size_t most = 0;
    for (int s = 0; s < 600; ++s) {
        ride();
        for (int f = 0; f < 60; ++f) {
            step();
            most = std::max(most, belt->getChildrenCount());
        }
        // Every third rider is picked off mid-way, as a child would.
        if (s % 3 == 0)
            for (Node* c : belt->getChildren())
                if (c != a && c != b && c->getPositionX() < 0) {
                    c->removeFromParent();
                    break;
                }
    }
    // Two tiles plus at most the riders of the last six seconds (one more on the frame it enters).
    EXPECT_LE(most, 2u + 7u);
    EXPECT_GE(most, 2u + 5u);
    EXPECT_EQ(belt->getTileA(), a);
    EXPECT_EQ(belt->getTileB(), b);
}

TEST_F(ConveyorBeltTest, StopHaltsTilesAndRidersWhereTheyAre) {
    seconds(2);
    Sprite* r = ride();
    seconds(1);
    belt->stop();
    EXPECT_FALSE(belt->isMoving());
    const Vec2 pa = a->getPosition(), pb = b->getPosition(), pr = r->getPosition();
    seconds(10);
    EXPECT_EQ(a->getPosition(), pa);
    EXPECT_EQ(b->getPosition(), pb);
    EXPECT_EQ(r->getPosition(), pr);
    EXPECT_EQ(r->getParent(), belt) << "a halted rider stays on the belt";
    // A rider put on a halted belt does not move either.
    Sprite* late = box(10, 10);
    belt->addChild(late);
    belt->addRider(late, 100);
    seconds(1);
    EXPECT_EQ(late->getPosition(), Vec2(0, 0));
}

TEST_F(ConveyorBeltTest, IgnoresNodesThatAreNotItsChildrenAndRemovedTiles) {
    Sprite* stranger = box(10, 10);
    scene->addChild(stranger);
    belt->addRider(stranger, 100);
    seconds(1);
    EXPECT_EQ(stranger->getPosition(), Vec2(0, 0));
    EXPECT_EQ(stranger->getParent(), scene);
    // Taking a tile away forgets it; stop() afterwards touches only what is left.
    belt->removeChild(a);
    EXPECT_EQ(belt->getTileA(), nullptr);
    belt->stop();
    seconds(1);
    EXPECT_EQ(belt->getChildrenCount(), 1u);
}

} // namespace
