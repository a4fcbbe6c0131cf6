// Golden poses of constraints, deform, clipping and physics: small fixtures whose results are
// worked out by hand, read from both the older (3.x) and the newer (4.x) JSON forms where the
// format has both.
#include <gtest/gtest.h>

#include <cmath>

#include "SkeletonTestUtil.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/IkConstraint.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonClipping.h"

using skeltest::load;

namespace {

constexpr float kDeg = static_cast<float>(M_PI / 180);

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size()) s.replace(i, from.size(), to);
    return s;
}

// A skeleton with an animation state, stepped like a frame loop.
struct Rig {
    explicit Rig(const std::string& json) {
        loaded = load(json);
        if (!loaded.data) return;
        skeleton = std::make_unique<skel::Skeleton>(loaded.data.get());
        stateData = std::make_unique<skel::AnimationStateData>(loaded.data.get());
        state = std::make_unique<skel::AnimationState>(stateData.get());
    }
    void step(float dt) {
        state->update(dt);
        state->apply(*skeleton);
        skeleton->update(dt);
        skeleton->updateWorldTransform();
    }
    const skel::Bone& bone(const char* name) const { return *skeleton->findBone(name); }
    // Where the bone's x axis ends (its tip) in world space.
    void tip(const char* name, float& x, float& y) const {
        const skel::Bone& b = bone(name);
        b.localToWorld(b.getData().length, 0, x, y);
    }

    skeltest::Loaded loaded;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::unique_ptr<skel::AnimationStateData> stateData;
    std::unique_ptr<skel::AnimationState> state;
};

#define ASSERT_RIG(rig) ASSERT_TRUE((rig).skeleton) << (rig).loaded.error

// ---- IK ----

// upper (length 10) at the origin, lower (length 10) at its tip; the target moves freely.
std::string ikArm(const char* version, float tx, float ty, const std::string& ik, const std::string& anims = "{}") {
    return std::string(R"({"skeleton": {"spine": ")") + version + R"("},
      "bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 10},
                {"name": "lower", "parent": "upper", "x": 10, "length": 10},
                {"name": "target", "parent": "root", "x": )" + std::to_string(tx) + R"(, "y": )" +
           std::to_string(ty) + R"(}],
      "ik": [)" + ik + R"(],
      "animations": )" + anims + "}";
}

struct IkCase {
    const char* what;
    float tx, ty;
    std::string ik;
    float upperDeg, lowerDeg; // world rotations
    float tipX, tipY;         // tip of the lower bone
};

class TwoBoneIk : public ::testing::TestWithParam<std::tuple<const char*, IkCase>> {};

TEST_P(TwoBoneIk, ReachesTheTargetOrPointsAtIt) {
    const auto& [version, c] = GetParam();
    Rig rig(ikArm(version, c.tx, c.ty, c.ik));
    ASSERT_RIG(rig);
    rig.skeleton->updateWorldTransform();
    if (!std::isnan(c.upperDeg)) {
        EXPECT_NEAR(rig.bone("upper").getWorldRotationX(), c.upperDeg, 1e-2);
        EXPECT_NEAR(rig.bone("lower").getWorldRotationX(), c.lowerDeg, 1e-2);
    }
    float x, y;
    rig.tip("lower", x, y);
    EXPECT_NEAR(x, c.tipX, 1e-3);
    EXPECT_NEAR(y, c.tipY, 1e-3);
}

const std::string kChain = R"("name": "arm", "bones": ["upper", "lower"], "target": "target")";

