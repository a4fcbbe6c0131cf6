/*
 * Limits a node's drawing to a rectangle by pushing a clip rectangle before the normal visit and
 * popping it afterwards.
 */
#include "engine/scene/ClippingRectangleNode.h"

#include "engine/render/Renderer.h"

namespace eng {

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect()); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* n = new ClippingRectangleNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->region_ = clippingRegion;
    n->autorelease();
    return n;
}

void ClippingRectangleNode::visit(Renderer& renderer, const Affine& parentTransform, bool parentDirty) {
    if (!visible_) return;
    if (!enabled_) {
        Node::visit(renderer, parentTransform, parentDirty);
        return;
    }
    Affine world = parentTransform * getNodeToParentTransform();
    // The region is converted to world space on each visit, so a moved node or a changed region
    // needs no extra update. The push and pop must stay paired, or the clip would leak into nodes
    // drawn later.
    renderer.pushClipRect(world.applyRect(region_));
    Node::visit(renderer, parentTransform, parentDirty);
    renderer.popClipRect();
}

} // namespace eng
