#include "Classes/workshop/TKB0700_SceneMenu.h"

eng::Scene* TKB0700_SceneMenu::scene() { return sceneWith<TKB0700_SceneMenu>(); }
TKB0700_SceneMenu* TKB0700_SceneMenu::create() { return createWithPrefix<TKB0700_SceneMenu>("TKB0700_SceneMenu/"); }
bool TKB0700_SceneMenu::init() { return initScene("scn_menu_v4", true, true); }
