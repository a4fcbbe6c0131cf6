#pragma once
// A button of a menu made of three images (normal, selected, disabled) and a callback. The
// images are children anchored at their lower-left corner; their positions are left as the
// caller set them (a pressed image may sit slightly inside the button). The button's content
// size is the normal image's; colour and opacity cascade to the images.
#include <functional>

#include "engine/scene/Node.h"

namespace eng {

class MenuButton : public Node {
public:
    using Callback = std::function<void(Node*)>;

    // Any image but the normal one may be null.
    static MenuButton* create(Node* normal, Node* selected, Node* disabled, Callback callback);
    static MenuButton* create(Node* normal, Node* selected, Callback callback);
    ~MenuButton() override;

    bool initWithImages(Node* normal, Node* selected, Node* disabled, Callback callback);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selected_; }
    Node* getDisabledImage() const { return disabled_; }

    void setCallback(Callback cb) { callback_ = std::move(cb); }
    bool hasCallback() const { return static_cast<bool>(callback_); }

    // Runs the callback as a tap does; nothing happens while the button is disabled.
    virtual void activate();
    // Finger down on the button: the selected image shows.
    virtual void selected();
    // Finger gone: the normal image shows again.
    virtual void unselected();
    bool isSelected() const { return selectedState_; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // The content rectangle in the parent's coordinates.
    Rect rect() const;
    // True when the world point lies on the button's content rectangle (tested in the button's
    // own space, so rotation and scale are honoured; a button scaled to zero is never hit).
    bool hitTest(const Vec2& worldPoint) const;

protected:
    MenuButton() = default;
    void updateImagesVisibility();
    void replaceImage(Node*& slot, Node* image, int z);

    Node* normal_ = nullptr;   // children
    Node* selected_ = nullptr;
    Node* disabled_ = nullptr;
    Callback callback_;
    bool enabled_ = true;
    bool selectedState_ = false;
};

} // namespace eng