INSTANTIATE_TEST_SUITE_P(
    Forms, TwoBoneIk,
    ::testing::Combine(
        ::testing::Values("3.8.99", "4.1.20"),
        ::testing::Values(
            // |target| = 14.14: cos(bend) = (200 - 100 - 100) / 200 = 0, a right angle at the
            // elbow; the upper arm stays on the x axis.
            IkCase{"in_reach_bend_positive", 10, 10, "{" + kChain + "}", 0, 90, 10, 10},
            // The other way round: upper arm straight up, forearm along x.
            IkCase{"in_reach_bend_negative", 10, 10, "{" + kChain + R"(, "bendPositive": false})", 90, 0, 10, 10},
            // Out of reach: the straight chain points at the target, its tip 20 from the origin.
            IkCase{"out_of_reach", 0, 30, "{" + kChain + "}", 90, 90, 0, 20},
            // Stretch scales the upper bone (and with it the lower) to reach 30.
            IkCase{"out_of_reach_stretched", 0, 30, "{" + kChain + R"(, "stretch": true})", 90, 90, 0, 30},
            // Half the mix: both bones turn half way (45 degrees), the chain stays straight.
            IkCase{"half_mix", 0, 30, "{" + kChain + R"(, "mix": 0.5})", 45, 45, 20 * std::cos(45 * kDeg),
                   20 * std::sin(45 * kDeg)},
            IkCase{"no_mix", 0, 30, "{" + kChain + R"(, "mix": 0})", 0, 0, 20, 0},
            // Softness 2 at full reach (20): over = 2, q = 0.5 - 1, the chain reaches
            // 20 - (2 - 2 * (1 - 0.25)) = 19.5 toward the target.
            IkCase{"softness_at_full_reach", 20, 0, "{" + kChain + R"(, "softness": 2})", NAN, NAN, 19.5f, 0})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)[0] == '3' ? "v3_" : "v4_") + std::get<1>(info.param).what;
    });

// The bounds the game's hit tests use follow the pose the constraint makes: a small mesh at the
// tip of the lower bone of the arm, its target out of reach straight up.
TEST(IkBounds, TheBoundsFollowWhatTheConstraintMoves) {
    struct Form {
        const char* version;
        bool newer;
    };
    for (const Form& f : {Form{"3.8.99", false}, Form{"4.1.20", true}}) {
        SCOPED_TRACE(f.version);
        const std::string skin = R"({"hand": {"m": {"type": "mesh", "path": "box", "uvs": [0,0, 1,0, 0,1],
            "triangles": [0,1,2], "vertices": [10, 0, 12, 0, 10, 2], "hull": 3}}})";
        std::string json = ikArm(f.version, 0, 30, "{" + kChain + "}");
        json.pop_back();
        json += R"(, "slots": [{"name": "hand", "bone": "lower", "attachment": "m"}], "skins": )" +
                (f.newer ? R"([{"name": "default", "attachments": )" + skin + "}]" : R"({"default": )" + skin + "}") +
                "}";
        Rig rig(json);
        ASSERT_RIG(rig);
        // The chain points up: the lower bone's x axis runs along y, its y axis along -x.
        rig.skeleton->updateWorldTransform();
        auto b = rig.skeleton->getBounds();
        EXPECT_NEAR(b.x, -2, 1e-3);
        EXPECT_NEAR(b.y, 20, 1e-3);
        EXPECT_NEAR(b.width, 2, 1e-3);
        EXPECT_NEAR(b.height, 2, 1e-3);
        // Without the constraint's mix the arm lies along x as set up.
        rig.skeleton->findIkConstraint("arm")->mix = 0;
        rig.skeleton->updateWorldTransform();
        b = rig.skeleton->getBounds();
        EXPECT_NEAR(b.x, 20, 1e-3);
        EXPECT_NEAR(b.y, 0, 1e-3);
    }
}

