#pragma once
// The star result: 0 to 3 stars (GlobalVar::resultsStar) light up one after another, fly into
// the star counter and are added to the child's experience points; a character speaks the
// verdict. When the opening is over the home and replay buttons appear; either one (or the back
// key, as replay) closes the curtain over the dialog and leads to the scene that sceneAfter
// names (by default the robot menu).
#include <functional>
#include <vector>

#include "Classes/dialogs/ZeltoDialog.h"
#include "engine/base/Ref.h"

namespace eng {
class Label;
class Menu;
class MenuButton;
class Scene;
class Sprite;
} // namespace eng
namespace skel {
class SkeletonAnimation;
} // namespace skel

class TKB0700_DialogResultBintang : public ZeltoDialog {
public:
    static TKB0700_DialogResultBintang* create();
    bool init() override;

    // The scene that follows the dialog, by the choice made (replay true for the replay button
    // and the back key). Null or a null result: the robot menu.
    static std::function<eng::Scene*(bool replay)> sceneAfter;
    // No scene set: the dialog leads to the robot menu again.
    static void reset();

    // Design positions of the stars for a star count (0 to 3), before the opening moves them.
    static std::vector<eng::Vec2> starLayout(int stars, float rx);

    bool replay = false;
    int stars = 0;
    eng::Menu* buttonMenu = nullptr;
    eng::MenuButton* buttonHome = nullptr;
    eng::MenuButton* buttonReplay = nullptr;
    eng::Sprite* starPanel = nullptr;
    eng::Label* starLabel = nullptr;
    std::vector<eng::RefPtr<eng::Sprite>> starSprites;
    skel::SkeletonAnimation* character = nullptr;

    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;
    void afterClosing() override;
    void ButtonHomeCallback(eng::Node* sender);
    void ButtonReplayCallback(eng::Node* sender);

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;
    void describeMembers(SceneMembers& out) const override;

    // Experience points the counter shows now.
    int counterValue() const { return counter_; }

private:
    void leave();
    void starLands();
    void buildCounter(const eng::Vec2& panelPos);
    void buildButtons(float rx);
    void flyStar(int i, const eng::Vec2& panelPos);
    void showVerdict(int n);
    int counter_ = 0;
    bool leaving_ = false;
};
