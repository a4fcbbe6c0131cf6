// What must lie wholly on screen, at the three screen shapes the game is laid out for: a 4:3
// tablet, a 16:9 phone and a 19.5:9 phone (whose visible width is capped at 1664 design points).
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "scenes/workshop/SceneFixture.h"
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

} // namespace
