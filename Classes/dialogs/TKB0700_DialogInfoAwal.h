#pragma once
// The invitation the robot menu opens when FeedbackSystem reports one due: review the app in the
// store, or share it. Accepting stores the choice ("review" / "share") and hands over to the
// host's rating page or share sheet; declining stores nothing.
#include "Classes/dialogs/ZeltoDialog.h"

namespace eng {
class Menu;
class MenuButton;
class Sprite;
} // namespace eng

namespace skel {
class SkeletonAnimation;
}

class TKB0700_DialogInfoAwal : public ZeltoDialog {
public:
    static TKB0700_DialogInfoAwal* create();
    // The invitation is the one FeedbackSystem reports due; 1 and, when the dialog is opened
    // with none due, 0 are taken as the review invitation.
    bool init() override;

    void playOpening() override;
    void playClosing() override;
    void afterClosing() override;

    // Both buttons.
    void DefaultCb(eng::Node* sender);
    // Accepting: the event, the stored choice, and the host's rating page or share sheet.
    void accept();
    // Now and then a random idle animation of the mascot.
    void animIdle();

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    int invitationType = 2;
    bool keepOpen = false;
    eng::Menu* buttonMenu = nullptr;
    eng::Sprite* panel = nullptr;
    eng::Sprite* text = nullptr;
    eng::Sprite* textCopy = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuButton* btnNo = nullptr;
    eng::MenuButton* btnAction = nullptr;
    skel::SkeletonAnimation* mascot = nullptr;
};
