/*
 * Maps design points to frame pixels and back. The setters store their input and call update,
 * which derives the scales, the effective design size and the viewport that the conversions read.
 * A second, independent step fits the whole frame into an output of another size; a position there
 * goes through outputToFrame first and then pixelToDesign.
 */
#include "engine/platform/View.h"

#include <algorithm>

namespace eng {

View::View(const std::string& name, Size frameSize) : name_(name), frameSize_(frameSize) {
    designSize_ = frameSize;
    requestedDesign_ = frameSize;
    update();
}

void View::setFrameSize(const Size& s) {
    frameSize_ = s;
    update();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) return;
    requestedDesign_ = Size(width, height);
    policy_ = policy;
    update();
}

void View::update() {
    // With an empty size the last good mapping stays, so the scales remain usable as divisors.
    if (requestedDesign_.width <= 0 || requestedDesign_.height <= 0 || frameSize_.width <= 0 ||
        frameSize_.height <= 0)
        return;
    // Starts again from the requested size because the FIXED policies overwrite one axis of
    // designSize_.
    designSize_ = requestedDesign_;
    float sx = frameSize_.width / designSize_.width;
    float sy = frameSize_.height / designSize_.height;
    switch (policy_) {
    case ResolutionPolicy::EXACT_FIT:
        break;
    case ResolutionPolicy::NO_BORDER:
        // A 960x640 design on a 1280x720 frame takes 1.333 over 1.125. The viewport is then 853.3
        // high and starts at -66.7; 960x540 points stay visible, from (0, 50).
        sx = sy = std::max(sx, sy);
        break;
    case ResolutionPolicy::SHOW_ALL:
        sx = sy = std::min(sx, sy);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        sx = sy;
        designSize_.width = frameSize_.width / sx;
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        sy = sx;
        designSize_.height = frameSize_.height / sy;
        break;
    }
    scaleX_ = sx;
    scaleY_ = sy;
    float vw = designSize_.width * sx, vh = designSize_.height * sy;
    viewport_ = Rect((frameSize_.width - vw) * 0.5f, (frameSize_.height - vh) * 0.5f, vw, vh);
}

Size View::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NO_BORDER)
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    return designSize_;
}

Vec2 View::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        Size v = getVisibleSize();
        return Vec2((designSize_.width - v.width) * 0.5f, (designSize_.height - v.height) * 0.5f);
    }
    return Vec2(0, 0);
}

Vec2 View::pixelToDesign(const Vec2& px) const {
    // Window pixels count down from the top, design points up from the bottom.
    float yUp = frameSize_.height - px.y;
    return Vec2((px.x - viewport_.origin.x) / scaleX_, (yUp - viewport_.origin.y) / scaleY_);
}

Vec2 View::designToPixel(const Vec2& p) const {
    float x = p.x * scaleX_ + viewport_.origin.x;
    float yUp = p.y * scaleY_ + viewport_.origin.y;
    return Vec2(x, frameSize_.height - yUp);
}

View::Fit View::fitInto(const Size& output) const {
    Fit f;
    // The default scale of 1 gives outputToFrame a valid divisor.
    if (frameSize_.width <= 0 || frameSize_.height <= 0 || output.width <= 0 || output.height <= 0) return f;
    f.scale = std::min(output.width / frameSize_.width, output.height / frameSize_.height);
    f.x = (output.width - frameSize_.width * f.scale) / 2;
    f.y = (output.height - frameSize_.height * f.scale) / 2;
    return f;
}

Vec2 View::outputToFrame(const Vec2& out, const Size& output) const {
    Fit f = fitInto(output);
    return Vec2((out.x - f.x) / f.scale, (out.y - f.y) / f.scale);
}

} // namespace eng
