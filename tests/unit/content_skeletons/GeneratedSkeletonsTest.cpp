// Every skeleton of the generated content set loads in our own runtime: the generator and the
// reader agree on the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"

namespace fs = std::filesystem;

namespace {
// Returns the whole file unchanged. A file that cannot be opened gives empty text without an
// error, so the tests check the parser's result before using it.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
} // namespace

// Loads each .json directly under spine together with the .atlas of the same name, and wants at
// least one animation and no warnings from the reader.
TEST(GeneratedSkeletons, EveryOneLoadsWithItsAtlasAndHasAnimations) {
    const char* bin = std::getenv("ZELTO_BINARY_DIR");
    fs::path spine = fs::path(bin ? bin : ".") / "content" / "gen" / "spine";
    // Without generated content this test is skipped, while the others in this file fail, as they
    // ask for skeletons by name.
    if (!fs::is_directory(spine)) GTEST_SKIP() << "no generated content at " << spine << " (build the content target)";
    int count = 0;
    for (auto& e : fs::directory_iterator(spine)) {
        if (e.path().extension() != ".json") continue;
        ++count;
        fs::path atlasPath = e.path();
        atlasPath.replace_extension(".atlas");
        ASSERT_TRUE(fs::exists(atlasPath)) << atlasPath;
        std::string error;
        auto atlas = skel::Atlas::parse(readAll(atlasPath), spine.string(), nullptr, &error);
        ASSERT_TRUE(atlas) << atlasPath << ": " << error;
        // The reader gets a bare pointer to the atlas, so the atlas is declared first and outlives
        // it.
        skel::SkeletonJson reader(atlas.get());
        auto data = reader.readSkeletonData(readAll(e.path()));
        ASSERT_TRUE(data) << e.path() << ": " << reader.getError();
        EXPECT_FALSE(data->getAnimations().empty()) << e.path();
        // The message is built only when the check fails, which is when the list has an entry, so
        // front() is not called on an empty list.
        EXPECT_TRUE(reader.getWarnings().empty()) << e.path() << ": " << reader.getWarnings().front();
    }
    // A folder without any .json would otherwise pass, since the loop body would not run once.
    EXPECT_GT(count, 0);
}

