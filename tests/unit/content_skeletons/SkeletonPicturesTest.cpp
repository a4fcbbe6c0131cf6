// Generated skeletons on screen, drawn through SDL's software renderer.
// Diza, in every frame of every animation of every skeleton of her, at two sizes: walking down
// each arm from the shoulder to the hand never meets the background (no hairline gaps across the
// arm's picture), and walking from the shoulder towards her body never does either (the arm is
// joined to the body, not floating beside it).
// The robots with eyes: each eye sits on the robot's head picture, not beside or below it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Director.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/Bone.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/Slot.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/node/SkeletonAnimation.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 720, kH = 820;

class SkeletonPicture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("ZELTO_BINARY_DIR");
        gen_ = fs::path(bin ? bin : ".") / "content" / "gen";
        ASSERT_TRUE(fs::is_directory(gen_ / "spine")) << "no generated content at " << gen_;
        eng::FileUtils::getInstance()->setSearchPaths({gen_.string()});
        view_.setDesignResolutionSize(kW, kH, eng::ResolutionPolicy::SHOW_ALL);
        ASSERT_TRUE(backend_);
    }
    void TearDown() override {
        eng::Director::reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::instance().removeAllTextures();
        eng::FileUtils::destroyInstance();
    }

    void draw(skel::SkeletonAnimation* node) {
        renderer_.clear();
        node->visit(renderer_, place_, false);
        backend_->present(renderer_, view_);
        ASSERT_TRUE(backend_->readPixels(pixels_, w_, h_));
    }
    // Whether the skeleton-space point p shows the cleared black background.
    bool background(const eng::Vec2& p) const {
        eng::Vec2 px = view_.designToPixel(place_.apply(p));
        int x = static_cast<int>(std::floor(px.x)), y = static_cast<int>(std::floor(px.y));
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return true;
        const uint8_t* q = pixels_.data() + (static_cast<size_t>(y) * w_ + x) * 4;
        return q[0] + q[1] + q[2] < 40;
    }
    // The first point from a to b, in steps of half a screen pixel, that shows the background.
    bool gapBetween(eng::Vec2 a, eng::Vec2 b, eng::Vec2& where) const {
        const float len = std::hypot(b.x - a.x, b.y - a.y) * place_.a;
        const int steps = std::max(1, static_cast<int>(len * 2));
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            where = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (background(where)) return true;
        }
        return false;
    }

    fs::path gen_;
    eng::View view_{"arms", {kW, kH}};
    std::unique_ptr<eng::SdlRenderBackend> backend_ = eng::SdlRenderBackend::createHeadless({kW, kH});
    eng::Renderer renderer_;
    eng::Affine place_;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(SkeletonPicture, ArmsAreWholeAndJoinedToHerBodyInEveryFrame) {
    for (const char* name : {"DizaResult", "Dialog/Diza", "DizaByeBye", "TKB0700_Diza", "Review"}) {
        for (float size : {0.55f, 1.0f}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            // The skeleton's origin (her feet or middle) a little below the picture's centre.
            place_ = eng::Affine{size, 0, 0, size, kW / 2.0f, kH * 0.45f};
            skel::SkeletonAnimation* node = skel::SkeletonAnimation::createWithJsonFile(
                std::string("spine/") + name + ".json", std::string("spine/") + name + ".atlas", 1);
            ASSERT_TRUE(node && !node->isEmpty());
            int framesSeen = 0;
            for (const auto& anim : node->getSkeletonData()->getAnimations()) {
                node->setToSetupPose();
                node->setAnimation(0, anim->getName(), false);
                for (float t = 0; t <= anim->getDuration(); t += 1.0f / 15) {
                    node->update(t == 0 ? 0 : 1.0f / 15);
                    const skel::Bone* body = node->findBone("body");
                    ASSERT_NE(body, nullptr);
                    bool drawn = false;
                    for (const char* side : {"arm_l", "arm_r"}) {
                        const skel::Bone& upper = *node->findBone(side);
                        const skel::Bone& fore = *node->findBone(std::string(side) + "_fore");
                        // Popping in from nothing: too small to judge until near full size.
                        if (std::fabs(upper.getWorldScaleX()) < 0.7f || std::fabs(body->getWorldScaleX()) < 0.7f) continue;
                        if (!drawn) draw(node), drawn = true;
                        ++framesSeen;
                        eng::Vec2 shoulder{upper.getWorldX(), upper.getWorldY()};
                        eng::Vec2 elbow{fore.getWorldX(), fore.getWorldY()}, hand;
                        fore.localToWorld(fore.getData().length, 0, hand.x, hand.y);
                        eng::Vec2 gap;
                        const std::string when = anim->getName() + " at " + std::to_string(t) + " s, " + side;
                        EXPECT_FALSE(gapBetween(shoulder, elbow, gap) || gapBetween(elbow, hand, gap))
                            << when << ": the background shows through the arm at (" << gap.x << ", " << gap.y << ")";
                        EXPECT_FALSE(gapBetween(shoulder, {body->getWorldX(), body->getWorldY()}, gap))
                            << when << ": the arm stands apart from her body, background at (" << gap.x << ", " << gap.y
                            << ")";
                        if (HasFailure()) return;
                    }
                }
            }
            EXPECT_GT(framesSeen, 20) << "her arms were judged in too few frames";
        }
    }
}

