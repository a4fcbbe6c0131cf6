/*
 * Shows a child image chosen by the enabled and pressed flags, and runs a callback when tapped.
 * The image setters go through replaceImage(), and state changes end in updateImagesVisibility(),
 * which derives what is visible from the two flags. A menu finds the button with hitTest(), calls
 * selected() and unselected() as the finger comes and goes, and activate() when it lifts.
 */
#include "engine/scene/MenuButton.h"

namespace eng {

namespace {
constexpr int kNormalZ = 0, kSelectedZ = 1, kDisabledZ = 2;
}

MenuButton* MenuButton::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
    auto* b = new MenuButton();
    if (b->initWithImages(normal, selected, disabled, std::move(callback))) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

MenuButton* MenuButton::create(Node* normal, Node* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

MenuButton::~MenuButton() = default;

bool MenuButton::initWithImages(Node* normal, Node* selected, Node* disabled, Callback callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    callback_ = std::move(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuButton::replaceImage(Node*& slot, Node* image, int z) {
    // Without this check, setting the current image again would remove it from the button.
    if (image == slot) return;
    if (image) {
        image->setAnchorPoint(Vec2(0, 0));
        addChild(image, z);
    }
    if (slot) removeChild(slot, true);
    // slot refers to the member itself and the old image may be freed by now, so it is overwritten
    // before the visibility update reads it.
    slot = image;
    updateImagesVisibility();
}

void MenuButton::setNormalImage(Node* image) {
    replaceImage(normal_, image, kNormalZ);
    if (normal_) setContentSize(normal_->getContentSize());
}

void MenuButton::setSelectedImage(Node* image) { replaceImage(selected_, image, kSelectedZ); }

void MenuButton::setDisabledImage(Node* image) { replaceImage(disabled_, image, kDisabledZ); }

void MenuButton::updateImagesVisibility() {
    if (enabled_) {
        // The normal image stays visible during a press when there is no selected image to take
        // its place.
        if (normal_) normal_->setVisible(!(selectedState_ && selected_));
        if (selected_) selected_->setVisible(selectedState_);
        if (disabled_) disabled_->setVisible(false);
    } else if (disabled_) {
        if (normal_) normal_->setVisible(false);
        if (selected_) selected_->setVisible(false);
        disabled_->setVisible(true);
    } else {
        if (normal_) normal_->setVisible(true);
        if (selected_) selected_->setVisible(false);
    }
}

void MenuButton::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove (and free) this button; keep it alive until the call returns.
    retain();
    // Calling a copy lets the callback replace callback_ through setCallback() without destroying
    // the function that is running.
    Callback cb = callback_;
    cb(this);
    release();
}

void MenuButton::selected() {
    selectedState_ = true;
    updateImagesVisibility();
}

void MenuButton::unselected() {
    selectedState_ = false;
    updateImagesVisibility();
}

void MenuButton::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    updateImagesVisibility();
}

Rect MenuButton::rect() const {
    // Position (100, 50), size 40 x 20 and a centre anchor give (80, 40, 40, 20); scale and
    // rotation are not included.
    return Rect(position_.x - size_.width * anchor_.x, position_.y - size_.height * anchor_.y, size_.width,
                size_.height);
}

bool MenuButton::hitTest(const Vec2& worldPoint) const {
    Affine t = getNodeToWorldTransform();
    // A determinant of zero means the button is flattened to a line or a point, and such a
    // transform has no inverse.
    if (std::fabs(t.a * t.d - t.b * t.c) < 1e-12f) return false;
    Vec2 p = t.inverse().apply(worldPoint);
    return Rect(0, 0, size_.width, size_.height).containsPoint(p);
}

} // namespace eng
