// Golden poses: world positions worked out by hand for a small arm (root, arm at x 10 with length
// 20, hand at the arm's tip).
#include <gtest/gtest.h>

#include <cmath>

#include "SkeletonTestUtil.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Skeleton.h"

using skeltest::load;

namespace {

const char* kArm = R"({
  "skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root"},
            {"name": "arm", "parent": "root", "x": 10, "length": 20},
            {"name": "hand", "parent": "arm", "x": 20}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"},
            {"name": "glove", "bone": "hand", "attachment": "box"}],
  "skins": {"default": {"body": {"box": {"width": 10, "height": 10}},
                        "glove": {"box": {"width": 4, "height": 2, "rotation": 90}}}},
  "animations": {
    "turn": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "move": {"bones": {"arm": {"translate": [{"time": 0, "x": 10, "y": 0}]}}},
    "lift": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 10}]}}}
  }
})";

constexpr float kDeg = static_cast<float>(M_PI / 180);

class ArmPose : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = load(kArm);
        ASSERT_TRUE(loaded.data) << loaded.error;
        skeleton = std::make_unique<skel::Skeleton>(loaded.data.get());
        stateData = std::make_unique<skel::AnimationStateData>(loaded.data.get());
        state = std::make_unique<skel::AnimationState>(stateData.get());
    }
    void step(float dt) {
        state->update(dt);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }
    void expectHandAt(float x, float y) {
        const skel::Bone* hand = skeleton->findBone("hand");
        EXPECT_NEAR(hand->getWorldX(), x, 1e-3);
        EXPECT_NEAR(hand->getWorldY(), y, 1e-3);
    }

    skeltest::Loaded loaded;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::unique_ptr<skel::AnimationStateData> stateData;
    std::unique_ptr<skel::AnimationState> state;
};

TEST_F(ArmPose, SetupPose) {
    expectHandAt(30, 0);
    // The body box is 10 x 10 around the root; the glove (4 x 2 turned upright) sits on the hand.
    auto b = skeleton->getBounds();
    EXPECT_NEAR(b.x, -5, 1e-4);
    EXPECT_NEAR(b.y, -5, 1e-4);
    EXPECT_NEAR(b.width, 30 + 1 + 5, 1e-4);
    EXPECT_NEAR(b.height, 10, 1e-4);
}

// The arm's setup pose with one more slot drawn first, holding an attachment that draws nothing
// of its own. The bounds are those of what draws: the body box (-5 … 5 square around the root)
// and the glove (4 x 2 turned upright on the hand at (30, 0): x 29 … 31, y -2 … 2), as far as a
// clip leaves them.
struct ExtraSlotCase {
    const char* what;
    const char* attachment; // the extra slot's attachment, as exported
    float x, y, width, height;
};

void PrintTo(const ExtraSlotCase& c, std::ostream* os) { *os << c.what; }

class ExtraSlot : public ::testing::TestWithParam<ExtraSlotCase> {};