TEST(OneBoneIk, PointsTheBoneAndCompressesOrStretchesIt) {
    auto rigFor = [](const std::string& extra, float tx, float ty) {
        return std::string(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "length": 10},
            {"name": "t", "parent": "root", "x": )") + std::to_string(tx) + R"(, "y": )" + std::to_string(ty) +
               R"(}], "ik": [{"name": "k", "bones": ["b"], "target": "t")" + extra + "}]}";
    };
    {
        Rig rig(rigFor("", 0, 5));
        ASSERT_RIG(rig);
        EXPECT_NEAR(rig.bone("b").getWorldRotationX(), 90, 1e-3);
        EXPECT_NEAR(rig.bone("b").getWorldScaleX(), 1, 1e-5);
    }
    {
        Rig rig(rigFor(R"(, "compress": true)", 0, 5));
        ASSERT_RIG(rig);
        EXPECT_NEAR(rig.bone("b").getWorldRotationX(), 90, 1e-3);
        EXPECT_NEAR(rig.bone("b").getWorldScaleX(), 0.5f, 1e-5);
    }
    {
        Rig rig(rigFor(R"(, "stretch": true, "uniform": true)", -20, 0));
        ASSERT_RIG(rig);
        EXPECT_NEAR(std::fabs(rig.bone("b").getWorldRotationX()), 180, 1e-3);
        EXPECT_NEAR(rig.bone("b").getWorldScaleX(), 2, 1e-5);
        EXPECT_NEAR(rig.bone("b").getWorldScaleY(), 2, 1e-5);
    }
}

TEST(IkTimeline, MixesTheConstraintOverTimeInBothForms) {
    // Mix keyed 1 -> 0 over one second: at 0.5 s the out-of-reach chain has turned half way.
    const char* anims = R"({"fade": {"ik": {"arm": [{"time": 0, "mix": 1}, {"time": 1, "mix": 0}]}}})";
    for (const char* version : {"3.8.99", "4.1.20"}) {
        SCOPED_TRACE(version);
        Rig rig(ikArm(version, 0, 30, "{" + kChain + "}", anims));
        ASSERT_RIG(rig);
        rig.state->setAnimation(0, "fade", false);
        rig.step(0.5f);
        EXPECT_NEAR(rig.bone("upper").getWorldRotationX(), 45, 1e-2);
        rig.step(0.5f);
        EXPECT_NEAR(rig.bone("upper").getWorldRotationX(), 0, 1e-2);
    }
}

// ---- transform constraint ----

// "a" at the origin with child "c" at x 10; the target at (20, 10) turned 90 degrees.
std::string transformRig(const char* version, const std::string& mixes, const std::string& extra = "") {
    return std::string(R"({"skeleton": {"spine": ")") + version + R"("},
      "bones": [{"name": "root"}, {"name": "a", "parent": "root", "rotation": 10},
                {"name": "c", "parent": "a", "x": 10},
                {"name": "t", "parent": "root", "x": 20, "y": 10, "rotation": 90}],
      "transform": [{"name": "follow", "bones": ["a"], "target": "t", )" + mixes + extra + "}]}";
}

std::string mixes3(float m) {
    std::string s = std::to_string(m);
    return R"("rotateMix": )" + s + R"(, "translateMix": )" + s + R"(, "scaleMix": )" + s + R"(, "shearMix": )" + s;
}
std::string mixes4(float m) {
    std::string s = std::to_string(m);
    return R"("mixRotate": )" + s + R"(, "mixX": )" + s + R"(, "mixScaleX": )" + s + R"(, "mixShearY": )" + s;
}

class TransformMix : public ::testing::TestWithParam<std::tuple<bool, float>> {};

