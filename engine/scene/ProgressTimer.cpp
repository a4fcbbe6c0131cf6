/*
 * Draws a chosen share of a sprite and animates that share. draw turns the percentage into a
 * fraction and hands it to drawBar, which emits one smaller quad, or drawRadial, which builds a
 * triangle fan. Both compute in fractions of the sprite and let a Mapper turn those into
 * positions, texture coordinates and tinted colour, so geometry and image stay aligned. The
 * actions at the end reach the timer through setPercentage, whose clamp keeps the fraction within
 * 0 to 1.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"

namespace eng {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

// Holds a reference to the caller's transform, so a Mapper must not outlive the draw call that
// made it. Fraction fy = 0 is the sprite's lower edge and maps to vBottom, fy = 1 to vTop.
struct ProgressTimer::Mapper {
    const Affine& t;
    float w, h;
    float u0, u1, vBottom, vTop;
    Color4B color;

    Vertex at(float fx, float fy) const {
        return Vertex{t.apply({fx * w, fy * h}), color, {u0 + fx * (u1 - u0), vBottom + fy * (vTop - vBottom)}};
    }
};

// A null sprite is accepted: the timer then has zero size and draws nothing until setSprite
// supplies one. The result is autoreleased, so a caller that keeps it must retain it or add it to
// a parent.
ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* p = new ProgressTimer();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->setAnchorPoint(Vec2(0.5f, 0.5f));
    p->setSprite(sprite);
    p->autorelease();
    return p;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == sprite_) return;
    // The new sprite is retained before the old one is released, in case the old one held the last
    // reference to it.
    if (sprite) sprite->retain();
    if (sprite_) sprite_->release();
    sprite_ = sprite;
    // The size is copied at this moment, and mapper stretches the texture rectangle over the
    // node's size.
    setContentSize(sprite_ ? sprite_->getContentSize() : Size());
}

// Clamping means getPercentage can differ from the value passed in, which is why ProgressDrain
// reads the value back after setting it.
void ProgressTimer::setPercentage(float percentage) { percentage_ = std::clamp(percentage, 0.0f, 100.0f); }

// drawRadial relies on the midpoint lying inside the unit square: from there a ray meets an edge
// at a distance of zero or more.
void ProgressTimer::setMidpoint(const Vec2& m) {
    midpoint_ = Vec2(std::clamp(m.x, 0.0f, 1.0f), std::clamp(m.y, 0.0f, 1.0f));
}

void ProgressTimer::setBarChangeRate(const Vec2& r) {
    barChangeRate_ = Vec2(std::clamp(r.x, 0.0f, 1.0f), std::clamp(r.y, 0.0f, 1.0f));
}

void ProgressTimer::draw(Renderer& renderer, const Affine& t) {
    // The drawing helpers and mapper use the sprite and its texture without checking them, so this
    // test has to come first.
    if (!sprite_ || !sprite_->getTexture() || percentage_ <= 0.0f) return;
    float alpha = percentage_ / 100.0f;
    if (type_ == Type::BAR) drawBar(renderer, t, alpha);
    else drawRadial(renderer, t, alpha);
}

namespace {

// Gives null for a target that is not a ProgressTimer, which makes the actions below do nothing on
// other nodes.
ProgressTimer* asTimer(Node* n) { return dynamic_cast<ProgressTimer*>(n); }

} // namespace

ProgressTimer::Mapper ProgressTimer::mapper(const Affine& t) const {
    Texture2D* tex = sprite_->getTexture();
    const Rect& rect = sprite_->getTextureRect();
    float tw = static_cast<float>(tex->getPixelsWide()), th = static_cast<float>(tex->getPixelsHigh());
    // Texture rows count downward from the top, so the rectangle's smallest y is the sprite's
    // upper edge. Flipping swaps the coordinates and leaves the geometry alone, so a flipped
    // sprite still fills from the same side.
    float u0 = rect.minX() / tw, u1 = rect.maxX() / tw, vTop = rect.minY() / th, vBottom = rect.maxY() / th;
    if (sprite_->isFlippedX()) std::swap(u0, u1);
    if (sprite_->isFlippedY()) std::swap(vTop, vBottom);
    // The sprite's own colour and opacity, tinted by this node's.
    Color3B sc = sprite_->getColor();
    // Each product is divided by 255 to stay in byte range, rounding down: 200 tinted by 128 gives
    // 100.
    Color4B c(static_cast<uint8_t>(sc.r * displayedColor_.r / 255), static_cast<uint8_t>(sc.g * displayedColor_.g / 255),
              static_cast<uint8_t>(sc.b * displayedColor_.b / 255),
              static_cast<uint8_t>(sprite_->getOpacity() * displayedOpacity_ / 255));
    return Mapper{t, size_.width, size_.height, u0, u1, vBottom, vTop, c};
}

// Scales the unit square about the midpoint. With midpoint (0, 0.5), rate (1, 0) and 25 percent,
// fx is 0.25 and fy is 1, so the quad spans x 0 to 0.25 at full height. Reversed, the midpoint
// becomes (1, 0.5) and x runs from 0.75 to 1.
void ProgressTimer::drawBar(Renderer& renderer, const Affine& t, float alpha) {
    Texture2D* tex = sprite_->getTexture();
    Mapper m = mapper(t);
    if (m.color.a == 0) return;

    Vec2 mid = reverse_ ? Vec2(1 - midpoint_.x, 1 - midpoint_.y) : midpoint_;
    // Shown extent per axis: the whole sprite where the rate is 0, `alpha` of it where it is 1.
    float fx = 1 - barChangeRate_.x + barChangeRate_.x * alpha;
    // A rate between 0 and 1 leaves part of the axis always shown: rate 0.5 at 40 percent gives
    // 0.5 + 0.2 = 0.7.
    float fy = 1 - barChangeRate_.y + barChangeRate_.y * alpha;
    float x0 = mid.x - fx * mid.x, x1 = mid.x + fx * (1 - mid.x);
    float y0 = mid.y - fy * mid.y, y1 = mid.y + fy * (1 - mid.y);
    if (x1 <= x0 || y1 <= y0) return;
    Vertex q[4] = {m.at(x0, y0), m.at(x1, y0), m.at(x0, y1), m.at(x1, y1)};
    renderer.addQuad(tex, q, sprite_->getBlendMode());
}

// Builds a fan from the midpoint through the start of the sweep, the corners it passes and its
// end. At 25 percent about the centre, the sweep is a quarter turn: the points are (0.5, 0.5),
// (0.5, 1), the corner (1, 1) and (1, 0.5), making two triangles.
void ProgressTimer::drawRadial(Renderer& renderer, const Affine& t, float alpha) {
    Texture2D* tex = sprite_->getTexture();
    Mapper m = mapper(t);
    if (m.color.a == 0) return;

    if (alpha >= 1.0f) {
        Vertex q[4] = {m.at(0, 0), m.at(1, 0), m.at(0, 1), m.at(1, 1)};
        renderer.addQuad(tex, q, sprite_->getBlendMode());
        return;
    }
    // Work in fractions of the sprite, where the sprite is the unit square. Angles run
    // clockwise from straight up (counter-clockwise when reversed).
    const float s = reverse_ ? -1.0f : 1.0f;
    const Vec2 cpt = midpoint_;
    // Finds where the ray at angle a leaves the unit square, as the nearest of the edges it heads
    // towards. Components close to zero are skipped, since that ray runs along those edges and the
    // division would blow up.
    auto hit = [&](float a) {
        Vec2 d(s * std::sin(a), std::cos(a));
        float tmin = 1e30f;
        if (d.x > 1e-6f) tmin = std::min(tmin, (1 - cpt.x) / d.x);
        if (d.x < -1e-6f) tmin = std::min(tmin, -cpt.x / d.x);
        if (d.y > 1e-6f) tmin = std::min(tmin, (1 - cpt.y) / d.y);
        if (d.y < -1e-6f) tmin = std::min(tmin, -cpt.y / d.y);
        if (tmin > 1e29f) tmin = 0;
        return Vec2(cpt.x + d.x * tmin, cpt.y + d.y * tmin);
    };
    float sweep = alpha * kTwoPi;
    struct Corner {
        float angle;
        Vec2 p;
    };
    std::vector<Corner> corners;
    const Vec2 square[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Vec2& q : square) {
        Vec2 d = q - cpt;
        // A midpoint placed on a corner has no direction to that corner, and the fan already
        // starts there.
        if (d.length() < 1e-6f) continue;
        float a = std::atan2(s * d.x, d.y);
        // atan2 returns angles from minus pi to pi; shifting the negative ones gives 0 to a full
        // turn, comparable with sweep.
        if (a < 0) a += kTwoPi;
        // Corners exactly at the start or end are left out because hit already yields those
        // points.
        if (a > 0 && a < sweep) corners.push_back({a, q});
    }
    // The fan joins neighbouring points, so the corners must follow the sweep; the square array is
    // not in that order.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.angle < b.angle; });

    std::vector<Vertex> v;
    v.push_back(m.at(cpt.x, cpt.y));
    Vec2 p0 = hit(0);
    v.push_back(m.at(p0.x, p0.y));
    for (auto& cn : corners) v.push_back(m.at(cn.p.x, cn.p.y));
    Vec2 p1 = hit(sweep);
    v.push_back(m.at(p1.x, p1.y));
    std::vector<uint16_t> idx;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<uint16_t>(i));
        idx.push_back(static_cast<uint16_t>(i + 1));
    }
    renderer.addTriangles(tex, v.data(), static_cast<uint32_t>(v.size()), idx.data(), static_cast<uint32_t>(idx.size()),
                          sprite_->getBlendMode());
}

// ---- actions ----

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* a = new ProgressTo();
    a->initWithDuration(duration);
    a->to_ = percent;
    a->autorelease();
    return a;
}

// Only duration and goal are copied; the starting value is read when the clone itself starts.
ProgressTo* ProgressTo::clone() const { return create(duration_, to_); }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ProgressTimer* p = asTimer(target);
    // Read at start and not at creation, so the action continues from whatever the bar shows by
    // then.
    from_ = p ? p->getPercentage() : 0.0f;
}

void ProgressTo::update(float t) {
    // Linear in t: from 20 to 80, t = 0.5 sets 50. A t outside 0 to 1 is caught by the clamp in
    // setPercentage.
    if (ProgressTimer* p = asTimer(target_)) p->setPercentage(from_ + (to_ - from_) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(duration);
    a->from_ = fromPercent;
    a->to_ = toPercent;
    a->autorelease();
    return a;
}

ProgressFromTo* ProgressFromTo::clone() const { return create(duration_, from_, to_); }

ProgressFromTo* ProgressFromTo::reverse() const { return create(duration_, to_, from_); }

void ProgressFromTo::update(float t) {
    if (ProgressTimer* p = asTimer(target_)) p->setPercentage(from_ + (to_ - from_) * t);
}

} // namespace eng
