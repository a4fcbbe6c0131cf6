/*
 * Steps particle emitters through simulated time and checks how many particles live, where they
 * are and what reaches the renderer. Each test takes a plain emitter or a preset, changes the
 * settings it is about, adds it to the scene and runs it for some seconds. Particle counts follow
 * from rate, life, cap and duration, and the expected ranges leave a little room for frame timing.
 * Tests that compare drawn output find an emitter's vertices by its texture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Random.h"
#include "engine/scene/ParticleSystem.h"
#include "UiFixture.h"

using namespace eng;

namespace {

// Seconds are rounded rather than cut to frames, because a float product can fall just below the
// whole number. 0.5 s gives 30 frames.
class ParticleTest : public uitest::UiTest {
protected:
    // A plain emitter: `rate` per second, each living `life` s, at most `total` alive.
    ParticleSystem* emitter(float rate, float life, int total, float duration = ParticleSystem::DURATION_INFINITY) {
        // The spread values are left alone here; tests that want random variation set them on the
        // returned emitter.
        ParticleSystem* p = ParticleSystem::createWithTotalParticles(total);
        p->setEmissionRate(rate);
        p->setLife(life);
        p->setDuration(duration);
        p->setSpeed(50);
        p->setStartSize(4);
        p->setPosition(400, 300);
        return p;
    }
    // Seconds as whole frames.
    void run(float seconds) { step(static_cast<int>(std::lround(seconds * 60))); }
};

TEST_F(ParticleTest, CountFollowsRateLifeAndCap) {
    struct Case {
        const char* name;
        float rate, life;
        int total;
        float seconds;
        // Inclusive bounds. At 30 per second with a life of 0.5 s about 15 are alive, hence 14 to
        // 16. At 300 per second the cap of 40 is reached after about 0.13 s, so that row is exact.
        int lo, hi;
    } cases[] = {
        {"filling up", 30, 10, 1000, 1.0f, 28, 30},
        {"steady state: rate x life", 30, 0.5f, 1000, 2.0f, 14, 16},
        {"capped", 300, 10, 40, 1.0f, 40, 40},
        {"nothing emitted without a rate", 0, 10, 100, 1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* p = emitter(c.rate, c.life, c.total);
        scene->addChild(p);
        run(c.seconds);
        EXPECT_GE(p->getParticleCount(), c.lo);
        EXPECT_LE(p->getParticleCount(), c.hi);
        p->removeFromParent();
    }
}

TEST_F(ParticleTest, SeededRunsRepeatExactly) {
    auto runOnce = [this] {
        // Seeding comes before the emitter is made, so both runs draw the same random numbers from
        // the start.
        Random::seed(1234);
        ParticleSystem* p = emitter(60, 2, 200);
        p->setAngleVar(180);
        p->setSpeedVar(40);
        p->setPosVar(Vec2(30, 10));
        p->setLifeVar(0.5f);
        p->setStartColorVar(Color4F(0.2f, 0.2f, 0.2f, 0.2f));
        scene->addChild(p);
        run(1.0f);
        std::vector<Vec2> pos;
        // Positions are copied out because the emitter is taken off the scene before the caller
        // compares them.
        for (auto& q : p->particles()) pos.push_back(q.pos);
        p->removeFromParent();
        return pos;
    };
    auto a = runOnce();
    auto b = runOnce();
    // About 60 particles are expected. Without this check two empty lists would count as equal.
    ASSERT_GT(a.size(), 30u);
    EXPECT_EQ(a, b);
    Random::seed(99);
    ParticleSystem* other = emitter(60, 2, 200);
    other->setAngleVar(180);
    scene->addChild(other);
    run(1.0f);
    EXPECT_NE(other->particles().front().pos, a.front());
}

TEST_F(ParticleTest, EmissionEndsAfterItsDurationAndParticlesDieOut) {
    // Births stop at 0.5 s and each particle lives 0.5 s, so the last ones die at about 1.0 s.
    ParticleSystem* p = emitter(100, 0.5f, 500, 0.5f);
    scene->addChild(p);
    run(0.4f);
    EXPECT_TRUE(p->isActive());
    run(0.2f);
    EXPECT_FALSE(p->isActive());
    // At 0.6 s those born from about 0.1 s to 0.5 s are alive, some 40 at 100 per second.
    int peak = p->getParticleCount();
    EXPECT_GT(peak, 30);
    run(0.1f);
    EXPECT_LE(p->getParticleCount(), peak) << "no more births after the end";
    // This brings the clock to 1.3 s, well past the last death.
    run(0.6f);
    EXPECT_EQ(p->getParticleCount(), 0);
    EXPECT_EQ(p->getParent(), scene) << "kept without auto-remove";

    // Emitting again after a reset.
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    run(0.2f);
    EXPECT_GT(p->getParticleCount(), 0);

    // stopSystem ends emission at once; the particles live on.
    p->stopSystem();
    int left = p->getParticleCount();
    // The oldest particle is about 0.3 s old by now, short of its 0.5 s life, so some must remain.
    run(0.1f);
    EXPECT_GT(p->getParticleCount(), 0);
    EXPECT_LE(p->getParticleCount(), left);
}

TEST_F(ParticleTest, AutoRemoveTakesTheNodeOffWhenFinished) {
    Node* holder = Node::create();
    scene->addChild(holder);
    // Emission ends at 0.5 s and the longest life is 0.25 + 0.35 = 0.6 s, so this one is finished
    // by about 1.1 s: still there at 0.3 s, gone at 1.3 s.
    ParticleSystem* burst = emitter(200, 0.25f, 50, 0.5f);
    burst->setLifeVar(0.35f); // some particles are born dead: life is never negative
    burst->setAutoRemoveOnFinish(true);
    holder->addChild(burst);
    ParticleSystem* forever = emitter(10, 0.1f, 5);
    forever->setAutoRemoveOnFinish(true);
    holder->addChild(forever);
    run(0.3f);
    EXPECT_EQ(holder->getChildrenCount(), 2u);
    run(1.0f);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_EQ(holder->getChildren().front(), forever) << "an endless emitter is never finished";
}

TEST_F(ParticleTest, PresetsEmitWithTheirCustomaryValues) {
    struct Case {
        const char* name;
        // The lambdas cast to the base type because a function returning a derived pointer does
        // not convert to this pointer type.
        ParticleSystem* (*make)();
        int total;
        Vec2 gravity;
        float angle;
        bool additive;
    } cases[] = {
        {"sun", [] { return static_cast<ParticleSystem*>(ParticleSun::create()); }, 350, {0, 0}, 90, true},
        {"fireworks", [] { return static_cast<ParticleSystem*>(ParticleFireworks::create()); }, 1500, {0, -90}, 90,
         false},
        {"rain", [] { return static_cast<ParticleSystem*>(ParticleRain::create()); }, 1000, {10, -10}, -90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* p = c.make();
        EXPECT_EQ(p->getTotalParticles(), c.total);
        EXPECT_EQ(p->getGravity(), c.gravity);
        EXPECT_EQ(p->getAngle(), c.angle);
        EXPECT_EQ(p->isBlendAdditive(), c.additive);
        EXPECT_EQ(p->getDuration(), ParticleSystem::DURATION_INFINITY);
        EXPECT_GT(p->getLife(), 0);
        EXPECT_EQ(p->getTexture(), ParticleSystem::getDefaultTexture());
        scene->addChild(p);
        run(0.5f);
        EXPECT_GT(p->getParticleCount(), 0);
        const auto& r = Director::getInstance()->getRenderer();
        // The checks in the loop run just for matching commands; this flag keeps the test from
        // passing when nothing was drawn.
        bool drawn = false;
        for (auto& cmd : r.commands())
            if (cmd.texture == p->getTexture()) {
                drawn = true;
                EXPECT_EQ(cmd.blend, c.additive ? BlendMode::Additive : BlendMode::Normal);
                // Commands share one vertex buffer, and each covers its own range of it. A
                // position that is not finite would slip through the count checks.
                for (uint32_t i = cmd.firstVertex; i < cmd.firstVertex + cmd.vertexCount; ++i)
                    ASSERT_TRUE(std::isfinite(r.vertices()[i].pos.x) && std::isfinite(r.vertices()[i].pos.y));
            }
        EXPECT_TRUE(drawn);
        p->removeFromParent();
    }
    // Rain falls from the top edge across the whole width.
    ParticleRain* rain = ParticleRain::create();
    Size win = Director::getInstance()->getWinSize();
    EXPECT_EQ(rain->getPosition(), Vec2(win.width / 2, win.height));
    // A spread of half the width either side of the middle covers x from 0 to the full width; the
    // zero keeps births on the top edge.
    EXPECT_EQ(rain->getPosVar(), Vec2(win.width / 2, 0));
}

TEST_F(ParticleTest, GroupedParticlesMoveWithTheEmitterFreeOnesStay) {
    // Reads what the last frame drew, so a caller that moves an emitter must step a frame first.
    auto drawnCentre = [this](ParticleSystem* p) {
        step(0); // nothing; keep signature symmetrical
        Rect r = uitest::drawnBounds(Director::getInstance()->getRenderer(), p->getTexture());
        return Vec2(r.midX(), r.midY());
    };
    auto make = [this](ParticleSystem::PositionType type, Texture2D* tex) {
        // Emission stops after 0.1 s, before the emitters are moved. Otherwise free particles born
        // at the new place would shift the centre.
        ParticleSystem* p = emitter(100, 5, 10, 0.1f);
        // Without speed the particles stay where they were born, so the drawn centre is the birth
        // point.
        p->setSpeed(0);
        p->setTexture(tex);
        p->setPositionType(type);
        scene->addChild(p);
        return p;
    };
    // Two separate textures, since the texture is what tells the two emitters' vertices apart.
    Texture2D* t1 = box(4, 4)->getTexture();
    Texture2D* t2 = box(4, 4)->getTexture();
    ParticleSystem* grouped = make(ParticleSystem::PositionType::GROUPED, t1);
    ParticleSystem* freeP = make(ParticleSystem::PositionType::FREE, t2);
    run(0.2f);
    ASSERT_GT(grouped->getParticleCount(), 0);
    Vec2 g0 = drawnCentre(grouped), f0 = drawnCentre(freeP);
    EXPECT_NEAR(g0.x, 400, 1);
    EXPECT_NEAR(f0.x, 400, 1);
    grouped->setPosition(600, 300);
    freeP->setPosition(600, 300);
    step();
    Vec2 g1 = drawnCentre(grouped), f1 = drawnCentre(freeP);
    EXPECT_NEAR(g1.x, 600, 1);
    EXPECT_NEAR(f1.x, 400, 1);
}

TEST_F(ParticleTest, ColourAndSizeRunFromStartToEnd) {
    // The high rate fills the single slot in the first frame, and the cap keeps it the one
    // particle for its 1 s life.
    ParticleSystem* p = emitter(1000, 1, 1);
    p->setStartColor(Color4F(1, 0, 0, 1));
    p->setEndColor(Color4F(0, 0, 1, 0));
    p->setStartSize(10);
    p->setEndSize(30);
    p->setStartSpin(0);
    p->setEndSpin(90);
    scene->addChild(p);
    step();
    ASSERT_EQ(p->getParticleCount(), 1);
    // Its age is now at most 31 frames, about 0.52 s. That gives a size near 10 + 20 x 0.52 = 20.3
    // and a rotation near 46.5, both within the tolerances.
    run(0.5f);
    const auto& q = p->particles().front();
    EXPECT_NEAR(q.color.r, 0.5f, 0.05f);
    EXPECT_NEAR(q.color.b, 0.5f, 0.05f);
    EXPECT_NEAR(q.color.a, 0.5f, 0.05f);
    EXPECT_NEAR(q.size, 20, 1);
    EXPECT_NEAR(q.rotation, 45, 3);
}

} // namespace