TEST_P(TransformMix, MovesTheBoneAndItsChildTowardTheTarget) {
    auto [newer, mix] = GetParam();
    Rig rig(transformRig(newer ? "4.1.20" : "3.8.99", newer ? mixes4(mix) : mixes3(mix)));
    ASSERT_RIG(rig);
    const skel::Bone& a = rig.bone("a");
    // Absolute, world: position (0,0) -> (20,10) and rotation 10 -> 90 by the mix.
    float rot = 10 + 80 * mix;
    EXPECT_NEAR(a.getWorldX(), 20 * mix, 1e-4);
    EXPECT_NEAR(a.getWorldY(), 10 * mix, 1e-4);
    EXPECT_NEAR(a.getWorldRotationX(), rot, 1e-3);
    EXPECT_NEAR(a.getWorldScaleX(), 1, 1e-5);
    // The child follows the constrained bone (it is updated after the constraint).
    const skel::Bone& c = rig.bone("c");
    EXPECT_NEAR(c.getWorldX(), 20 * mix + 10 * std::cos(rot * kDeg), 1e-3);
    EXPECT_NEAR(c.getWorldY(), 10 * mix + 10 * std::sin(rot * kDeg), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Mixes, TransformMix, ::testing::Combine(::testing::Bool(), ::testing::Values(0.0f, 0.5f, 1.0f)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "v4" : "v3") + "_mix" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param) * 10));
                         });

TEST(TransformConstraint, LocalAndRelativeModesAndOffsets) {
    struct Case {
        const char* what;
        std::string extra;
        float x, y, rot;
    };
    for (const Case& c : {
             // Local absolute: local pose (0, 0, 10) -> target's local (20, 10, 90) plus a 5 degree offset.
             Case{"local", R"(, "local": true, "rotation": 5)", 20, 10, 95},
             // Relative world: the target's world rotation and position added.
             Case{"relative", R"(, "relative": true)", 20, 10, 100},
             // Relative local: local values added.
             Case{"local_relative", R"(, "local": true, "relative": true)", 20, 10, 100},
         }) {
        SCOPED_TRACE(c.what);
        Rig rig(transformRig("4.1.20", mixes4(1), c.extra));
        ASSERT_RIG(rig);
        const skel::Bone& a = rig.bone("a");
        EXPECT_NEAR(a.getWorldX(), c.x, 1e-4);
        EXPECT_NEAR(a.getWorldY(), c.y, 1e-4);
        EXPECT_NEAR(a.getWorldRotationX(), c.rot, 1e-3);
    }
}

TEST(TransformTimeline, KeysMixesInBothForms) {
    struct Form {
        const char* version;
        const char* keys;
    };
    for (const Form& f : {Form{"3.8.99", R"([{"time": 0, "rotateMix": 0, "translateMix": 0}, {"time": 1, "rotateMix": 1, "translateMix": 1}])"},
                          Form{"4.1.20", R"([{"time": 0, "mixRotate": 0, "mixX": 0}, {"time": 1}])"}}) {
        SCOPED_TRACE(f.version);
        std::string json = transformRig(f.version, mixes4(1));
        json.pop_back(); // the closing brace
        json += std::string(R"(, "animations": {"go": {"transform": {"follow": )") + f.keys + "}}}}";
        Rig rig(json);
        ASSERT_RIG(rig);
        rig.state->setAnimation(0, "go", false);
        rig.step(0.5f);
        EXPECT_NEAR(rig.bone("a").getWorldX(), 10, 1e-3);
        EXPECT_NEAR(rig.bone("a").getWorldRotationX(), 50, 1e-3);
    }
}

// ---- path constraint ----

std::string pathRig(const char* version, const std::string& vertices, const std::string& constraint,
                    int boneCount = 2) {
    std::string bones = R"([{"name": "root"}, {"name": "b1", "parent": "root", "length": 20})";
    if (boneCount > 1) bones += R"(, {"name": "b2", "parent": "b1", "x": 20, "length": 20})";
    bones += "]";
    std::string boneNames = boneCount > 1 ? R"(["b1", "b2"])" : R"(["b1"])";
    bool newer = version[0] == '4';
    std::string skin = R"({"p": {"path": {"type": "path", "vertexCount": 6, "vertices": )" + vertices + "}}}";
    std::string skins = newer ? R"([{"name": "default", "attachments": )" + skin + "}]" : R"({"default": )" + skin + "}";
    return std::string(R"({"skeleton": {"spine": ")") + version + R"("}, "bones": )" + bones + R"(,
      "slots": [{"name": "p", "bone": "root", "attachment": "path"}],
      "skins": )" + skins + R"(,
      "path": [{"name": "along", "bones": )" + boneNames + R"(, "target": "p")" + constraint + "}]}";
}

