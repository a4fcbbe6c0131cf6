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
    void afterClosing() override;

    void ButtonCloseCallback(eng::Node* sender);
    // talkNow: talk at once (when idle); otherwise talk now and then, at random.
    void aniChara(bool talkNow);

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override { return !frozen; }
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
    void chooseStars(int index);
    void ratingStep();
    void talk();
};
