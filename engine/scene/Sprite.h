#pragma once
// A textured rectangle: from a file (through the texture cache and the file utilities) or from
// a texture and a rectangle of it. Content size is the rectangle's size in points.
#include <string>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture2D;

class Sprite : public Node {
public:
    static Sprite* create();
    // Null (with a log line from the texture cache) when the file is missing or unreadable.
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    ~Sprite() override;

    bool init() override;
    // Re-initialises an existing sprite (also one already on stage) with another file; returns
    // false and keeps the old picture when the file is missing.
    bool initWithFile(const std::string& filename);
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect);

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    // Rectangle of the texture in pixels (origin top left of the picture).
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    const std::string& getFileName() const { return file_; }

    void setFlippedX(bool f) { flipX_ = f; }
    bool isFlippedX() const { return flipX_; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedY() const { return flipY_; }
    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const Affine& transform) override;

private:
    Texture2D* texture_ = nullptr; // retained
    Rect rect_;
    std::string file_;
    bool flipX_ = false, flipY_ = false;
    BlendMode blend_ = BlendMode::Normal;
};

} // namespace eng