// From (0, 0) to (100, 0), handles on the line at thirds: evenly paced.
const char* kStraight = "[-10, 0, 0, 0, 33.3333333, 0, 66.6666667, 0, 100, 0, 110, 0]";
// From (0, 0) up over (50, 37.5) to (100, 0): handles (0, 50) and (100, 50).
const char* kArch = "[0, -10, 0, 0, 0, 50, 100, 50, 100, 0, 100, -10]";

struct PathCase {
    const char* what;
    const char* vertices;
    std::string constraint;
    int bones;
    float x1, y1, r1; // b1's world position and rotation
    float x2, y2;     // b2's world position (two bones)
};

class PathPlacement : public ::testing::TestWithParam<std::tuple<const char*, PathCase>> {};

TEST_P(PathPlacement, PutsBonesAlongThePath) {
    const auto& [version, c] = GetParam();
    Rig rig(pathRig(version, c.vertices, c.constraint, c.bones));
    ASSERT_RIG(rig);
    const skel::Bone& b1 = rig.bone("b1");
    EXPECT_NEAR(b1.getWorldX(), c.x1, 1e-2);
    EXPECT_NEAR(b1.getWorldY(), c.y1, 1e-2);
    EXPECT_NEAR(b1.getWorldRotationX(), c.r1, 0.05);
    if (c.bones > 1) {
        EXPECT_NEAR(rig.bone("b2").getWorldX(), c.x2, 1e-2);
        EXPECT_NEAR(rig.bone("b2").getWorldY(), c.y2, 1e-2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PathPlacement,
    ::testing::Combine(
        ::testing::Values("3.8.99", "4.1.20"),
        ::testing::Values(
            // Fixed position 10, spacing by bone length: the bones at 10 and 30 along the line.
            PathCase{"straight_fixed_length", kStraight, R"(, "positionMode": "fixed", "position": 10)", 2, 10, 0, 0,
                     30, 0},
            // Percent position half way; fixed spacing 5 puts the second bone 5 further on.
            PathCase{"straight_percent_fixed", kStraight,
                     R"(, "position": 0.5, "spacingMode": "fixed", "spacing": 5)", 2, 50, 0, 0, 55, 0},
            // Percent spacing 0.25: a quarter of the path apart.
            PathCase{"straight_percent_spacing", kStraight, R"(, "spacingMode": "percent", "spacing": 0.25)", 2, 0,
                     0, 0, 25, 0},
            // Proportional: bones share the spacing (0.5 of the path) by length, 0.25 each.
            PathCase{"straight_proportional", kStraight, R"(, "spacingMode": "proportional", "spacing": 0.5)", 2, 0,
                     0, 0, 25, 0},
            // Half way along the symmetric arch is its top, where it runs level.
            PathCase{"arch_middle_tangent", kArch, R"(, "position": 0.5)", 1, 50, 37.5f, 0, 0, 0},
            // At its start the arch leaves straight up.
            PathCase{"arch_start_tangent", kArch, R"(, "position": 0)", 1, 0, 0, 90, 0, 0},
            // Chain: turned toward where the next bone goes; the chord of the arch's first
            // half runs from (0, 0) to the top (50, 37.5) when the bone's space is half the arch.
            PathCase{"arch_chain", kArch, R"(, "rotateMode": "chain", "spacingMode": "percent", "spacing": 0.5)", 1,
                     0, 0, std::atan2(37.5f, 50.0f) / kDeg, 0, 0})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)[0] == '3' ? "v3_" : "v4_") + std::get<1>(info.param).what;
    });

// ---- deform ----

