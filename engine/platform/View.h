#pragma once
// The device screen and the design resolution: how design points map to screen pixels.
#include <string>

#include "engine/base/Types.h"

namespace eng {

enum class ResolutionPolicy {
    EXACT_FIT,    // stretch both axes
    NO_BORDER,    // fill the screen, crop one axis
    SHOW_ALL,     // whole design area visible, bars on one axis
    FIXED_HEIGHT, // design height fills the screen height; the visible width follows the aspect ratio
    FIXED_WIDTH,
};

class View {
public:
    explicit View(const std::string& name = "", Size frameSize = {1280, 720});

    const std::string& getName() const { return name_; }
    void setFrameSize(const Size& s);
    const Size& getFrameSize() const { return frameSize_; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The area of the screen (pixels, origin lower left) the design area is drawn into.
    const Rect& getViewport() const { return viewport_; }

    // Pixels with the origin at the top left (as windows report them) to design points.
    Vec2 pixelToDesign(const Vec2& px) const;
    // Design points to pixels with the origin at the top left.
    Vec2 designToPixel(const Vec2& p) const;

    // Where the frame shows on an output of another size (a resized window): scaled evenly to
    // fit and centred, with bars on the other axis, so the picture keeps its shape. An output
    // pixel is (x + frameX * scale, y + frameY * scale), top-left origin.
    struct Fit {
        float scale = 1, x = 0, y = 0;
    };
    Fit fitInto(const Size& output) const;
    // An output position (top-left origin) back to frame pixels.
    Vec2 outputToFrame(const Vec2& out, const Size& output) const;

private:
    void update();

    std::string name_;
    Size frameSize_;
    Size designSize_{0, 0};
    Size requestedDesign_{0, 0};
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    float scaleX_ = 1, scaleY_ = 1;
    Rect viewport_;
};

} // namespace eng
