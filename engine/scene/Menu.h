#pragma once
// A full-screen holder of menu buttons that turns touches into taps. Its position names its
// lower-left corner and defaults to (0, 0), so buttons are placed by their own positions in
// the menu's (usually the screen's) coordinates.
//
// Touch handling (one-by-one listener with scene-graph priority, swallowing): a touch that
// begins on a visible, enabled button (topmost first) is claimed and selects it; a touch
// elsewhere is left to the listeners below. Moving re-selects the button under the finger (or
// none); lifting the finger activates the button still under it; a cancelled touch only
// unselects. Nothing is claimed while the menu, or any of its parents, is hidden or the menu is
// disabled.
#include <initializer_list>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

class EventListenerTouchOneByOne;
class MenuButton;
class Touch;

class Menu : public Node {
public:
    static Menu* create();
    template <class... Items> static Menu* create(MenuButton* first, Items*... rest) {
        return createWithArray({first, rest...});
    }
    static Menu* createWithArray(const std::vector<MenuButton*>& items);
    ~Menu() override;

    bool initWithArray(const std::vector<MenuButton*>& items);

    void removeChild(Node* child, bool cleanup = true) override;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Stacks the buttons centred on the menu's origin, `padding` points apart.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

    // The button under a world point: visible and enabled buttons only, topmost first.
    MenuButton* getItemForLocation(const Vec2& worldPoint) const;
    MenuButton* getSelectedItem() const { return selectedItem_; }
    bool isTracking() const { return tracking_; }

    void onExit() override;

private:
    Menu() = default;
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);
    bool isShownOnScreen() const;

    EventListenerTouchOneByOne* listener_ = nullptr; // retained
    MenuButton* selectedItem_ = nullptr;              // one of the children
    bool tracking_ = false;
    bool enabled_ = true;
};

} // namespace eng