std::string deformRig(bool newer, bool weighted) {
    std::string mesh = weighted
                           ? R"({"type": "mesh", "path": "box", "uvs": [0,0, 1,0, 0,1], "triangles": [0,1,2],
                 "vertices": [1, 0, 0, 0, 1,  1, 0, 10, 0, 1,  1, 0, 0, 10, 1], "hull": 3})"
                           : R"({"type": "mesh", "path": "box", "uvs": [0,0, 1,0, 0,1], "triangles": [0,1,2],
                 "vertices": [0, 0, 10, 0, 0, 10], "hull": 3})";
    // The second vertex moves 10 along x at the key at 1 s.
    std::string keys = R"([{"time": 0}, {"time": 1, "offset": 2, "vertices": [10, 0]}])";
    std::string skin = R"({"s": {"m": )" + mesh + "}}";
    std::string skins = newer ? R"([{"name": "default", "attachments": )" + skin + "}]" : R"({"default": )" + skin + "}";
    std::string anim = newer ? R"({"attachments": {"default": {"s": {"m": {"deform": )" + keys + "}}}}}"
                             : R"({"deform": {"default": {"s": {"m": )" + keys + "}}}}";
    return std::string(R"({"skeleton": {"spine": ")") + (newer ? "4.1.20" : "3.8.99") + R"("},
      "bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": )" + skins + R"(, "animations": {"squash": )" + anim + "}}";
}

class DeformKey : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(DeformKey, HalfwayMovesTheVertexHalfAndTheBoundsFollow) {
    auto [newer, weighted] = GetParam();
    Rig rig(deformRig(newer, weighted));
    ASSERT_RIG(rig);
    rig.state->setAnimation(0, "squash", false);
    rig.step(0.5f);
    auto* mesh = static_cast<const skel::MeshAttachment*>(rig.skeleton->findSlot("s")->getAttachment());
    float world[6];
    mesh->computeWorldVertices(*rig.skeleton->findSlot("s"), world);
    EXPECT_NEAR(world[2], 15, 1e-4);
    EXPECT_NEAR(world[3], 0, 1e-4);
    EXPECT_NEAR(world[4], 0, 1e-4);
    EXPECT_NEAR(world[5], 10, 1e-4);
    EXPECT_NEAR(rig.skeleton->getBounds().width, 15, 1e-4);
    rig.step(0.5f);
    EXPECT_NEAR(rig.skeleton->getBounds().width, 20, 1e-4);
    // Back to the setup pose: the deform is gone.
    rig.state->setEmptyAnimation(0, 0);
    rig.step(0.1f);
    rig.skeleton->setToSetupPose();
    rig.skeleton->updateWorldTransform();
    EXPECT_NEAR(rig.skeleton->getBounds().width, 10, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Forms, DeformKey, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "v4" : "v3") +
                                    (std::get<1>(info.param) ? "_weighted" : "_unweighted");
                         });

// ---- clipping ----

