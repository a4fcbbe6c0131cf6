#pragma once
// The exit question over the robot menu: leave (the farewell scene, which closes the app),
// review the game (the host's rating page; the dialog stays) or close (back to the menu). The
// back key answers "stay".
#include "Classes/dialogs/ZeltoExitDialog.h"

namespace eng {
class Menu;
class MenuButton;
class Sprite;
} // namespace eng

class TKB0700_DialogExit : public ZeltoExitDialog {
public:
    static TKB0700_DialogExit* create();
    bool init() override;

    void playOpening() override;

    void ButtonReviewCallback(eng::Node* sender);
    void ButtonExitCallback(eng::Node* sender);
    void ButtonCloseCallback(eng::Node* sender);

    eng::Sprite* panel = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuButton* btnReview = nullptr;
    eng::MenuButton* btnExit = nullptr;
};