TEST_P(ExtraSlot, BoundsCountOnlyWhatDraws) {
    std::string json = kArm;
    const std::string slots = R"("slots": [)";
    json.insert(json.find(slots) + slots.size(), R"({"name": "extra", "bone": "root", "attachment": "x"}, )");
    const std::string skin = R"("default": {)";
    json.insert(json.find(skin) + skin.size(), std::string(R"("extra": {"x": )") + GetParam().attachment + "}, ");
    auto l = load(json);
    ASSERT_TRUE(l.data) << l.error;
    skel::Skeleton sk(l.data.get());
    ASSERT_NE(sk.findSlot("extra")->getAttachment(), nullptr);
    sk.updateWorldTransform();
    auto b = sk.getBounds();
    EXPECT_NEAR(b.x, GetParam().x, 1e-4);
    EXPECT_NEAR(b.y, GetParam().y, 1e-4);
    EXPECT_NEAR(b.width, GetParam().width, 1e-4);
    EXPECT_NEAR(b.height, GetParam().height, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Attachments, ExtraSlot,
    ::testing::Values(
        // A path from (100, 100) to (150, 200), far from the body: the box is the body and glove.
        ExtraSlotCase{"path_far_from_the_body",
                      R"({"type": "path", "vertexCount": 6, "lengths": [60, 120],
                          "vertices": [100, 100, 110, 120, 120, 140, 130, 160, 140, 180, 150, 200]})",
                      -5, -5, 36, 10},
        ExtraSlotCase{"bounding_box_around_everything",
                      R"({"type": "boundingbox", "vertexCount": 4, "vertices": [-50, -60, 70, -60, 70, 60, -50, 60]})",
                      -5, -5, 36, 10},
        ExtraSlotCase{"point_below_the_hand", R"({"type": "point", "x": 30, "y": -40, "rotation": 0})", -5, -5, 36, 10},
        // The clip keeps x >= 0 up to the body's slot: the body's right half (0 … 5) and the glove
        // after the clip's end, whole.
        ExtraSlotCase{"clip_cuts_the_body_in_half",
                      R"({"type": "clipping", "end": "body", "vertexCount": 4, "vertices": [0, -20, 20, -20, 20, 20, 0, 20]})",
                      0, -5, 31, 10},
        // Without an end slot the same clip reaches the glove too, which lies wholly outside it.
        ExtraSlotCase{"clip_without_end_cuts_every_slot_after_it",
                      R"({"type": "clipping", "vertexCount": 4, "vertices": [0, -20, 20, -20, 20, 20, 0, 20]})",
                      0, -5, 5, 10},
        // A clip away from the body cuts all of it: the glove is left.
        ExtraSlotCase{"clip_beside_the_body_leaves_nothing_of_it",
                      R"({"type": "clipping", "end": "body", "vertexCount": 3, "vertices": [100, 0, 120, 0, 110, 20]})",
                      29, -2, 2, 4}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ArmPose, FramesOfAnAnimation) {
    state->setAnimation(0, "turn", false);
    struct Frame {
        float dt, angle;
    };
    // Each step's time and the arm's angle after it.
    for (Frame f : {Frame{0, 0}, Frame{0.25f, 22.5f}, Frame{0.25f, 45}, Frame{0.5f, 90}, Frame{0.5f, 90}}) {
        step(f.dt);
        expectHandAt(10 + 20 * std::cos(f.angle * kDeg), 20 * std::sin(f.angle * kDeg));
    }
}

TEST_F(ArmPose, SkeletonPositionAndMirroring) {
    skeleton->x = 100;
    skeleton->y = 50;
    skeleton->scaleX = -1;
    skeleton->updateWorldTransform();
    expectHandAt(70, 50);
}

TEST_F(ArmPose, CrossFadeBetweenAnimations) {
    stateData->setMix("turn", "move", 0.5f);
    state->setAnimation(0, "turn", false);
    step(0.5f); // arm at 45 degrees
    expectHandAt(10 + 20 * std::cos(45 * kDeg), 20 * std::sin(45 * kDeg));

    state->setAnimation(0, "move", false);
    // Halfway: "turn" (now at 0.75 s, 67.5 degrees) counts half, so the arm is at 33.75 degrees;
    // "move" counts half, so the arm has moved 5 of its 10.
    step(0.25f);
    expectHandAt(15 + 20 * std::cos(33.75f * kDeg), 20 * std::sin(33.75f * kDeg));

    // Mix done: only "move" is left; the rotation is back at its setup value.
    step(0.25f);
    expectHandAt(40, 0);
    step(0.25f);
    expectHandAt(40, 0);
    EXPECT_EQ(state->getCurrent(0)->getMixingFrom(), nullptr);
}