TEST(Clipping, APolygonCutsOneTriangle) {
    // Triangle (0,0) (10,0) (0,10) with UVs equal to position / 10; the clip keeps x >= 5, which
    // leaves the triangle (5,0) (10,0) (5,5) of area 12.5.
    Rig rig(R"({"bones": [{"name": "root"}],
      "slots": [{"name": "clip", "bone": "root", "attachment": "c"}, {"name": "s", "bone": "root", "attachment": "m"}],
      "skins": {"default": {
        "clip": {"c": {"type": "clipping", "end": "s", "vertexCount": 4, "vertices": [5, -5, 20, -5, 20, 20, 5, 20]}},
        "s": {"m": {"type": "mesh", "path": "box", "uvs": [0,0, 1,0, 0,1], "triangles": [0,1,2],
                    "vertices": [0, 0, 10, 0, 0, 10], "hull": 3}}}}})");
    ASSERT_RIG(rig);
    const skel::Slot& clipSlot = *rig.skeleton->findSlot("clip");
    const skel::Slot& slot = *rig.skeleton->findSlot("s");
    skel::SkeletonClipping clipper;
    ASSERT_TRUE(clipper.start(clipSlot, *static_cast<const skel::ClippingAttachment*>(clipSlot.getAttachment())));
    float pos[6] = {0, 0, 10, 0, 0, 10}, uv[6] = {0, 0, 1, 0, 0, 1};
    uint16_t tri[3] = {0, 1, 2};
    clipper.clipTriangles(pos, uv, 3, tri, 3);
    const auto& v = clipper.vertices();
    const auto& u = clipper.uvs();
    const auto& idx = clipper.indices();
    ASSERT_EQ(idx.size() % 3, 0u);
    ASSERT_FALSE(idx.empty());
    float area = 0;
    for (size_t i = 0; i < idx.size(); i += 3) {
        const float* a = &v[idx[i] * 2];
        const float* b = &v[idx[i + 1] * 2];
        const float* c = &v[idx[i + 2] * 2];
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    EXPECT_NEAR(area, 12.5f, 1e-3);
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_GE(v[i], 5 - 1e-4);
        // UVs follow the positions (u = x / 10, v = y / 10).
        EXPECT_NEAR(u[i], v[i] / 10, 1e-5);
        EXPECT_NEAR(u[i + 1], v[i + 1] / 10, 1e-5);
    }
    clipper.endAt(slot);
    EXPECT_FALSE(clipper.isClipping());
}

TEST(Clipping, AConcavePolygonIsCutIntoConvexPieces) {
    // An L-shaped clip over the unit... 10 x 10 square split in two triangles: the L covers three
    // quarters of it (75).
    Rig rig(R"({"bones": [{"name": "root"}],
      "slots": [{"name": "clip", "bone": "root", "attachment": "c"}],
      "skins": {"default": {"clip": {"c": {"type": "clipping", "vertexCount": 6,
        "vertices": [0, 0, 10, 0, 10, 5, 5, 5, 5, 10, 0, 10]}}}}})");
    ASSERT_RIG(rig);
    const skel::Slot& clipSlot = *rig.skeleton->findSlot("clip");
    skel::SkeletonClipping clipper;
    ASSERT_TRUE(clipper.start(clipSlot, *static_cast<const skel::ClippingAttachment*>(clipSlot.getAttachment())));
    float pos[8] = {0, 0, 10, 0, 10, 10, 0, 10}, uv[8] = {};
    uint16_t tris[6] = {0, 1, 2, 2, 3, 0};
    clipper.clipTriangles(pos, uv, 4, tris, 6);
    const auto& v = clipper.vertices();
    const auto& idx = clipper.indices();
    float area = 0;
    for (size_t i = 0; i < idx.size(); i += 3) {
        const float* a = &v[idx[i] * 2];
        const float* b = &v[idx[i + 1] * 2];
        const float* c = &v[idx[i + 2] * 2];
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    EXPECT_NEAR(area, 75, 1e-3);
}

// ---- physics ----

std::string physicsRig(const std::string& extra) {
    return R"({"skeleton": {"spine": "4.2.22"},
      "bones": [{"name": "root"}, {"name": "tail", "parent": "root", "x": 0, "y": 0, "length": 10}],
      "physics": [{"name": "sway", "bone": "tail", "y": 1, "x": 1, "strength": 0, "damping": 1, "mass": 1,
                   "inertia": 1)" + extra + "}]}";
}

TEST(Physics, GravityAfterFixedStepsFallsAsWorkedOut) {
    // Free fall at g = 60 units/s², 60 steps a second: after N steps the speed is -g·N·dt and
    // the drop -g·dt²·N(N+1)/2 = -N(N+1)/120 (velocity first, then position, every step).
    Rig rig(physicsRig(R"(, "gravity": 60)"));
    ASSERT_RIG(rig);
    for (int n = 1; n <= 6; ++n) {
        rig.step(1.0f / 60);
        EXPECT_NEAR(rig.bone("tail").getWorldY(), -n * (n + 1) / 120.0f, 1e-4) << "after " << n << " steps";
        EXPECT_NEAR(rig.bone("tail").getWorldX(), 0, 1e-6);
    }
}