TEST_F(SkeletonPicture, EveryRobotEyeSitsOnTheRobotsHead) {
    place_ = eng::Affine{0.8f, 0, 0, 0.8f, kW / 2.0f, kH / 2.0f};
    int eyes = 0;
    for (int n = 1; n <= 12; ++n) {
        const std::string name = "spine/TKB0700_Robot" + std::to_string(n);
        SCOPED_TRACE(name);
        skel::SkeletonAnimation* node = skel::SkeletonAnimation::createWithJsonFile(name + ".json", name + ".atlas", 1);
        ASSERT_TRUE(node && !node->isEmpty());
        node->setToSetupPose();
        node->updateWorldTransform();
        // The eyes are the slots named "...Mata1..." (the lids are "...Mata2..."); their bones hang
        // from the head's bone. Only the head's picture is drawn.
        struct Eye {
            const skel::Bone* bone;
            float cx, cy, r; // the picture's centre and most of its half size, world space
        };
        std::vector<Eye> eyeBones;
        const skel::Bone* head = nullptr;
        for (const auto& slot : node->getSkeleton()->getSlots()) {
            const std::string& s = slot->getData().getName();
            if (s.find("Mata1") == std::string::npos) continue;
            ASSERT_TRUE(slot->getAttachment() && slot->getAttachment()->getType() == skel::AttachmentType::Region) << s;
            const auto* region = static_cast<const skel::RegionAttachment*>(slot->getAttachment());
            float v[8];
            region->computeWorldVertices(slot->getBone(), v);
            eyeBones.push_back({&slot->getBone(), (v[0] + v[4]) / 2, (v[1] + v[5]) / 2,
                                0.4f * std::min(std::fabs(v[4] - v[0]), std::fabs(v[5] - v[1]))});
            head = slot->getBone().getParent();
        }
        if (eyeBones.empty()) continue; // robots with a screen for a face
        ASSERT_NE(head, nullptr);
        for (const auto& slot : node->getSkeleton()->getSlots())
            if (&slot->getBone() != head) slot->setAttachment(nullptr);
        draw(node);
        // The eye's middle and four points most of the way to its rim all lie on the head.
        for (const Eye& e : eyeBones) {
            ++eyes;
            for (eng::Vec2 d : {eng::Vec2{0, 0}, eng::Vec2{e.r, 0}, eng::Vec2{-e.r, 0}, eng::Vec2{0, e.r}, eng::Vec2{0, -e.r}})
                EXPECT_FALSE(background({e.cx + d.x, e.cy + d.y}))
                    << e.bone->getData().getName() << ": (" << e.cx + d.x << ", " << e.cy + d.y
                    << ") of the eye is off the head's picture";
        }
    }
    EXPECT_GT(eyes, 6);
}

} // namespace
