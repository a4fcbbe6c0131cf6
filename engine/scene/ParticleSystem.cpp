/*
 * Emits, ages and draws short-lived particles as textured quads on a scene node. Entering the
 * scene schedules update(), which spawns particles through addParticle() at the emission rate,
 * moves the live ones and drops the expired ones; draw() then turns the survivors into world-space
 * triangles. Both work on particles_, whose positions are stored relative to the emitter together
 * with the emitter's origin at birth, so draw() can keep old particles in place while the node
 * moves. The presets at the end run the base initialisation first and then overwrite the emitter
 * parameters, since the base call also sets the capacity they derive rates from.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;

float rnd() { return Random::minus1to1(); }

// With rnd() between -1 and 1, a base of 0.5 and a variance of 0.5 spread a channel over 0 to 1;
// wider settings are clamped to that range.
Color4F varied(const Color4F& base, const Color4F& var) {
    auto c = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // Draw order r, g, b, a keeps seeded runs stable.
    float r = c(base.r + var.r * rnd());
    float g = c(base.g + var.g * rnd());
    float b = c(base.b + var.b * rnd());
    float a = c(base.a + var.a * rnd());
    return {r, g, b, a};
}

// The linear part of `t`, inverted and applied to a direction; zero when `t` is degenerate.
Vec2 inverseLinear(const Affine& t, const Vec2& v) {
    // Only a displacement is converted, so the translation of `t` plays no part. A node scaled to
    // zero has a zero determinant, and the early return avoids dividing by it.
    float det = t.a * t.d - t.b * t.c;
    if (std::fabs(det) < 1e-12f) return {};
    return {(t.d * v.x - t.c * v.y) / det, (-t.b * v.x + t.a * v.y) / det};
}

// The new object goes to the autorelease pool on success, so a caller that keeps it must retain it
// or add it to a parent. A failed init deletes it directly and yields null.
template <class T> T* makePreset(int count) {
    auto* p = new T();
    if (p->initWithTotalParticles(count)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}
} // namespace

ParticleSystem* ParticleSystem::create() { return createWithTotalParticles(150); }

ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    auto* p = new ParticleSystem();
    if (p->initWithTotalParticles(count)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
}

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int count) {
    // A negative count becomes 0, which yields an emitter that never spawns. The reservation is
    // capped at 4096 so a huge limit does not allocate up front; the vector grows past it on
    // demand.
    totalParticles_ = std::max(0, count);
    particles_.reserve(static_cast<size_t>(std::min(totalParticles_, 4096)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTexture(nullptr);
    active_ = true;
    return true;
}

Texture2D* ParticleSystem::getDefaultTexture() {
    // The static local builds the image once, on first use. Alpha falls with the square of the
    // closeness to the centre: halfway out f is 0.5, so alpha is 0.25 * 255, rounded to 64, and
    // the corners clamp to 0.
    static Texture2D* dot = [] {
        const int n = 32;
        std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float f = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(std::lround(f * f * 255));
            }
        Texture2D* t = Texture2D::createWithPixels(n, n, std::move(px));
        t->retain(); // kept for the whole run
        return t;
    }();
    return dot;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (!texture) texture = getDefaultTexture();
    if (texture == texture_) return;
    // The new texture is retained before the old one is released, so the member never refers to a
    // texture this node does not own.
    texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
}

void ParticleSystem::setTotalParticles(int n) {
    totalParticles_ = std::max(0, n);
    // Lowering the limit discards the newest particles at once, because the vector is in order of
    // birth. The emission rate is left as it was.
    if (static_cast<int>(particles_.size()) > totalParticles_) particles_.resize(static_cast<size_t>(totalParticles_));
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

// Ends emission only: particles already alive go on moving and fading in update() until their time
// runs out.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// The reference point depends on the mode: world space for FREE, the parent's space for RELATIVE,
// and zero for GROUPED, whose particles simply follow the node. draw() must measure differences in
// the same space.
Vec2 ParticleSystem::currentOrigin() const {
    switch (positionType_) {
    case PositionType::FREE: return getNodeToWorldTransform().apply(sourcePos_);
    case PositionType::RELATIVE: return position_;
    case PositionType::GROUPED: break;
    }
    return {};
}

// The sequence of rnd() calls decides what a seeded run looks like, so reordering or adding draws
// changes every later value.
void ParticleSystem::addParticle() {
    Particle p;
    p.timeToLive = std::max(0.0f, life_ + lifeVar_ * rnd());
    p.pos = Vec2(posVar_.x * rnd(), posVar_.y * rnd());
    p.color = varied(startColor_, startColorVar_);
    Color4F end = varied(endColor_, endColorVar_);
    const float ttl = p.timeToLive;
    // Turns a total change into a change per second, so a particle reaches its end values as it
    // expires. A zero lifetime gives zero rates instead of a division by zero.
    auto per = [ttl](float delta) { return ttl > 0 ? delta / ttl : 0.0f; };
    p.deltaColor = {per(end.r - p.color.r), per(end.g - p.color.g), per(end.b - p.color.b), per(end.a - p.color.a)};
    p.size = std::max(0.0f, startSize_ + startSizeVar_ * rnd());
    // With the sentinel no end size is drawn and deltaSize keeps its initial value; this also
    // means one random number fewer is consumed.
    if (endSize_ != START_SIZE_EQUAL_TO_END_SIZE) {
        float endSize = std::max(0.0f, endSize_ + endSizeVar_ * rnd());
        p.deltaSize = per(endSize - p.size);
    }
    p.rotation = startSpin_ + startSpinVar_ * rnd();
    float endSpin = endSpin_ + endSpinVar_ * rnd();
    p.deltaRotation = per(endSpin - p.rotation);
    float a = (angle_ + angleVar_ * rnd()) * kPi / 180.0f;
    float speed = speed_ + speedVar_ * rnd();
    p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
    p.radialAccel = radialAccel_ + radialAccelVar_ * rnd();
    p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * rnd();
    p.origin = currentOrigin();
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (active_ && emissionRate_ > 0) {
        const float rate = 1.0f / emissionRate_;
        // Time accumulates only while there is room, so a full system does not save up a burst for
        // later. `rate` is seconds per particle: at 20 per second it is 0.05, and a dt of 0.12
        // spawns two and carries 0.02 over.
        if (static_cast<int>(particles_.size()) < totalParticles_) emitCounter_ += dt;
        while (static_cast<int>(particles_.size()) < totalParticles_ && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        if (duration_ != DURATION_INFINITY && duration_ < elapsed_) stopSystem();
    }

    // Survivors are compacted in place, preserving their order. `keep` never passes `i`, so a
    // write lands only on a slot already processed. Particles spawned above are aged by the full
    // dt here too.
    size_t keep = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        Vec2 radial;
        float len = p.pos.length();
        // A particle exactly on the emitter has no outward direction; radial and tangential then
        // stay zero and only gravity acts on it.
        if (len > 0) radial = p.pos / len;
        Vec2 tangential(-radial.y, radial.x);
        Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
        // Velocity is updated before position, so this frame's acceleration already affects this
        // frame's movement.
        p.dir += accel * dt;
        p.pos += p.dir * dt;
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        if (keep != i) particles_[keep] = p;
        ++keep;
    }
    particles_.resize(keep);

    // Removal waits until emission has stopped and the last particle has expired.
    if (!active_ && particles_.empty() && autoRemove_ && parent_) {
        unscheduleUpdate();
        // May free this node; nothing may touch members afterwards.
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& t) {
    if (particles_.empty() || !texture_ || displayedOpacity_ == 0) return;
    const BlendMode blend = additive_ ? BlendMode::Additive : BlendMode::Normal;
    const float tint[3] = {displayedColor_.r / 255.0f, displayedColor_.g / 255.0f, displayedColor_.b / 255.0f};
    const float opacity = displayedOpacity_ / 255.0f;
    const bool shifted = positionType_ != PositionType::GROUPED;
    const Vec2 now = shifted ? currentOrigin() : Vec2();
    // `t` maps node to world, which matches FREE origins; RELATIVE origins are in the parent's
    // space and need the node-to-parent transform.
    const Affine shiftSpace = positionType_ == PositionType::FREE ? t : getNodeToParentTransform();
    // Up to 16383 quads per batch so 16-bit indices suffice.
    constexpr size_t kBatch = 16383;
    auto to8 = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (size_t first = 0; first < particles_.size(); first += kBatch) {
        size_t count = std::min(kBatch, particles_.size() - first);
        vertexScratch_.clear();
        indexScratch_.clear();
        for (size_t k = 0; k < count; ++k) {
            const Particle& p = particles_[first + k];
            Vec2 c = sourcePos_ + p.pos;
            // Cancels the emitter's movement since birth. For an unrotated, unscaled RELATIVE node
            // that moved from x 100 to 130, the shift is -30, which the node transform then
            // offsets, so the particle stays put in the parent.
            if (shifted) c += inverseLinear(shiftSpace, p.origin - now);
            float h = p.size / 2;
            // The sign flip makes positive rotation clockwise, as for nodes.
            float rad = -p.rotation * kPi / 180.0f;
            float cs = std::cos(rad), sn = std::sin(rad);
            auto corner = [&](float x, float y) { return t.apply(Vec2(c.x + x * cs - y * sn, c.y + x * sn + y * cs)); };
            // The node's colour scales red, green and blue, while its opacity scales alpha alone.
            Color4B col(to8(p.color.r * tint[0]), to8(p.color.g * tint[1]), to8(p.color.b * tint[2]),
                        to8(p.color.a * opacity));
            // The last quad of a full batch starts at 16382 * 4 = 65528, so its highest index is
            // 65531 and still fits in 16 bits.
            auto base = static_cast<uint16_t>(vertexScratch_.size());
            vertexScratch_.push_back({corner(-h, -h), col, {0, 1}});
            vertexScratch_.push_back({corner(h, -h), col, {1, 1}});
            vertexScratch_.push_back({corner(-h, h), col, {0, 0}});
            vertexScratch_.push_back({corner(h, h), col, {1, 0}});
            const uint16_t idx[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                     static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                                     static_cast<uint16_t>(base + 2)};
            indexScratch_.insert(indexScratch_.end(), idx, idx + 6);
        }
        renderer.addTriangles(texture_, vertexScratch_.data(), static_cast<uint32_t>(vertexScratch_.size()),
                              indexScratch_.data(), static_cast<uint32_t>(indexScratch_.size()), blend);
    }
}

// ---- presets ----

ParticleSun* ParticleSun::create() { return createWithTotalParticles(350); }
ParticleSun* ParticleSun::createWithTotalParticles(int count) { return makePreset<ParticleSun>(count); }

// Particles leave in all directions and fade to black, which under additive blending adds no
// light, so they vanish although alpha stays 1.
bool ParticleSun::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    additive_ = true;
    duration_ = DURATION_INFINITY;
    gravity_ = Vec2(0, 0);
    radialAccel_ = 0;
    radialAccelVar_ = 0;
    speed_ = 20;
    speedVar_ = 5;
    angle_ = 90;
    angleVar_ = 360;
    Size win = Director::getInstance()->getWinSize();
    setPosition(win.width / 2, win.height / 2);
    posVar_ = Vec2(0, 0);
    life_ = 1;
    lifeVar_ = 0.5f;
    startSize_ = 30;
    startSizeVar_ = 10;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    // Capacity divided by mean lifetime keeps the system about full: 350 particles living about 1
    // second need 350 per second.
    emissionRate_ = totalParticles_ / life_;
    startColor_ = Color4F(0.76f, 0.25f, 0.12f, 1.0f);
    startColorVar_ = Color4F(0, 0, 0, 0);
    endColor_ = Color4F(0, 0, 0, 1.0f);
    endColorVar_ = Color4F(0, 0, 0, 0);
    return true;
}

ParticleFireworks* ParticleFireworks::create() { return createWithTotalParticles(1500); }
ParticleFireworks* ParticleFireworks::createWithTotalParticles(int count) {
    return makePreset<ParticleFireworks>(count);
}

// A fountain rather than single bursts: particles rise within 20 degrees of vertical and fall
// back. One launched straight up at 180 under gravity -90 peaks after 2 seconds.
bool ParticleFireworks::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    gravity_ = Vec2(0, -90);
    angle_ = 90;
    angleVar_ = 20;
    radialAccel_ = 0;
    radialAccelVar_ = 0;
    speed_ = 180;
    speedVar_ = 50;
    Size win = Director::getInstance()->getWinSize();
    setPosition(win.width / 2, win.height / 2);
    life_ = 3.5f;
    lifeVar_ = 1;
    emissionRate_ = totalParticles_ / life_;
    startColor_ = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    startColorVar_ = Color4F(0.5f, 0.5f, 0.5f, 0.1f);
    endColor_ = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    endColorVar_ = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    startSize_ = 8;
    startSizeVar_ = 2;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    additive_ = false;
    return true;
}

ParticleRain* ParticleRain::create() { return createWithTotalParticles(1000); }
ParticleRain* ParticleRain::createWithTotalParticles(int count) { return makePreset<ParticleRain>(count); }

bool ParticleRain::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    gravity_ = Vec2(10, -10);
    radialAccel_ = 0;
    radialAccelVar_ = 1;
    tangentialAccel_ = 0;
    tangentialAccelVar_ = 1;
    speed_ = 130;
    speedVar_ = 30;
    angle_ = -90;
    angleVar_ = 5;
    Size win = Director::getInstance()->getWinSize();
    setPosition(win.width / 2, win.height);
    // Spreads births over the full window width along its top edge.
    posVar_ = Vec2(win.width / 2, 0);
    life_ = 4.5f;
    lifeVar_ = 0;
    startSize_ = 4;
    startSizeVar_ = 2;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    // The rate is fixed rather than derived from the count: 20 per second living 4.5 seconds give
    // about 90 live particles, so a limit above that changes nothing.
    emissionRate_ = 20;
    startColor_ = Color4F(0.7f, 0.8f, 1.0f, 1.0f);
    startColorVar_ = Color4F(0, 0, 0, 0);
    endColor_ = Color4F(0.7f, 0.8f, 1.0f, 0.5f);
    endColorVar_ = Color4F(0, 0, 0, 0);
    additive_ = false;
    return true;
}

} // namespace eng
