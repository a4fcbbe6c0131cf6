/*
 * Puts skeleton nodes into a running scene, advances the director by fixed steps and checks what
 * comes out: draw commands, vertices, bone positions, boxes, listener calls and log lines. A
 * typical test writes its skeleton files through the fixture, creates the node from them, passes
 * it to stage() and then reads the renderer or the node; frames() adds playing time where it is
 * needed. The director, its renderer and the file utilities are reached through static accessors,
 * so the files must be written before the node is created, and the draw lists read after a step.
 * Parameterised suites cover tinting and files that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SkeletonFilesFixture.h"
#include "engine/scene/Scene.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/TrackEntry.h"
#include "skeleton/node/SkeletonAnimation.h"

using skel::SkeletonAnimation;

namespace {

// A fixed step turns frame counts into times: 30 frames are 0.5 s and 60 are 1 s. The expected
// angles below rest on that.
constexpr float kDt = 1.0f / 60;

class SkeletonAnimationTest : public skelnode::SkeletonFilesFixture {
protected:
    // A running scene holding `node`.
    eng::Scene* stage(eng::Node* node) {
        // The step of zero seconds runs a whole frame without advancing the animation. Tests can
        // therefore read the draw lists right after stage() and still find the pose at time 0.
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(node);
        eng::Director::getInstance()->runWithScene(scene);
        eng::Director::getInstance()->stepFrame(0);
        return scene;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::getInstance()->stepFrame(kDt);
    }
};

// A node without data must still be usable: lookups give null or a zero vector, setters do nothing
// visible, and the bounding box shrinks to a point at the node's position. The last lines also
// take it through the frame loop, where it must add no draw command.
TEST_F(SkeletonAnimationTest, EmptyNodeAcceptsEveryCallHarmlessly) {
    SkeletonAnimation* node = SkeletonAnimation::createWithData(nullptr);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isEmpty());
    EXPECT_TRUE(logged("no skeleton data"));
    EXPECT_EQ(node->setAnimation(0, "Idle", true), nullptr);
    EXPECT_EQ(node->addAnimation(0, "Idle", true, 0), nullptr);
    EXPECT_EQ(node->getCurrent(0), nullptr);
    node->setMix("a", "b", 0.2f);
    EXPECT_FALSE(node->setSkin("NoSkin"));
    EXPECT_EQ(node->findBone("root"), nullptr);
    EXPECT_EQ(node->getBoneWorldPosition("root"), eng::Vec2());
    node->setCompleteListener([](skel::TrackEntry*) {});
    // A null entry is what setAnimation has just returned for this node, so callers that pass the
    // result straight on end up making this very call.
    node->setTrackCompleteListener(nullptr, [](skel::TrackEntry*) {});
    node->clearTracks();
    node->setToSetupPose();
    node->setTimeScale(2);
    node->setPosition(50, 60);
    EXPECT_EQ(node->getBoundingBox(), eng::Rect(50, 60, 0, 0));
    stage(node);
    frames(3);
    EXPECT_TRUE(eng::Director::getInstance()->getRenderer().commands().empty());
}

TEST_F(SkeletonAnimationTest, DrawsEachRegionAsTwoTexturedTrianglesInWorldSpace) {
    writeRobot("Robot");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    ASSERT_FALSE(node->isEmpty());
    node->setPosition(100, 50);
    node->setScale(2);
    stage(node);

    const eng::Renderer& r = eng::Director::getInstance()->getRenderer();
    ASSERT_EQ(r.commands().size(), 1u); // both slots share the page and blend mode
    const eng::DrawCommand& cmd = r.commands()[0];
    ASSERT_TRUE(cmd.texture);
    EXPECT_EQ(cmd.texture->getPixelsWide(), 32);
    // Each quad has four vertices and six indices, so two slots give 8 and 12. The body fills
    // vertices 0 to 3 and the glove 4 to 7, in slot order.
    EXPECT_EQ(cmd.vertexCount, 8u);
    EXPECT_EQ(cmd.indexCount, 12u);
    // The body's lower-left corner (-5, -5) through the node's transform; the region is the
    // page's upper-left quarter.
    const eng::Vertex& v0 = r.vertices()[cmd.firstVertex];
    // Position is node position plus scale times local corner: 100 + 2 * -5 = 90 and 50 + 2 * -5 =
    // 40. V grows downwards, so the lower edge of the page's upper-left quarter is at 0.5 and its
    // top edge at 0.
    EXPECT_NEAR(v0.pos.x, 90, 1e-4);
    EXPECT_NEAR(v0.pos.y, 40, 1e-4);
    EXPECT_NEAR(v0.uv.x, 0, 1e-6);
    EXPECT_NEAR(v0.uv.y, 0.5, 1e-6);
    // The glove sits on the hand at (30, 0): its upper-right corner is (31, 1).
    const eng::Vertex& g2 = r.vertices()[cmd.firstVertex + 6];
    EXPECT_NEAR(g2.pos.x, 100 + 2 * 31, 1e-4);
    EXPECT_NEAR(g2.pos.y, 50 + 2 * 1, 1e-4);
    EXPECT_NEAR(g2.uv.x, 0.5, 1e-6);
    EXPECT_NEAR(g2.uv.y, 0, 1e-6);
}

// One row of opacity and colour settings with the vertex colours they must give. A row where both
// expected alphas are 0 stands for "nothing is drawn".
struct TintCase {
    const char* what;
    uint8_t parentOpacity;
    bool cascade;
    uint8_t nodeOpacity;
    eng::Color3B nodeColor;
    // Alphas multiply as fractions of 255: with the parent at 128 and cascading on, the body gets
    // 128 and the glove 128 * 128 / 255, about 64. Red, green and blue are not scaled by alpha, so
    // a faded white stays 255, 255, 255.
    eng::Color4B body, glove; // the glove slot is at half alpha
};

// The fixture already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class Tints : public SkeletonAnimationTest, public ::testing::WithParamInterface<TintCase> {};

TEST_P(Tints, OpacityAndColourMultiplyDownToTheVertices) {
    const TintCase& c = GetParam();
    writeRobot("Robot");
    eng::Node* parent = eng::Node::create();
    parent->setCascadeOpacityEnabled(c.cascade);
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    parent->addChild(node);
    node->setOpacity(c.nodeOpacity);
    node->setColor(c.nodeColor);
    parent->setOpacity(c.parentOpacity);
    stage(parent);
    const eng::Renderer& r = eng::Director::getInstance()->getRenderer();
    // An invisible node must produce no commands at all, rather than transparent ones. There are
    // then no vertices to index, hence the early return.
    if (c.body.a == 0 && c.glove.a == 0) {
        EXPECT_TRUE(r.commands().empty());
        return;
    }
    ASSERT_EQ(r.vertices().size(), 8u);
    // Vertex 0 is the first of the body's quad and vertex 4 the first of the glove's.
    EXPECT_EQ(r.vertices()[0].color, c.body);
    EXPECT_EQ(r.vertices()[4].color, c.glove);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tints,
    ::testing::Values(TintCase{"plain", 255, false, 255, {255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 128}},
                      TintCase{"parent_fades_with_cascade", 128, true, 255, {255, 255, 255}, {255, 255, 255, 128},
                               {255, 255, 255, 64}},
                      TintCase{"parent_fades_without_cascade", 128, false, 255, {255, 255, 255},
                               {255, 255, 255, 255}, {255, 255, 255, 128}},
                      TintCase{"node_tinted", 255, false, 255, {255, 0, 128}, {255, 0, 128, 255}, {255, 0, 128, 128}},
                      TintCase{"invisible", 255, false, 0, {255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SkeletonAnimationTest, PlaysInTheFrameLoopAndReportsBonesInNodeSpace) {
    writeRobot("Robot");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    node->setPosition(200, 100);
    node->setAnimation(0, "Idle", false);
    stage(node);
    frames(30); // 0.5 s: the arm at 45 degrees
    // Despite its name, the result leaves out the node's own position (200, 100): the hand is
    // expected at about (24.14, 14.14), measured from the skeleton's root.
    eng::Vec2 hand = node->getBoneWorldPosition("hand");
    float c = std::cos(45 * static_cast<float>(M_PI) / 180);
    EXPECT_NEAR(hand.x, 10 + 20 * c, 1e-2);
    EXPECT_NEAR(hand.y, 20 * c, 1e-2);
    // The bounding box is in the parent's space: shifted by the node's position.
    eng::Rect box = node->getBoundingBox(), local = node->getSkeletonBounds();
    EXPECT_NEAR(box.origin.x, 200 + local.origin.x, 1e-3);
    EXPECT_NEAR(box.origin.y, 100 + local.origin.y, 1e-3);
    EXPECT_NEAR(local.origin.x, -5, 1e-3);
    // The glove (2 x 2) turns with the hand: its corner reaches sqrt(2) above it.
    EXPECT_NEAR(local.size.height, 5 + 20 * c + std::sqrt(2.0f), 1e-2);
}

TEST_F(SkeletonAnimationTest, TrickPatternCompletesThenLoopsIdleAndMayRemoveTheNode) {
    writeRobot("Robot");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    eng::Scene* scene = stage(node);
    node->clearTracks();
    node->setToSetupPose();
    skel::TrackEntry* trick = node->setAnimation(1, "Klik1", false);
    int completions = 0, ends = 0;
    // This listener belongs to the one entry, so the looping "Idle" started here does not add to
    // the count. Replacing "Klik1" on its track is what brings on its end notification, and with
    // it the removal below.
    node->setTrackCompleteListener(trick, [&](skel::TrackEntry*) {
        ++completions;
        node->setAnimation(1, "Idle", true);
    });
    node->setEndListener([&](skel::TrackEntry* e) {
        ++ends;
        // Leaving the scene from inside a notification must not pull the node from under itself.
        if (e->getAnimation()->getName() == "Klik1") node->removeFromParent();
    });
    // 29 frames are 0.483 s and three more make 0.533 s, so the completion expected around 0.5 s
    // falls between the two checks with room for rounding in the summed steps.
    frames(29);
    EXPECT_EQ(completions, 0);
    frames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // More frames run with the node out of the scene, to show that the loop keeps no use of it.
    // The test itself does not touch the node after its removal.
    frames(5);
}

TEST_F(SkeletonAnimationTest, KeepsPlayingWhenMovedToAnotherParentWithCleanup) {
    writeRobot("Robot");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    node->setAnimation(0, "Idle", false);
    eng::Scene* scene = stage(node);
    eng::Node* panel = eng::Node::create();
    scene->addChild(panel);
    // The scene's reference goes away with the removal, so the extra one keeps the node alive
    // until the panel holds it. Releasing before addChild could destroy it.
    node->retain();
    node->removeFromParentAndCleanup(true);
    panel->addChild(node);
    node->release();
    // A full second only gives the upright arm if updates go on under the new parent, although the
    // removal asked for cleanup.
    frames(60);
    EXPECT_NEAR(node->getBoneWorldPosition("hand").y, 20, 1e-3); // the arm has turned upright
}

TEST_F(SkeletonAnimationTest, MixAndSkinByName) {
    writeRobot("Robot");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    // The mix is set before "Idle2" is queued, and the queued entry is then expected to carry it
    // as its mix duration.
    node->setMix("Idle", "Idle2", 0.2f);
    node->setAnimation(0, "Idle", true);
    skel::TrackEntry* e = node->addAnimation(0, "Idle2", true, 0);
    ASSERT_TRUE(e);
    EXPECT_FLOAT_EQ(e->getMixDuration(), 0.2f);
    EXPECT_TRUE(node->setSkin("NoSkin"));
    EXPECT_FALSE(node->setSkin("Missing"));
    EXPECT_TRUE(logged("no skin named Missing"));
    // An unknown animation name is reported in the log only; the call returns nothing to check.
    node->setMix("Idle", "Nope", 1);
    EXPECT_TRUE(logged("cannot mix Idle to Nope"));
}

TEST_F(SkeletonAnimationTest, ScaleAppliesToTheReadData) {
    writeRobot("Robot");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 0.5f);
    // The hand is at x 30 in the setup pose, so a scale of 0.5 puts it at 15. It can be read
    // straight after creation, without a scene or a frame.
    EXPECT_NEAR(node->getBoneWorldPosition("hand").x, 15, 1e-4);
}

// Serves .json and .atlas files "decrypted": on disk they are stored reversed.
class ReversingFiles : public eng::FileUtils {
public:
    std::string getStringFromFile(const std::string& name) override {
        std::string s = FileUtils::getStringFromFile(name);
        // Reversing twice restores the text, so this undoes what the test wrote to disk. Other
        // names, such as the page image, pass through unchanged, and an empty result stays empty.
        if (name.size() > 5 && (name.ends_with(".json") || name.ends_with(".atlas"))) return {s.rbegin(), s.rend()};
        return s;
    }
};

TEST_F(SkeletonAnimationTest, ReadsItsFilesThroughTheFileUtilitiesDelegate) {
    writeRobot("Robot");
    std::string json = skelnode::kRobotJson, atlas = skelnode::robotAtlas("Robot.png");
    // These replace the readable files from writeRobot with reversed ones, so the node can only
    // load if both reads go through the delegate.
    writeFile("spine/Robot.json", {json.rbegin(), json.rend()});
    writeFile("spine/Robot.atlas", {atlas.rbegin(), atlas.rend()});
    // The paths are copied before the delegate is installed, because getInstance() is used here to
    // reach the current file utilities; the new object is then given the same paths to find the
    // test's files.
    auto paths = eng::FileUtils::getInstance()->getSearchPaths();
    auto* files = new ReversingFiles();
    eng::FileUtils::setDelegate(files);
    files->setSearchPaths(paths);
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Robot.json", "spine/Robot.atlas", 1);
    EXPECT_FALSE(node->isEmpty());
}

struct MissingCase {
    const char* what;
    const char* json;
    const char* atlas;
};

// Each row has one file that is missing or malformed while the other is usable. The result must be
// an empty node rather than null, and it must survive being staged and stepped.
class MissingFiles : public SkeletonAnimationTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFiles, GiveAnEmptyNodeAndALogLine) {
    writeRobot("Robot");
    writeFile("spine/Broken.json", "{\"bones\": [");
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile(GetParam().json, GetParam().atlas, 1);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isEmpty());
    // The log line names the JSON file even when the atlas is the one that is missing.
    EXPECT_TRUE(logged(std::string("skeleton: cannot load ") + GetParam().json));
    stage(node);
    frames(2);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingFiles,
                         ::testing::Values(MissingCase{"no_json", "spine/Nope.json", "spine/Robot.atlas"},
                                           MissingCase{"no_atlas", "spine/Robot.json", "spine/Nope.atlas"},
                                           MissingCase{"broken_json", "spine/Broken.json", "spine/Robot.atlas"}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace

namespace skel {
namespace {

TEST_F(SkeletonAnimationTest, DrawListHoldsTheClippedGeometry) {
    // The body box (-5 … 5 square) is clipped by a polygon covering x >= 0; the glove after the
    // clip's end slot is drawn whole.
    const char* json = R"({
      "skeleton": {"spine": "4.1.20"},
      "bones": [{"name": "root"}, {"name": "hand", "parent": "root", "x": 30}],
      "slots": [{"name": "visor", "bone": "root", "attachment": "clip"},
                {"name": "body", "bone": "root", "attachment": "box"},
                {"name": "glove", "bone": "hand", "attachment": "box"}],
      "skins": [{"name": "default", "attachments": {
        "visor": {"clip": {"type": "clipping", "end": "body", "vertexCount": 4, "vertices": [0, -10, 10, -10, 10, 10, 0, 10]}},
        "body": {"box": {"width": 10, "height": 10}},
        "glove": {"box": {"width": 2, "height": 2}}}}]
    })";
    writeRobot("Visor", json);
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("spine/Visor.json", "spine/Visor.atlas", 1);
    ASSERT_FALSE(node->isEmpty());
    stage(node);
    const eng::Renderer& r = eng::Director::getInstance()->getRenderer();
    ASSERT_EQ(r.commands().size(), 1u);
    const eng::DrawCommand& cmd = r.commands()[0];
    // The glove's quad is the last four vertices and six indices; before it the clipped body.
    ASSERT_GT(cmd.vertexCount, 4u);
    // The number of vertices and triangles the clipper makes for the body is left open. Only the
    // glove's quad has a known size, so the body's share is what remains.
    uint32_t bodyVertices = cmd.vertexCount - 4, bodyIndices = cmd.indexCount - 6;
    float area = 0;
    // Half the cross product of two edges is a triangle's area, and fabs makes the winding
    // irrelevant. The 10 x 10 body cut at x = 0 must sum to 50, however it is split. Indices count
    // from the command's first vertex, so firstVertex is added to each.
    for (uint32_t i = 0; i < bodyIndices; i += 3) {
        const eng::Vec2& a = r.vertices()[cmd.firstVertex + r.indices()[cmd.firstIndex + i]].pos;
        const eng::Vec2& b = r.vertices()[cmd.firstVertex + r.indices()[cmd.firstIndex + i + 1]].pos;
        const eng::Vec2& c = r.vertices()[cmd.firstVertex + r.indices()[cmd.firstIndex + i + 2]].pos;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    EXPECT_NEAR(area, 50, 1e-3);
    for (uint32_t i = 0; i < bodyVertices; ++i) {
        const eng::Vertex& v = r.vertices()[cmd.firstVertex + i];
        // No body vertex may lie left of the clip edge. A vertex on that edge, at x 0, must have u
        // 0.25, and one at x 5 has 0.5.
        EXPECT_GE(v.pos.x, -1e-4);
        // The region's UVs follow: u runs 0 … 0.5 over x -5 … 5.
        EXPECT_NEAR(v.uv.x, (v.pos.x + 5) / 10 * 0.5f, 1e-5);
    }
    EXPECT_NEAR(r.vertices()[cmd.firstVertex + bodyVertices].pos.x, 29, 1e-4); // glove, whole
    // The node's box is that of the drawn triangles: the body's right half (0 … 5, -5 … 5) and
    // the glove (29 … 31, -1 … 1), not the whole body nor the visor's polygon.
    eng::Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 0, 1e-4);
    EXPECT_NEAR(box.origin.y, -5, 1e-4);
    EXPECT_NEAR(box.size.width, 31, 1e-4);
    EXPECT_NEAR(box.size.height, 10, 1e-4);
}

} // namespace
} // namespace skel