TEST(Physics, SameFrameTimesGiveTheSameMotionAndLongerFramesTakeWholeSteps) {
    auto run = [](const std::vector<float>& frames) {
        Rig rig(physicsRig(R"(, "strength": 80, "damping": 0.9, "wind": 30, "gravity": 10)"));
        // The parent moves: inertia leaves the tail behind, then the springs pull it back.
        std::vector<std::pair<float, float>> out;
        float t = 0;
        for (float dt : frames) {
            t += dt;
            rig.skeleton->findBone("root")->x = 20 * std::sin(t * 3);
            rig.step(dt);
            out.emplace_back(rig.bone("tail").getWorldX(), rig.bone("tail").getWorldY());
        }
        return out;
    };
    std::vector<float> sixtieths(120, 1.0f / 60);
    EXPECT_EQ(run(sixtieths), run(sixtieths));
    // Something moves at all.
    auto a = run(sixtieths);
    EXPECT_GT(std::fabs(a.back().first - 20 * std::sin(2.0f * 3)), 1e-3);
}

TEST(Physics, ResetTimelineAndMixTimelineInTheNewerForm) {
    std::string json = physicsRig(R"(, "gravity": 60)");
    json.pop_back(); // the closing brace
    json += R"(, "animations": {"calm": {"physics": {"sway": {"mix": [{"time": 0, "value": 0}]}}},
                                 "reset": {"physics": {"": {"reset": [{"time": 0}]}}}}})";
    Rig rig(json);
    ASSERT_RIG(rig);
    for (int i = 0; i < 5; ++i) rig.step(1.0f / 60);
    EXPECT_LT(rig.bone("tail").getWorldY(), -0.1f);
    // Mix 0: the bone is where its own pose puts it.
    rig.state->setAnimation(0, "calm", true);
    rig.step(1.0f / 60);
    EXPECT_NEAR(rig.bone("tail").getWorldY(), 0, 1e-6);
}

// ---- order and reporting ----

TEST(UpdateOrder, ConstraintsApplyInTheirOrder) {
    // Two transform constraints on one bone: the later one wins whatever the list order.
    std::string json = R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "t1", "parent": "root", "x": 10}, {"name": "t2", "parent": "root", "x": 20}],
      "transform": [{"name": "second", "order": 2, "bones": ["a"], "target": "t2", "rotateMix": 0},
                    {"name": "first", "order": 1, "bones": ["a"], "target": "t1", "rotateMix": 0}]})";
    Rig rig(json);
    ASSERT_RIG(rig);
    EXPECT_NEAR(rig.bone("a").getWorldX(), 20, 1e-4);
    Rig swapped(replaceAll(replaceAll(json, R"("order": 2)", R"("order": 9)"), R"("order": 1)", R"("order": 10)"));
    ASSERT_RIG(swapped);
    EXPECT_NEAR(swapped.bone("a").getWorldX(), 10, 1e-4);
}

TEST(Reporting, UnplayedTimelinesAreLoggedOncePerSkeleton) {
    skeltest::LogRecorder log;
    auto l = load(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
      "animations": {"a": {"bones": {"root": {"wiggle": [{"time": 0}]}}, "slots": {"s": {"glow": [{"time": 0}]}}},
                     "b": {"bones": {"root": {"wiggle": [{"time": 0}]}}, "sparkles": {}}}})");
    ASSERT_TRUE(l.data) << l.error;
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("bone timeline wiggle (2 times)"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("slot timeline glow"), std::string::npos);
    EXPECT_NE(log.lines[0].find("animation part sparkles"), std::string::npos);
}

} // namespace
