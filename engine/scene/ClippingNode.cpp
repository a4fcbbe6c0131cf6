/*
 * Draws its children through a mask made by a separate stencil node. The stencil is held by its
 * own reference, not added as a child here, so enter, exit, transition and cleanup calls are
 * forwarded to it by hand. A visit first draws the stencil into the mask, then the children, then
 * pops the mask.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace eng {

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* n = new ClippingNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->setStencil(stencil);
    n->autorelease();
    return n;
}

ClippingNode::~ClippingNode() {
    if (stencil_) stencil_->release();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) return;
    // The new stencil is retained before the old one is released, so it survives even if the old
    // one held its last reference.
    if (stencil) stencil->retain();
    if (stencil_) {
        if (stencil_->isRunning()) stencil_->onExit();
        stencil_->release();
    }
    stencil_ = stencil;
    // A stencil set while this node is running has missed onEnter, so it is entered now.
    if (stencil_ && running_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::visit(Renderer& renderer, const Affine& parentTransform, bool parentDirty) {
    if (!visible_) return;
    if (!stencil_ || !stencil_->isVisible()) {
        // No mask: nothing passes, or everything when inverted.
        if (inverted_) Node::visit(renderer, parentTransform, parentDirty);
        return;
    }
    // The mask has to be finished before the children draw, so the transform the stencil needs is
    // computed here, ahead of Node::visit.
    worldTransform_ = parentTransform * getNodeToParentTransform();
    renderer.beginStencilMask(alphaThreshold_, inverted_);
    stencil_->visit(renderer, worldTransform_, true);
    renderer.endStencilMask();
    Node::visit(renderer, parentTransform, parentDirty);
    renderer.popStencil();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

} // namespace eng
