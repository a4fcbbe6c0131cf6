/*
 * Keeps a list of retained sub-buttons and has one of them in the node tree at a time. Creation,
 * addSubItem() and activate() go through setSelectedIndex(), which swaps the child and takes over
 * its size; presses and the enabled state are passed on to the sub-buttons.
 */
#include "engine/scene/MenuToggle.h"

namespace eng {

MenuToggle* MenuToggle::createWithCallback(Callback callback, const std::vector<MenuButton*>& items) {
    auto* t = new MenuToggle();
    t->initWithImages(nullptr, nullptr, nullptr, std::move(callback));
    for (MenuButton* item : items)
        if (item) t->subItems_.push_back(item), item->retain();
    t->setSelectedIndex(0);
    t->autorelease();
    return t;
}

MenuToggle::~MenuToggle() {
    for (MenuButton* item : subItems_) item->release();
}

void MenuToggle::addSubItem(MenuButton* item) {
    if (!item) return;
    item->retain();
    subItems_.push_back(item);
    if (subItems_.size() == 1) setSelectedIndex(0);
}

MenuButton* MenuToggle::getSelectedItem() const {
    return selectedIndex_ < subItems_.size() ? subItems_[selectedIndex_] : nullptr;
}

void MenuToggle::setSelectedIndex(unsigned index) {
    if (index >= subItems_.size()) return;
    selectedIndex_ = index;
    MenuButton* item = subItems_[index];
    if (current_ != item) {
        // Removal without cleanup keeps the outgoing sub-button's actions and timers for its next
        // turn, and the list's own reference keeps it alive.
        if (current_) removeChild(current_, false);
        current_ = item;
        addChild(item);
    }
    const Size& s = item->getContentSize();
    setContentSize(s);
    item->setPosition(s.width / 2, s.height / 2);
    item->setEnabled(enabled_);
}

void MenuToggle::activate() {
    if (!enabled_) return;
    // The index advances before the callback so that the callback reads the new state; with three
    // items, 2 wraps to 0.
    if (!subItems_.empty()) setSelectedIndex((selectedIndex_ + 1) % subItems_.size());
    MenuButton::activate();
}

void MenuToggle::selected() {
    MenuButton::selected();
    if (MenuButton* item = getSelectedItem()) item->selected();
}

void MenuToggle::unselected() {
    MenuButton::unselected();
    if (MenuButton* item = getSelectedItem()) item->unselected();
}

void MenuToggle::setEnabled(bool enabled) {
    MenuButton::setEnabled(enabled);
    // Sub-buttons that are not shown are updated too, so they match when their turn comes.
    for (MenuButton* item : subItems_) item->setEnabled(enabled);
}

} // namespace eng
