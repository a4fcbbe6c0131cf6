#pragma once
// The rating dialog: five stars and a talking mascot. Four or five stars lead to the store's
// rating page (through the host) once the dialog has closed; three or fewer open the feedback
// form in its place, with the stars remembered in TKB0700_DialogFeedback::STAR_COUNT.
#include <utility>
#include <vector>

#include "Classes/dialogs/ZeltoDialog.h"

namespace eng {
class Menu;
class MenuButton;
class Sprite;
} // namespace eng

namespace skel {
class SkeletonAnimation;
}

class TKB0700_DialogRating : public ZeltoDialog {
public:
    // A touch counts for a star when this circle around it meets the star's box.
    static constexpr float kTouchRadius = 10.0f;

    static TKB0700_DialogRating* create();
    bool init() override;

    void playOpening() override;
    void playClosing() override;

    void ButtonCloseCallback(eng::Node* sender);
    // talkNow: talk at once (when idle); otherwise talk now and then, at random.
    void aniChara(bool talkNow);

    // Every touch is taken, frozen or not, so nothing reaches the scene below while the dialog
    // is open; only a touch that began while the dialog took choices can choose on its end.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    // The index (0 ... 4) of the leftmost star whose empty image lies within kTouchRadius of a
    // point in the dialog's space; -1 when none.
    int starAt(const eng::Vec2& point) const;

    // {filled, empty}, left to right.
    std::vector<std::pair<eng::Sprite*, eng::Sprite*>> stars;
    eng::Menu* buttonMenu = nullptr;
    eng::Sprite* panel = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuButton* btnClose = nullptr;
    skel::SkeletonAnimation* mascot = nullptr;

private:
    bool touchCounts_ = false; // the current touch began while not frozen
    void chooseStars(int index);
    void ratingStep();
    void talk();
};