TEST_F(ArmPose, CrossFadeOfTheSameProperty) {
    stateData->setMix("turn", "lift", 0.5f);
    state->setAnimation(0, "turn", false);
    step(0.5f);
    state->setAnimation(0, "lift", false);
    // "turn" is held at its own value (67.5 degrees at 0.75 s) and "lift" (10 degrees) is mixed
    // in over it by half: 67.5 + (10 - 67.5) / 2.
    step(0.25f);
    expectHandAt(10 + 20 * std::cos(38.75f * kDeg), 20 * std::sin(38.75f * kDeg));
    step(0.25f);
    expectHandAt(10 + 20 * std::cos(10 * kDeg), 20 * std::sin(10 * kDeg));
}

TEST_F(ArmPose, HigherTrackOverridesByItsAlpha) {
    state->setAnimation(0, "turn", false);
    skel::TrackEntry* lift = state->setAnimation(1, "lift", true);
    step(0.5f);
    // Track 1 replaces the rotation outright: 10 degrees.
    expectHandAt(10 + 20 * std::cos(10 * kDeg), 20 * std::sin(10 * kDeg));
    lift->setAlpha(0.5f);
    step(0);
    // Half way between track 0's 45 and track 1's 10 degrees.
    expectHandAt(10 + 20 * std::cos(27.5f * kDeg), 20 * std::sin(27.5f * kDeg));
}

TEST_F(ArmPose, ClearedTracksLeaveThePoseUntilSetupIsRestored) {
    state->setAnimation(0, "turn", false);
    step(1);
    state->clearTracks();
    step(0.1f);
    expectHandAt(10, 20);
    skeleton->setToSetupPose();
    skeleton->updateWorldTransform();
    expectHandAt(30, 0);
}

// Parent turned 90 degrees and scaled 2; the child at x 10 with no rotation of its own.
struct ModeCase {
    const char* mode;
    float rotation, scale;
};

class TransformModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TransformModes, ChildInheritsWhatItsModeSays) {
    std::string json = R"({"bones": [{"name": "root", "rotation": 90, "scaleX": 2, "scaleY": 2},
        {"name": "child", "parent": "root", "x": 10, "transform": ")" + std::string(GetParam().mode) + R"("}]})";
    auto l = load(json);
    ASSERT_TRUE(l.data) << l.error;
    skel::Skeleton sk(l.data.get());
    sk.updateWorldTransform();
    const skel::Bone& child = *sk.findBone("child");
    EXPECT_NEAR(child.getWorldX(), 0, 1e-4);
    EXPECT_NEAR(child.getWorldY(), 20, 1e-4);
    EXPECT_NEAR(child.getWorldRotationX(), GetParam().rotation, 1e-3);
    EXPECT_NEAR(child.getWorldScaleX(), GetParam().scale, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransformModes,
                         ::testing::Values(ModeCase{"normal", 90, 2}, ModeCase{"onlyTranslation", 0, 1},
                                           ModeCase{"noRotationOrReflection", 0, 2}, ModeCase{"noScale", 90, 1},
                                           ModeCase{"noScaleOrReflection", 90, 1}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST(WeightedMesh, VertexFollowsItsBonesByWeight) {
    const char* json = R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 10},
        {"name": "b", "parent": "root", "y": 20, "rotation": 90}],
      "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "path": "skin", "uvs": [0, 0], "triangles": [],
        "vertices": [2, 1, 2, 0, 0.25, 2, 2, 0, 0.75]}}}}})";
    auto l = load(json);
    ASSERT_TRUE(l.data) << l.error;
    skel::Skeleton sk(l.data.get());
    sk.updateWorldTransform();
    auto b = sk.getBounds();
    // On bone a: (12, 0); on bone b (turned 90 degrees): (0, 22). Weighted 1:3.
    EXPECT_NEAR(b.x, 0.25f * 12 + 0.75f * 0, 1e-4);
    EXPECT_NEAR(b.y, 0.25f * 0 + 0.75f * 22, 1e-4);
}

} // namespace
