#pragma once
// The part the two exit questions (the plain one and the one with a promotion) share: the
// answers "leave" and "stay", the back key as "stay", and the way out of the game.
#include "Classes/dialogs/ZeltoDialog.h"

namespace eng {
class Menu;
class MenuButton;
} // namespace eng

class ZeltoExitDialog : public ZeltoDialog {
public:
    // Leaves the game from a dialog: stops everything on the running scene's main layer (four
    // levels deep), the effects and the music, forgets the open dialog (it goes away with the
    // old scene) and cross-fades to the farewell scene in 0.25 s.
    static void leaveGame();

    // After either answer: the dialog closes, or the game is left.
    void afterClosing() override;
    // The back key answers "stay" (the close button), unless the dialog is frozen.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    bool leaving = false;
    eng::Menu* buttonMenu = nullptr;
    eng::MenuButton* btnClose = nullptr;

protected:
    // "Leave": logged as leaving the app from the exit dialog, then the game is left.
    void chooseLeave();
    // "Stay": the dialog closes.
    void chooseStay();
    // A button of the question at (x + rx, y), see-through and at 1.3 until it pops in.
    void placeButton(eng::MenuButton* button, float x, float y);
};
