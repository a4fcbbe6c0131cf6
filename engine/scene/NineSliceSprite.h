#pragma once
// A picture cut into three columns and three rows by cap insets. Resizing the node stretches
// the centre and the edges along their length; the four corners keep their size. When the node
// is smaller than its corners, the corners shrink proportionally so they never overlap.
#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture2D;

class NineSliceSprite : public Node {
public:
    // capInsets: the stretchable centre, in pixels of the picture (origin top left). An empty
    // rectangle means the middle third in both directions. Null when the file cannot be read.
    static NineSliceSprite* create(const std::string& filename, const Rect& capInsets = Rect());
    // The same for the part `rect` of a picture; capInsets relative to that part.
    static NineSliceSprite* create(const std::string& filename, const Rect& rect, const Rect& capInsets);
    static NineSliceSprite* createWithTexture(Texture2D* texture, const Rect& capInsets = Rect());
    ~NineSliceSprite() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets);

    Texture2D* getTexture() const { return texture_; }
    const Rect& getTextureRect() const { return rect_; }
    // The size of the picture part (the content size the node had when made).
    Size getOriginalSize() const { return rect_.size; }

    void setCapInsets(const Rect& capInsets);
    // The centre rectangle, relative to the picture part.
    Rect getCapInsets() const;
    void setInsetLeft(float v);
    void setInsetRight(float v);
    void setInsetTop(float v);
    void setInsetBottom(float v);
    float getInsetLeft() const { return left_; }
    float getInsetRight() const { return right_; }
    float getInsetTop() const { return top_; }
    float getInsetBottom() const { return bottom_; }

    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const Affine& transform) override;

private:
    void clampInsets();

    Texture2D* texture_ = nullptr; // retained
    Rect rect_;
    float left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    BlendMode blend_ = BlendMode::Normal;
};

} // namespace eng
