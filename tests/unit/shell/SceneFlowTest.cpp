// The scene-flow table the application installs: every route leads to a scene of this build,
// the routes of today (step 1's Next and a passed parental gate lead to the menu until their
// scenes exist), the frozen-rule kinds and screen names, and refusing an inconsistent table.
#include <gtest/gtest.h>

#include "Classes/app/GameApp.h"
#include "Classes/shell/SceneFlow.h"

namespace {

class SceneFlowTable : public ::testing::Test {
protected:
    void SetUp() override { GameApp::installRoutes(); }
    void TearDown() override { GameApp::installRoutes(); }
};

TEST_F(SceneFlowTable, EveryRouteLeadsToASceneThatHasARowAndAFactory) {
    ASSERT_FALSE(SceneFlow::rows().empty());
    for (const SceneRoute& r : SceneFlow::rows()) {
        SCOPED_TRACE(r.className);
        EXPECT_NE(r.make, nullptr);
        for (SceneId to : {r.next, r.menu, r.store})
            if (to != SceneId::None)
                EXPECT_NE(SceneFlow::find(to), nullptr);
    }
}

TEST_F(SceneFlowTable, RoutesOfThisBuild) {
    struct Case {
        SceneId from;
        int nextTarget;
        SceneId to;
    };
    const Case cases[] = {
        {SceneId::Splash, 1, SceneId::Opening},     {SceneId::Opening, 1, SceneId::Menu},
        {SceneId::Menu, 1, SceneId::Step1Rakit},    {SceneId::Menu, 0, SceneId::Menu}, // settings not built yet
        {SceneId::Step1Rakit, 0, SceneId::Menu},    {SceneId::Step1Rakit, 1, SceneId::Menu}, // step 2 not built yet
        {SceneId::Step1Rakit, 3, SceneId::None},    {SceneId::Step1Rakit, 2, SceneId::None},
        {SceneId::Bye, 1, SceneId::None},           {SceneId::Step2Sirkuit, 1, SceneId::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneFlow::target(c.from, c.nextTarget), c.to)
            << static_cast<int>(c.from) << " / " << c.nextTarget;
}

TEST_F(SceneFlowTable, KindsAndScreenNames) {
    struct Case {
        SceneId id;
        SceneKind kind;
        const char* screen;
    };
    const Case cases[] = {
        {SceneId::Splash, SceneKind::Frame, "scn_splash"},
        {SceneId::Opening, SceneKind::Frame, "scn_opening"},
        {SceneId::Menu, SceneKind::Menu, "scn_menu_v4"},
        {SceneId::Step1Rakit, SceneKind::Workshop, "scn_step_1_rakit_robot_v4"},
        {SceneId::Bye, SceneKind::Frame, "scn_bye"},
    };
    for (const Case& c : cases) {
        const SceneRoute* r = SceneFlow::find(c.id);
        ASSERT_NE(r, nullptr) << c.screen;
        EXPECT_EQ(r->kind, c.kind) << c.screen;
        EXPECT_STREQ(r->screenName, c.screen);
    }
}

TEST_F(SceneFlowTable, ATableWithARouteToAMissingSceneIsRefusedAndTheOldOneKept) {
    std::vector<SceneRoute> rows = GameApp::sceneRoutes();
    rows[0].next = SceneId::Step2Sirkuit;
    EXPECT_FALSE(SceneFlow::install(rows));
    EXPECT_EQ(SceneFlow::target(SceneId::Splash, 1), SceneId::Opening);
    EXPECT_EQ(SceneFlow::create(SceneId::Step2Sirkuit), nullptr);
}

} // namespace
