#pragma once
// Shows its children only where its stencil node draws pixels with alpha above the threshold
// (or only where it does not, when inverted). The stencil is any node; it is drawn into the
// mask in the clipping node's coordinates and never shown itself. Clipping nodes nest: an inner
// one clips within the outer one's area.
#include "engine/scene/Node.h"

namespace eng {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_; }
    // 0 … 1; content shows where the stencil's alpha is above it. 1 (the default) uses the
    // stencil's shape whatever its alpha.
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    void visit(Renderer& renderer, const Affine& parentTransform, bool parentDirty) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

private:
    Node* stencil_ = nullptr; // retained
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

} // namespace eng
