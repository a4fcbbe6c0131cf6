// The scene-flow table: one row per scene of this build. Adding a scene is adding its row here
// (and its header above). A scene that does not exist yet has no row; the rows of the scenes
// that would lead to it say where they lead meanwhile.
#include "Classes/app/GameApp.h"
#include "Classes/frames/TKB0700_SceneBye.h"
#include "Classes/frames/TKB0700_SceneOpening.h"
#include "Classes/frames/TKB0700_SceneSplash.h"
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep4Solder.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"

std::vector<SceneRoute> GameApp::sceneRoutes() {
    using K = SceneKind;
    using S = SceneId;
    // id, class, screen name, kind, next (nextTarget 1), menu (nextTarget 0), store (3), factory
    return {
        {S::Splash, "TKB0700_SceneSplash", "scn_splash", K::Frame, S::Opening, S::None, S::None,
         &TKB0700_SceneSplash::scene},
        {S::Opening, "TKB0700_SceneOpening", "scn_opening", K::Frame, S::Menu, S::None, S::None,
         &TKB0700_SceneOpening::scene},
        // The menu button of the menu is its settings button, behind the parental gate; until
        // the settings scene exists a passed gate leads to a fresh menu.
        {S::Menu, "TKB0700_SceneMenu", "scn_menu_v4", K::Menu, S::Step1Rakit, S::Menu, S::None,
         &TKB0700_SceneMenu::scene},
        // Step 2 does not exist yet: Next leads to the menu.
        {S::Step1Rakit, "TKB0700_SceneStep1Rakit", "scn_step_1_rakit_robot_v4", K::Workshop, S::Menu, S::Menu,
         S::None, &TKB0700_SceneStep1Rakit::scene},
        // Steps 2 and 3 do not exist yet: nothing leads to step 4 by play (the automation's goto
        // starts it); step 3's row will name it as its Next.
        {S::Step4Solder, "TKB0700_SceneStep4Solder", "scn_step_4_Solder_v4", K::Workshop, S::Step5Chip, S::Menu,
         S::None, &TKB0700_SceneStep4Solder::scene},
        // Step 6 does not exist yet: Next leads to the menu.
        {S::Step5Chip, "TKB0700_SceneStep5Chip", "scn_step_5_chip_v4", K::Workshop, S::Menu, S::Menu, S::None,
         &TKB0700_SceneStep5Chip::scene},
        {S::Bye, "TKB0700_SceneBye", "scn_bye", K::Frame, S::None, S::None, S::None, &TKB0700_SceneBye::scene},
    };
}
