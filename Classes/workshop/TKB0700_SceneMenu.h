#pragma once
// Placeholder of the robot selection menu so the game library links while the real scene is
// written (Classes/workshop/TKB0700_SceneMenu.* is being replaced by its own developer).
#include "Classes/shell/ZeltoScene.h"

class TKB0700_SceneMenu : public ZeltoScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneMenu* create();
    bool init() override;
};