TEST(GeneratedSkeletons, DizaHasIkArmsATalkingMouthMeshAndAVisor) {
    const char* bin = std::getenv("ZELTO_BINARY_DIR");
    fs::path spine = fs::path(bin ? bin : ".") / "content" / "gen" / "spine";
    ASSERT_TRUE(fs::is_directory(spine)) << "no generated content at " << spine;
    std::string error;
    auto atlas = skel::Atlas::parse(readAll(spine / "Dialog" / "Diza.atlas"), spine.string(), nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    skel::SkeletonJson reader(atlas.get());
    auto data = reader.readSkeletonData(readAll(spine / "Dialog" / "Diza.json"));
    ASSERT_TRUE(data) << reader.getError();
    // One constraint for each arm. The chain checked below has two bones, matching an upper arm
    // and a forearm.
    ASSERT_EQ(data->ikConstraints.size(), 2u);
    EXPECT_EQ(data->ikConstraints[0]->bones.size(), 2u);

    skel::Skeleton sk(data.get());
    // World positions are computed here from the local pose, so this has to come before
    // localToWorld and getWorldX are read.
    sk.updateWorldTransform();
    // In the setup pose the hands are on their targets.
    for (const char* side : {"arm_l", "arm_r"}) {
        const skel::Bone& fore = *sk.findBone(std::string(side) + "_fore");
        const skel::Bone& target = *sk.findBone(std::string(side) + "_ik");
        float tx, ty;
        // A bone runs along its own x axis, so the local point (length, 0) is its far end: for the
        // forearm, the hand.
        fore.localToWorld(fore.getData().length, 0, tx, ty);
        EXPECT_NEAR(tx, target.getWorldX(), 0.05) << side;
        EXPECT_NEAR(ty, target.getWorldY(), 0.05) << side;
    }
    const skel::Slot& visor = *sk.findSlot("head_visor");
    ASSERT_TRUE(visor.getAttachment());
    EXPECT_EQ(visor.getAttachment()->getType(), skel::AttachmentType::Clipping);

    // Talking opens the mouth mesh: its deform is set while the animation plays.
    skel::AnimationStateData stateData(data.get());
    skel::AnimationState state(&stateData);
    ASSERT_TRUE(state.setAnimation(0, "Setting/Ngomong", true));
    skel::Slot& mouth = *sk.findSlot("mouth");
    ASSERT_EQ(mouth.getAttachment()->getType(), skel::AttachmentType::Mesh);
    // Taken before the animation is applied, as the set-up pose to compare with.
    auto before = sk.getBounds();
    // The order matters: update moves the time on, apply writes the pose for that time into the
    // skeleton, and updateWorldTransform carries it to the world values that the bounds are taken
    // from.
    state.update(0.18f);
    state.apply(sk);
    sk.updateWorldTransform();
    EXPECT_FALSE(mouth.deform.empty());
    // The bounds' y may stay or fall but not rise; the 1e-3 only absorbs rounding.
    EXPECT_LE(sk.getBounds().y, before.y + 1e-3);

    // The IK bends the elbows somewhere in her motions: the angle between upper arm and forearm
    // moves away from the set-up pose's (a chain that ignored its constraint would stay rigid).
    auto elbow = [&](const char* side) {
        // Subtracting the upper arm's world rotation removes any turn that both bones share, such
        // as a swing of the whole arm, and leaves the bend at the elbow. It reads world values, so
        // updateWorldTransform has to run first.
        return sk.findBone(std::string(side) + "_fore")->getWorldRotationX() - sk.findBone(side)->getWorldRotationX();
    };
    // Undoes the talking pose, so that the reference angles come from the set-up pose.
    sk.setToSetupPose();
    sk.updateWorldTransform();
    const float setupL = elbow("arm_l"), setupR = elbow("arm_r");
    float mostBent = 0;
    for (const auto& anim : data->getAnimations()) {
        state.setAnimation(0, anim->getName(), false);
        // Samples 30 times a second. The time moves on at the end of the body, so the first sample
        // is the animation's start.
        for (float t = 0; t <= anim->getDuration(); t += 1.0f / 30) {
            // Resetting at each sample keeps values of an earlier animation from lingering on
            // bones that this one does not move.
            sk.setToSetupPose();
            state.apply(sk);
            sk.updateWorldTransform();
            for (const char* side : {"arm_l", "arm_r"}) {
                // side[4] is the 'l' or 'r' of "arm_l" and "arm_r", which picks that arm's own
                // reference angle. fmod drops full turns.
                float bend = std::fmod(std::fabs(elbow(side) - (side[4] == 'l' ? setupL : setupR)), 360.0f);
                // Takes the shorter way round: angles of 170 and -175 differ by 345, which is
                // really a bend of 15. Without this step a small move across the half turn would
                // count as a large one.
                if (bend > 180) bend = 360 - bend;
                mostBent = std::max(mostBent, bend);
            }
            state.update(1.0f / 30);
        }
    }
    EXPECT_GT(mostBent, 30) << "the elbows bend somewhere in Diza's motions";
}

TEST(GeneratedSkeletons, RobotEyesAreScreensLitByTheirDarkColour) {
    const char* bin = std::getenv("ZELTO_BINARY_DIR");
    fs::path spine = fs::path(bin ? bin : ".") / "content" / "gen" / "spine";
    ASSERT_TRUE(fs::is_directory(spine)) << "no generated content at " << spine;
    std::string error;
    auto atlas = skel::Atlas::parse(readAll(spine / "TKB0700_Robot1.atlas"), spine.string(), nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    skel::SkeletonJson reader(atlas.get());
    auto data = reader.readSkeletonData(readAll(spine / "TKB0700_Robot1.json"));
    ASSERT_TRUE(data) << reader.getError();
    skel::Skeleton sk(data.get());
    skel::Slot& eye = *sk.findSlot("RobotAMata1");
    ASSERT_TRUE(eye.hasDarkColor());
    EXPECT_NEAR(eye.darkColor.b, 1.0f, 1e-3); // 30c8ff
    EXPECT_FALSE(sk.findSlot("RobotAMata2")->hasDarkColor()); // the lid is not a screen

    // A click flares the glow towards white; a tired robot's screens go nearly dark.
    skel::AnimationStateData stateData(data.get());
    // Poses the robot at time t of one animation and returns the eye's dark colour by value, since
    // the next call overwrites the slot. A new state and a reset pose keep one call from affecting
    // the next. Colours do not depend on world transforms, so none are updated.
    auto darkAt = [&](const char* animation, float t) {
        skel::AnimationState state(&stateData);
        sk.setToSetupPose();
        state.setAnimation(0, animation, true);
        state.update(t);
        state.apply(sk);
        return eye.darkColor;
    };
    // Copied before the first darkAt call, while the slot still holds its set-up colour.
    skel::Color setup = eye.darkColor;
    skel::Color flare = darkAt("Klik1", 0.3f);
    // With a set-up colour of 30c8ff, red starts near 0.19 and has plenty of room to rise, while
    // green starts near 0.78 and can gain at most 0.22, hence its smaller margin. Blue is already
    // full and cannot show a flare.
    EXPECT_GT(flare.r, setup.r + 0.2f);
    EXPECT_GT(flare.g, setup.g + 0.1f);
    skel::Color tired = darkAt("Idle2", 0.1f);
    EXPECT_LT(tired.b, 0.2f);
    // Red and green are limited as a sum, so the tired screen cannot pass by swapping its blue for
    // another colour.
    EXPECT_NEAR(tired.r + tired.g, 0, 0.2f);
}

TEST(GeneratedSkeletons, DizaCheersWithHerArmsUpUnderEveryPraiseSign) {
    const char* bin = std::getenv("ZELTO_BINARY_DIR");
    fs::path spine = fs::path(bin ? bin : ".") / "content" / "gen" / "spine";
    ASSERT_TRUE(fs::is_directory(spine)) << "no generated content at " << spine;
    std::string error;
    auto atlas = skel::Atlas::parse(readAll(spine / "DizaResult.atlas"), spine.string(), nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    skel::SkeletonJson reader(atlas.get());
    auto data = reader.readSkeletonData(readAll(spine / "DizaResult.json"));
    ASSERT_TRUE(data) << reader.getError();
    skel::Skeleton sk(data.get());
    skel::AnimationStateData stateData(data.get());
    // An exact count: adding or removing an animation in DizaResult means changing this number
    // too.
    ASSERT_EQ(data->getAnimations().size(), 8u);
    for (const auto& anim : data->getAnimations()) {
        // Once she has popped in, each hand is well above its shoulder and out to its own side.
        skel::AnimationState state(&stateData);
        sk.setToSetupPose();
        state.setAnimation(0, anim->getName(), false);
        // Samples at four fifths of each animation, so the moment scales with its length: 1.6 s
        // into one of 2 s.
        state.update(anim->getDuration() * 0.8f);
        state.apply(sk);
        sk.updateWorldTransform();
        for (const char* side : {"arm_l", "arm_r"}) {
            const skel::Bone& upper = *sk.findBone(side);
            const skel::Bone& fore = *sk.findBone(std::string(side) + "_fore");
            float hx, hy;
            fore.localToWorld(fore.getData().length, 0, hx, hy);
            // The length of the fully stretched arm, so the limits below follow her size. With a
            // reach of 100 the hand has to be more than 40 up and more than 40 out: a straight arm
            // at 45 degrees gives about 71 for both, while one held straight up fails the second
            // check.
            const float reach = upper.getData().length + fore.getData().length;
            EXPECT_GT(hy - upper.getWorldY(), reach * 0.4f) << anim->getName() << " " << side;
            // Her left hand belongs on the negative x side, so the sign is flipped for 'l' and one
            // comparison serves both arms.
            EXPECT_GT((side[4] == 'l' ? -1 : 1) * (hx - upper.getWorldX()), reach * 0.4f) << anim->getName() << " " << side;
        }
    }
}
