#pragma once
// The exit question over the robot menu: leave (the farewell scene, which closes the app),
// review the game (the host's rating page; the dialog stays) or close (back to the menu). The
// back key answers "stay".
#include "Classes/dialogs/ZeltoDialog.h"

namespace eng {
class Menu;
class MenuButton;
class Sprite;
} // namespace eng

class TKB0700_DialogExit : public ZeltoDialog {
public:
    static TKB0700_DialogExit* create();
    bool init() override;

    void playOpening() override;
    void afterClosing() override;

    void ButtonReviewCallback(eng::Node* sender);
    void ButtonExitCallback(eng::Node* sender);
    void ButtonCloseCallback(eng::Node* sender);

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    // Leaves the game from a dialog: stops everything on the running scene's main layer (four
    // levels deep), the effects and the music, forgets the open dialog (it goes away with the
    // old scene) and cross-fades to the farewell scene in 0.25 s.
    static void leaveGame();

    bool leaving = false;
    eng::Menu* buttonMenu = nullptr;
    eng::Sprite* panel = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuButton* btnReview = nullptr;
    eng::MenuButton* btnExit = nullptr;
    eng::MenuButton* btnClose = nullptr;
};
