#pragma once
#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace eng {

// The root of a tree the director runs. Its content size is the visible size.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

// A full-screen container; its position names its lower-left corner.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

// A layer filled with one colour.
class ColorLayer : public Layer {
public:
    static ColorLayer* create(const Color4B& color);
    static ColorLayer* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const Affine& transform) override;
};

} // namespace eng
