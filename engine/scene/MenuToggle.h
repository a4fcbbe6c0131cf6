#pragma once
// A menu button that cycles through sub-buttons: each tap shows the next one and then runs the
// callback, which can read getSelectedIndex(). Only the current sub-button is a child; it sits
// centred in the toggle, whose content size is the current sub-button's.
#include <vector>

#include "engine/scene/MenuButton.h"

namespace eng {

class MenuToggle : public MenuButton {
public:
    static MenuToggle* createWithCallback(Callback callback, const std::vector<MenuButton*>& items);
    template <class... Items> static MenuToggle* createWithCallback(Callback callback, MenuButton* first, Items*... rest) {
        return createWithCallback(std::move(callback), std::vector<MenuButton*>{first, rest...});
    }
    ~MenuToggle() override;

    void addSubItem(MenuButton* item);
    const std::vector<MenuButton*>& getSubItems() const { return subItems_; }
    // Out-of-range indices are ignored.
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return selectedIndex_; }
    MenuButton* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    MenuToggle() = default;
    std::vector<MenuButton*> subItems_; // retained
    unsigned selectedIndex_ = 0;
    MenuButton* current_ = nullptr;     // the child shown
};

} // namespace eng
