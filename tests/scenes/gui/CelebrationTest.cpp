// Sparkles and the trumpet celebration, stepped over a running scene.
#include "engine/scene/ParticleSystem.h"
#include "scenes/gui/GuiFixture.h"
#include "skeleton/node/SkeletonAnimation.h"

namespace guitest {
namespace {

using Celebration = GuiTest;

// Looks at direct children only and keeps their order, so tests can address the results by index.
// The dynamic_cast also accepts subclasses of T.
template <class T> std::vector<T*> childrenOf(eng::Node* n) {
    std::vector<T*> out;
    for (eng::Node* c : n->getChildren())
        if (auto* t = dynamic_cast<T*>(c))
            out.push_back(t);
    return out;
}

TEST_F(Celebration, SparklesBurstForASecondAndClearAway) {
    // The count is passed as a fraction on purpose: 40.9 has to become 40 particles below, so it
    // is cut off and not rounded to 41.
    ZeltoGUI::showPartikel(main, eng::Vec2(500, 300), 40.9f, eng::Vec2(60, 20));
    ASSERT_EQ(main->getChildrenCount(), 1u);
    eng::Node* holder = main->getChildren().front();
    EXPECT_EQ(holder->getLocalZOrder(), 100);
    // The holder itself is transparent; what shows is the particle child.
    EXPECT_EQ(holder->getOpacity(), 0);
    auto suns = childrenOf<eng::ParticleSun>(holder);
    ASSERT_EQ(suns.size(), 1u);
    eng::ParticleSun* sun = suns[0];
    EXPECT_EQ(sun->getLocalZOrder(), 2);
    EXPECT_EQ(sun->getTotalParticles(), 40);
    EXPECT_EQ(sun->getPosVar(), eng::Vec2(60, 20));
    EXPECT_EQ(sun->getPosition(), eng::Vec2(500, 300));
    EXPECT_FLOAT_EQ(sun->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(sun->getLife(), 0.25f);
    EXPECT_FLOAT_EQ(sun->getLifeVar(), 0.35f);
    EXPECT_FLOAT_EQ(sun->getSpeed(), 150);
    EXPECT_FLOAT_EQ(sun->getSpeedVar(), 125);
    EXPECT_FLOAT_EQ(sun->getStartSpinVar(), 360);
    EXPECT_FALSE(sun->isBlendAdditive());
    EXPECT_TRUE(sun->getTexture());
    seconds(0.2f);
    EXPECT_GT(sun->getParticleCount(), 0);
    // Together with the 0.2 s above this stops one frame short of a full second. The holder must
    // still be there now and be gone after the next frame, which pins its lifetime to the exact
    // frame.
    seconds(0.8f - 1.0f / 60);
    EXPECT_EQ(main->getChildrenCount(), 1u);
    seconds(1.0f / 60);
    EXPECT_EQ(main->getChildrenCount(), 0u);
}

TEST_F(Celebration, TrumpetersPlayFireworksAndLeave) {
    ZeltoGUI::showPopper(main, 50);
    EXPECT_TRUE(wasPlayed("sfx/uix/ux_result_terompet.ogg"));
    ASSERT_EQ(main->getChildrenCount(), 1u);
    eng::Node* holder = main->getChildren().front();
    EXPECT_EQ(holder->getLocalZOrder(), 50);
    auto players = childrenOf<skel::SkeletonAnimation>(holder);
    ASSERT_EQ(players.size(), 2u);
    // Horizontal distances are designed for a width of 1024 and scaled by w, around a centre
    // shifted by relativeSize.x. A width of 1280 gives w = 1.25, so the offsets of 150 and 300
    // become 187.5 and 375.
    const float w = GlobalVar::winSize.width / 1024, cx = 512 + GlobalVar::relativeSize.x;
    // Both start below the screen at y = -300, mirrored about the centre with opposite tilt.
    EXPECT_EQ(players[0]->getPosition(), eng::Vec2(cx - 150 * w, -300));
    EXPECT_EQ(players[1]->getPosition(), eng::Vec2(cx + 150 * w, -300));
    EXPECT_FLOAT_EQ(players[0]->getRotation(), -20);
    EXPECT_FLOAT_EQ(players[1]->getRotation(), 20);
    EXPECT_EQ(players[0]->getOpacity(), 0);
    auto rain = childrenOf<eng::ParticleRain>(holder);
    ASSERT_EQ(rain.size(), 16u);
    // The emitters divide the width evenly from the left edge: with 1280 they stand 80 apart, the
    // last at 1200.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rain[i]->getTotalParticles(), 200);
        EXPECT_FLOAT_EQ(rain[i]->getPositionX(), i * GlobalVar::winSize.width / 16);
        EXPECT_FLOAT_EQ(rain[i]->getPositionY(), 770);
    }

    // Both have arrived and fired within 0.5 s (at most 0.2 s wait, 0.3 s move).
    seconds(0.55f);
    EXPECT_EQ(players[0]->getPosition(), eng::Vec2(cx - 300 * w, 200));
    EXPECT_EQ(players[1]->getPosition(), eng::Vec2(cx + 300 * w, 200));
    EXPECT_EQ(childrenOf<eng::ParticleFireworks>(holder).size(), 32u);
    EXPECT_TRUE(wasPlayed("sfx/trumphet_new_year.ogg"));
    // Gone after the wait, the hold, and the way back.
    seconds(0.2f + 2.0f + 0.3f);
    // The holder is read again here, so it has to outlive the two players it loses.
    EXPECT_TRUE(childrenOf<skel::SkeletonAnimation>(holder).empty());
}

} // namespace
} // namespace guitest
