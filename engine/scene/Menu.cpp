/*
 * Turns one finger at a time into button presses. A touch that begins on a button starts tracking,
 * moves shift the selection from button to button, and the end or cancellation clears it;
 * selectedItem_ and tracking_ carry that state between the listener's callbacks. A completed tap
 * reaches the game through the button's activate(). The two align methods stand apart from this
 * and place the children around the menu's origin.
 */
#include "engine/scene/Menu.h"

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/MenuButton.h"

namespace eng {

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::createWithArray(const std::vector<MenuButton*>& items) {
    auto* m = new Menu();
    if (m->initWithArray(items)) {
        m->autorelease();
        return m;
    }
    delete m;
    return nullptr;
}

Menu::~Menu() {
    // The listener's lambdas hold a raw pointer to this menu, so it must leave the dispatcher
    // before the menu is gone.
    if (listener_) {
        EventDispatcher::instance().removeEventListener(listener_);
        listener_->release();
    }
}

bool Menu::initWithArray(const std::vector<MenuButton*>& items) {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    setPosition(Vec2(0, 0));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // z grows along the list, so a later button lies above an earlier one where they overlap; null
    // entries take no number.
    int z = 0;
    for (MenuButton* item : items)
        if (item) Node::addChild(item, z++);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->retain();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

void Menu::removeChild(Node* child, bool cleanup) {
    // A button removed while pressed is forgotten, so lifting the finger activates nothing.
    if (child && child == selectedItem_) selectedItem_ = nullptr;
    Node::removeChild(child, cleanup);
}

bool Menu::isShownOnScreen() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuButton* Menu::getItemForLocation(const Vec2& worldPoint) const {
    const auto& kids = getChildren();
    // Children are sorted back to front, so walking them in reverse meets the topmost button
    // first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuButton*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->hitTest(worldPoint)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // A second finger is refused while one is tracked; returning false leaves it unclaimed.
    if (tracking_ || !enabled_ || !isShownOnScreen()) return false;
    MenuButton* item = getItemForLocation(touch->getLocation());
    if (!item) return false;
    selectedItem_ = item;
    item->selected();
    tracking_ = true;
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (!tracking_) return;
    MenuButton* item = getItemForLocation(touch->getLocation());
    if (item == selectedItem_) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    if (selectedItem_) selectedItem_->selected();
}

void Menu::onTouchEnded(Touch* touch) {
    if (!tracking_) return;
    // The state is cleared before the callback runs, so if the callback takes the menu off the
    // stage, onExit() finds no press to undo.
    tracking_ = false;
    MenuButton* item = selectedItem_;
    selectedItem_ = nullptr;
    if (!item) return;
    // The callback may remove the menu or the button; both stay alive until it returns.
    retain();
    item->retain();
    // Unselecting comes first because a toggle's activate() changes its shown sub-button, and the
    // pressed look must come off the old one.
    item->unselected();
    item->activate();
    item->release();
    release();
}

void Menu::onTouchCancelled(Touch* touch) {
    if (!tracking_) return;
    tracking_ = false;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = nullptr;
}

void Menu::onExit() {
    if (tracking_) {
        if (selectedItem_) selectedItem_->unselected();
        selectedItem_ = nullptr;
        tracking_ = false;
    }
    Node::onExit();
}

void Menu::alignItemsVertically(float padding) {
    // Starting at -padding cancels the gap after the last button: two 40-high buttons with padding
    // 5 give 85, and their centres land at 22.5 and -22.5, the first child on top.
    float height = -padding;
    for (Node* c : getChildren()) height += c->getContentSize().height * c->getScaleY() + padding;
    float y = height / 2;
    for (Node* c : getChildren()) {
        float h = c->getContentSize().height * c->getScaleY();
        c->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding) {
    // Widths 100 and 60 with padding 10 give 170, so x starts at -85 and the centres land at -35
    // and 55.
    float width = -padding;
    for (Node* c : getChildren()) width += c->getContentSize().width * c->getScaleX() + padding;
    float x = -width / 2;
    for (Node* c : getChildren()) {
        float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

} // namespace eng
