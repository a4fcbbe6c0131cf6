#pragma once
// The exit question with a promotion picture for another app of the studio (from the
// cross-promotion client): open the promoted app, leave the game (as the exit dialog's leave
// button), or close. The game itself never opens it.
#include <string>

#include "Classes/dialogs/ZeltoExitDialog.h"

namespace eng {
class Label;
class Menu;
class MenuButton;
class Sprite;
} // namespace eng

class TKB0700_DialogExitAds : public ZeltoExitDialog {
public:
    static TKB0700_DialogExitAds* create();
    bool init() override;

    void playOpening() override;

    void ButtonOpenCallback(eng::Node* sender);
    void ButtonNoCallback(eng::Node* sender);
    void ButtonCloseCallback(eng::Node* sender);

    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    // "exit_ads_en" in English, "exit_ads_id" otherwise.
    std::string placement;
    eng::Sprite* picture = nullptr;
    eng::Sprite* frame = nullptr;
    eng::MenuButton* btnOpen = nullptr;
    eng::MenuButton* btnNo = nullptr;

private:
    void openPromotion();
};
