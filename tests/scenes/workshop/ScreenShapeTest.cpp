// What must lie wholly on screen, at the three screen shapes the game is laid out for: a 4:3
// tablet, a 16:9 phone and a 19.5:9 phone (whose visible width is capped at 1664 design points).
#include <algorithm>

#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "scenes/workshop/SceneFixture.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace scenetest;

namespace {

struct Shape {
    const char* name;
    eng::Size pixels;
    float visibleWidth; // design points: 768 high, as wide as the screen's shape, at most 1664
};

const Shape kShapes[] = {
    {"4:3", {1024, 768}, 1024},
    {"16:9", {1280, 720}, 1280.0f * 768 / 720},
    {"19.5:9", {2340, 1080}, 1664},
};

struct OnScreen {
    const char* scene;
    eng::Scene* (*make)();
    const char* node;
};

const OnScreen kNodes[] = {
    {"step 6", [] { return TKB0700_SceneStep6Baterai::scene(); }, "indicatorPanel"},
    {"step 6", [] { return TKB0700_SceneStep6Baterai::scene(); }, "chargeBar"},
    {"step 7", [] { return TKB0700_SceneStep7Bermain::scene(); }, "indicatorPanel"},
    {"step 7", [] { return TKB0700_SceneStep7Bermain::scene(); }, "chargeBar"},
};

class ScreenShapeTest : public SceneTest {};

TEST_F(ScreenShapeTest, IndicatorsLieWhollyOnScreen) {
    for (const Shape& shape : kShapes) {
        for (const OnScreen& c : kNodes) {
            setScreen(shape.pixels);
            CustomVar::ID_ROBOT = 9;
            run(c.make());
            eng::Node* n = find(c.node);
            ASSERT_NE(n, nullptr) << c.scene << " " << c.node;
            const eng::Rect b = n->getWorldBoundingBox();
            const std::string where = std::string(c.scene) + " " + c.node + " at " + shape.name;
            EXPECT_GE(b.minX(), 0) << where;
            EXPECT_LE(b.maxX(), shape.visibleWidth + 0.01f) << where;
            EXPECT_GE(b.minY(), 0) << where;
            EXPECT_LE(b.maxY(), 768.01f) << where;
        }
    }
}

// Step 1's caption plate waits below the bottom edge until the robot is built: nothing of it
// shows during the step, at any shape.
TEST_F(ScreenShapeTest, StepOneCaptionShowsNothingBeforeTheRobotIsBuilt) {
    for (const Shape& shape : kShapes) {
        setScreen(shape.pixels);
        CustomVar::ID_ROBOT = 9;
        run(TKB0700_SceneStep1Rakit::scene());
        seconds(5); // past the opening
        eng::Node* plate = find("captionPanel");
        ASSERT_NE(plate, nullptr);
        bool shows = plate->isVisible() && plate->getOpacity() > 0 && plate->getWorldBoundingBox().maxY() > 0;
        EXPECT_FALSE(shows) << shape.name << ": the plate's top at " << plate->getWorldBoundingBox().maxY();
    }
}

// In the robot panel view Diza stands wholly on screen and covers none of the three robot
// cards of the strip.
TEST_F(ScreenShapeTest, DizaStaysOnScreenAndOffTheRobotCards) {
    for (const Shape& shape : kShapes) {
        setScreen(shape.pixels);
        run(TKB0700_SceneMenu::scene());
        seconds(0.1f);
        auto* m = layer<TKB0700_SceneMenu>();
        ASSERT_NE(m, nullptr);
        tap(m->btnPlay);
        seconds(1.3f);
        ASSERT_EQ(m->panelOpen, 1);
        const eng::Rect diza = m->diza->getWorldBoundingBox();
        EXPECT_GE(diza.minX(), 0) << shape.name;
        EXPECT_LE(diza.maxX(), shape.visibleWidth + 0.01f) << shape.name;
        int cards = 0;
        for (eng::Node* card : m->robotStrip->getChildren()) {
            if (!card->isVisible()) continue;
            ++cards;
            const eng::Rect c = card->getWorldBoundingBox();
            EXPECT_FALSE(c.intersectsRect(diza))
                << shape.name << ": Diza " << diza.minX() << ".." << diza.maxX() << " x " << diza.minY() << ".."
                << diza.maxY() << " over a card " << c.minX() << ".." << c.maxX() << " x " << c.minY() << ".."
                << c.maxY();
        }
        EXPECT_EQ(cards, 3) << shape.name;
    }
}

// Every piece on step 1's belt can be taken by a finger anywhere within 24 design points of
// its centre (a 48-point touch area), however small its picture (eyes, eyelids): a touch just
// inside that area, outside the picture and clear of the other pieces' areas lifts that piece.
TEST_F(ScreenShapeTest, SmallBeltPiecesTakeAFingerWithin24PointsOfTheirCentre) {
    int small = 0;
    for (int robot = 0; robot < 12; ++robot) {
        setScreen(kScreen16x9);
        CustomVar::ID_ROBOT = robot;
        run(TKB0700_SceneStep1Rakit::scene());
        auto* s = layer<TKB0700_SceneStep1Rakit>();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(until([s] { return !s->frozen; }, 10));
        for (eng::Sprite* piece : s->conveyorPieces) {
            const eng::Rect b = piece->getWorldBoundingBox();
            if ((b.size.width >= 48 && b.size.height >= 48) || !piece->isVisible()) continue;
            // 23 points from the centre, beside the picture on a short side, where no other
            // piece's picture is (a point on another picture is that piece's).
            eng::Vec2 at(-1, -1);
            const bool thin = b.size.height < b.size.width;
            for (float sign : {1.0f, -1.0f}) {
                const eng::Vec2 p = thin ? eng::Vec2(b.midX(), b.midY() + 23 * sign) : eng::Vec2(b.midX() + 23 * sign, b.midY());
                bool free = !b.containsPoint(p);
                for (eng::Sprite* other : s->conveyorPieces) {
                    if (other == piece || !other->isVisible()) continue;
                    const eng::Rect o = other->getWorldBoundingBox();
                    const float w = std::max(o.size.width, 48.0f), h = std::max(o.size.height, 48.0f);
                    if (eng::Rect(o.midX() - w / 2, o.midY() - h / 2, w, h).containsPoint(p)) free = false;
                }
                if (free) {
                    at = p;
                    break;
                }
            }
            if (at.x < 0) continue;
            ++small;
            touch(eng::TouchPhase::BEGAN, at);
            frames(1);
            const std::string what = "robot " + std::to_string(robot) + " " + piece->getName() + " " +
                                     std::to_string(b.size.width) + "x" + std::to_string(b.size.height);
            EXPECT_TRUE(s->dragging) << what;
            EXPECT_EQ(s->dragProxy->getTag(), piece->getTag()) << what;
            touch(eng::TouchPhase::CANCELLED, at);
            ASSERT_TRUE(until([s] { return !s->dragging && !s->frozen; }, 5)) << what;
        }
        eng::Director::reset();
    }
    EXPECT_GT(small, 0) << "no belt has a piece smaller than a finger with room beside it";
}

} // namespace
