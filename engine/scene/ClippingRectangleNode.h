#pragma once
// Shows its children only inside a rectangle given in its own coordinates (the rectangle's
// world bounding box when the node is rotated). Nested rectangles intersect.
#include "engine/scene/Node.h"

namespace eng {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    void setClippingRegion(const Rect& region) { region_ = region; }
    const Rect& getClippingRegion() const { return region_; }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    void visit(Renderer& renderer, const Affine& parentTransform, bool parentDirty) override;

private:
    Rect region_;
    bool enabled_ = true;
};

} // namespace eng
