#pragma once
// A sprite shown in part: as a bar that grows from a midpoint along the axes named by the bar
// change rate, or as a radial sweep around the midpoint, clockwise from 12 o'clock. Percentage
// 0 shows nothing, 100 the whole sprite. ProgressTo and ProgressFromTo animate the percentage.
#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace eng {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_; }
    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    // Clamped to 0 … 100.
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    // Where the bar or the sweep starts, in fractions of the sprite (0 … 1 each).
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    // Per axis, how much the bar's extent follows the percentage: (1, 0) a horizontal bar,
    // (0, 1) a vertical bar; an axis with rate 0 is always shown whole.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    // Bars grow from the opposite side of the midpoint; sweeps run counter-clockwise.
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    void draw(Renderer& renderer, const Affine& transform) override;

private:
    void drawBar(Renderer& renderer, const Affine& t, float alpha);
    void drawRadial(Renderer& renderer, const Affine& t, float alpha);
    // A vertex at fractions (fx, fy) of the sprite, with the sprite's texture coordinates there.
    struct Mapper;
    Mapper mapper(const Affine& t) const;

    Sprite* sprite_ = nullptr; // retained
    Type type_ = Type::RADIAL;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
    bool reverse_ = false;
};

// Moves a progress timer's percentage from its current value to `percent` over `duration`.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    ProgressTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float from_ = 0, to_ = 0;
};

// Moves a progress timer's percentage from `fromPercent` to `toPercent` over `duration`.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void update(float t) override;

private:
    float from_ = 0, to_ = 0;
};

} // namespace eng
