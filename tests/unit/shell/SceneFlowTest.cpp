// The scene-flow table the application installs: every route leads to a scene of this build,
// the routes of today (step 3's Next and a passed parental gate lead to the menu until their
// scenes exist), the frozen-rule kinds and screen names, and refusing an inconsistent table.
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/app/GameApp.h"
#include "Classes/shell/SceneFlow.h"

namespace {

// Checks the route table that GameApp::installRoutes puts into SceneFlow, which is reached through
// static calls and so shared by all tests in the process. The fixture installs the table before
// and after each test, so a body that offers another table cannot affect the next one. The tests
// walk rows(), look up single scenes with find(), and ask target() where a numbered exit leads.
// The last test offers install() a damaged copy of the rows.
class SceneFlowTable : public ::testing::Test {
protected:
    void SetUp() override { GameApp::installRoutes(); }
    void TearDown() override { GameApp::installRoutes(); }
};

TEST_F(SceneFlowTable, EveryRouteLeadsToASceneThatHasARowAndAFactory) {
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(SceneFlow::rows().empty());
    for (const SceneRoute& r : SceneFlow::rows()) {
        SCOPED_TRACE(r.className);
        EXPECT_NE(r.make, nullptr);
        // None in a route field means there is no scene to go to, so it is skipped; any other id
        // must have its own row.
        for (SceneId to : {r.next, r.menu, r.store})
            if (to != SceneId::None) {
                EXPECT_NE(SceneFlow::find(to), nullptr);
            }
    }
}

TEST_F(SceneFlowTable, RoutesOfThisBuild) {
    struct Case {
        SceneId from;
        int nextTarget;
        SceneId to;
    };
    // The meaning of a number depends on the scene it leaves: 3 leads from Settings to TokoZelto,
    // but from Step1Rakit it gives None.
    const Case cases[] = {
        {SceneId::Splash, 1, SceneId::Opening},     {SceneId::Opening, 1, SceneId::Menu},
        {SceneId::Menu, 1, SceneId::Step1Rakit},    {SceneId::Menu, 0, SceneId::Settings},
        {SceneId::Settings, 0, SceneId::Menu},      {SceneId::Settings, 1, SceneId::Settings},
        {SceneId::Settings, 3, SceneId::TokoZelto}, {SceneId::TokoZelto, 0, SceneId::Settings},
        {SceneId::TokoZelto, 1, SceneId::None},     {SceneId::More, 0, SceneId::Menu},
        {SceneId::Step1Rakit, 0, SceneId::Menu},    {SceneId::Step1Rakit, 1, SceneId::Step2Sirkuit},
        {SceneId::Step1Rakit, 3, SceneId::None},    {SceneId::Step1Rakit, 2, SceneId::None},
        {SceneId::Step2Sirkuit, 0, SceneId::Menu},  {SceneId::Step2Sirkuit, 1, SceneId::Step3Komponen},
        {SceneId::Step3Komponen, 0, SceneId::Menu}, {SceneId::Step3Komponen, 1, SceneId::Step4Solder},
        {SceneId::Step4Solder, 0, SceneId::Menu},   {SceneId::Step4Solder, 1, SceneId::Step5Chip},
        {SceneId::Step5Chip, 0, SceneId::Menu},     {SceneId::Step5Chip, 1, SceneId::Step6Baterai},
        {SceneId::Bye, 1, SceneId::None},
        // The workshop's end: 6 and 7 loop until the menu button leaves.
        {SceneId::Step6Baterai, 1, SceneId::Step7Bermain}, {SceneId::Step6Baterai, 0, SceneId::Menu},
        {SceneId::Step7Bermain, 1, SceneId::Step6Baterai}, {SceneId::Step7Bermain, 0, SceneId::Menu},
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
    // Names are compared exactly and cannot be derived from the ids: step 4 has a capital S, and
    // TokoZelto reports scn_junior_store.
    const Case cases[] = {
        {SceneId::Splash, SceneKind::Frame, "scn_splash"},
        {SceneId::Opening, SceneKind::Frame, "scn_opening"},
        {SceneId::Menu, SceneKind::Menu, "scn_menu_v4"},
        {SceneId::Step1Rakit, SceneKind::Workshop, "scn_step_1_rakit_robot_v4"},
        {SceneId::Step2Sirkuit, SceneKind::Workshop, "scn_step_2_sirkuit_v4"},
        {SceneId::Step3Komponen, SceneKind::Workshop, "scn_step_3_pasang_komponen_v4"},
        {SceneId::Step4Solder, SceneKind::Workshop, "scn_step_4_Solder_v4"},
        {SceneId::Step5Chip, SceneKind::Workshop, "scn_step_5_chip_v4"},
        {SceneId::Step6Baterai, SceneKind::WorkshopLate, "scn_step_6_baterai_v4"},
        {SceneId::Step7Bermain, SceneKind::WorkshopLate, "scn_step_7_bermain_v4"},
        {SceneId::Bye, SceneKind::Frame, "scn_bye"},
        {SceneId::Settings, SceneKind::Frame, "scn_settings"},
        {SceneId::TokoZelto, SceneKind::Frame, "scn_junior_store"},
        {SceneId::More, SceneKind::Frame, "scn_more_apps"},
    };
    for (const Case& c : cases) {
        const SceneRoute* r = SceneFlow::find(c.id);
        // Stops the test here, because the next lines dereference r.
        ASSERT_NE(r, nullptr) << c.screen;
        EXPECT_EQ(r->kind, c.kind) << c.screen;
        EXPECT_STREQ(r->screenName, c.screen);
    }
}

TEST_F(SceneFlowTable, ATableWithARouteToAMissingSceneIsRefusedAndTheOldOneKept) {
    // Step 1 still leads to step 2, whose row is gone.
    std::vector<SceneRoute> rows = GameApp::sceneRoutes();
    // remove_if moves the kept rows forward and erase cuts off the leftover tail. Only this local
    // vector changes, not the installed table.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const SceneRoute& r) { return r.id == SceneId::Step2Sirkuit; }),
               rows.end());
    EXPECT_FALSE(SceneFlow::install(rows));
    // Shows the refusal did not empty the table. Splash's row is in the refused rows too, so only
    // the step 2 lookup below tells the old table from the new.
    EXPECT_EQ(SceneFlow::target(SceneId::Splash, 1), SceneId::Opening);
    EXPECT_NE(SceneFlow::find(SceneId::Step2Sirkuit), nullptr); // the installed table stays
}

} // namespace
