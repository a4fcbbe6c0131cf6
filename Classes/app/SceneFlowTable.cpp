// The scene-flow table: one row per scene of this build. Adding a scene is adding its row here
// (and its header above). A scene that does not exist yet has no row; the rows of the scenes
// that would lead to it say where they lead meanwhile.
#include "Classes/app/GameApp.h"
#include "Classes/frames/TKB0700_SceneBye.h"
#include "Classes/frames/TKB0700_SceneMore.h"
#include "Classes/frames/TKB0700_SceneOpening.h"
#include "Classes/frames/TKB0700_SceneSettings.h"
#include "Classes/frames/TKB0700_SceneSplash.h"
#include "Classes/frames/TKB0700_SceneTokoZelto.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"
#include "Classes/workshop/TKB0700_SceneStep3Komponen.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "Classes/workshop/TKB0700_SceneStep4Solder.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"

namespace {
// Steps 1 and 7 show the chosen robot's skeleton (step 7 falls back to robot 0 out of range).
void robotSkeleton(ScenePreload& p) {
    const int id = CustomVar::ID_ROBOT >= 0 && CustomVar::ID_ROBOT <= 11 ? CustomVar::ID_ROBOT : 0;
    p.skeletons.push_back(WorkshopStep::robotSkeletonName(id));
}
} // namespace

std::vector<SceneRoute> GameApp::sceneRoutes() {
    using K = SceneKind;
    using S = SceneId;
    // id, class, screen name, kind, next (nextTarget 1), menu (nextTarget 0), store (3), factory
    return {
        {S::Splash, "TKB0700_SceneSplash", "scn_splash", K::Frame, S::Opening, S::None, S::None,
         &TKB0700_SceneSplash::scene},
        {S::Opening, "TKB0700_SceneOpening", "scn_opening", K::Frame, S::Menu, S::None, S::None,
         &TKB0700_SceneOpening::scene},
        // The menu button of the menu is its settings button, behind the parental gate.
        {S::Menu, "TKB0700_SceneMenu", "scn_menu_v4", K::Menu, S::Step1Rakit, S::Settings, S::None,
         &TKB0700_SceneMenu::scene},
        {S::Step1Rakit, "TKB0700_SceneStep1Rakit", "scn_step_1_rakit_robot_v4", K::Workshop, S::Step2Sirkuit,
         S::Menu, S::None, &TKB0700_SceneStep1Rakit::scene, &robotSkeleton},
        {S::Step2Sirkuit, "TKB0700_SceneStep2Sirkuit", "scn_step_2_sirkuit_v4", K::Workshop, S::Step3Komponen,
         S::Menu, S::None, &TKB0700_SceneStep2Sirkuit::scene},
        {S::Step3Komponen, "TKB0700_SceneStep3Komponen", "scn_step_3_pasang_komponen_v4", K::Workshop,
         S::Step4Solder, S::Menu, S::None, &TKB0700_SceneStep3Komponen::scene},
        {S::Step4Solder, "TKB0700_SceneStep4Solder", "scn_step_4_Solder_v4", K::Workshop, S::Step5Chip, S::Menu,
         S::None, &TKB0700_SceneStep4Solder::scene},
        {S::Step5Chip, "TKB0700_SceneStep5Chip", "scn_step_5_chip_v4", K::Workshop, S::Step6Baterai, S::Menu,
         S::None, &TKB0700_SceneStep5Chip::scene},
        // The workshop ends in a loop: step 7's Next (its battery is empty) leads back to step 6.
        {S::Step6Baterai, "TKB0700_SceneStep6Baterai", "scn_step_6_baterai_v4", K::WorkshopLate, S::Step7Bermain,
         S::Menu, S::None, &TKB0700_SceneStep6Baterai::scene},
        {S::Step7Bermain, "TKB0700_SceneStep7Bermain", "scn_step_7_bermain_v4", K::WorkshopLate, S::Step6Baterai,
         S::Menu, S::None, &TKB0700_SceneStep7Bermain::scene, &robotSkeleton},
        // Settings: the language switch (and merchandise without a connection) rebuilds the
        // scene, close leads to the menu, merchandise to the store.
        {S::Settings, "TKB0700_SceneSettings", "scn_settings", K::Frame, S::Settings, S::Menu, S::TokoZelto,
         &TKB0700_SceneSettings::scene},
        // The web scenes: the store returns to the settings, the more-apps page to the menu.
        {S::TokoZelto, "TKB0700_SceneTokoZelto", "scn_junior_store", K::Frame, S::None, S::Settings, S::None,
         &TKB0700_SceneTokoZelto::scene},
        {S::More, "TKB0700_SceneMore", "scn_more_apps", K::Frame, S::None, S::Menu, S::None,
         &TKB0700_SceneMore::scene},
        {S::Bye, "TKB0700_SceneBye", "scn_bye", K::Frame, S::None, S::None, S::None, &TKB0700_SceneBye::scene},
    };
}
