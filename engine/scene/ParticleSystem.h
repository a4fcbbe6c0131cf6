#pragma once
// A particle emitter drawn as textured quads (gravity mode with radial and tangential
// acceleration). Emission runs for `duration` seconds (DURATION_INFINITY: for ever) at
// `emissionRate` particles per second, never keeping more than `totalParticles` alive. Particles
// advance in the node's per-frame update, which starts when the node enters the stage. Random
// draws come from the engine's shared random engine, so a seeded run repeats exactly.
// The system's position is the emission origin; particles live in the node's space, so scaling
// and rotating the node scales and turns the whole effect.
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture2D;

class ParticleSystem : public Node {
public:
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;

    // FREE: particles stay where they were emitted in the world when the emitter (or its
    // parents) move. RELATIVE: they follow the emitter's parent but not the emitter.
    // GROUPED: they move with the emitter.
    enum class PositionType { FREE, RELATIVE, GROUPED };

    static ParticleSystem* create();
    static ParticleSystem* createWithTotalParticles(int count);
    ~ParticleSystem() override;

    bool init() override;
    virtual bool initWithTotalParticles(int count);

    // ---- emission ----
    void setDuration(float d) { duration_ = d; }
    float getDuration() const { return duration_; }
    void setEmissionRate(float r) { emissionRate_ = r; }
    float getEmissionRate() const { return emissionRate_; }
    // The cap on live particles; extra particles die at once when it shrinks.
    void setTotalParticles(int n);
    int getTotalParticles() const { return totalParticles_; }
    void setLife(float v) { life_ = v; }
    float getLife() const { return life_; }
    void setLifeVar(float v) { lifeVar_ = v; }
    float getLifeVar() const { return lifeVar_; }
    // Emission area around the origin: particles start at origin ± var on each axis.
    void setPosVar(const Vec2& v) { posVar_ = v; }
    const Vec2& getPosVar() const { return posVar_; }
    void setSourcePosition(const Vec2& p) { sourcePos_ = p; }
    const Vec2& getSourcePosition() const { return sourcePos_; }
    void setPositionType(PositionType t) { positionType_ = t; }
    PositionType getPositionType() const { return positionType_; }

    // ---- motion (degrees; 0 points right, 90 up) ----
    void setAngle(float v) { angle_ = v; }
    float getAngle() const { return angle_; }
    void setAngleVar(float v) { angleVar_ = v; }
    float getAngleVar() const { return angleVar_; }
    void setSpeed(float v) { speed_ = v; }
    float getSpeed() const { return speed_; }
    void setSpeedVar(float v) { speedVar_ = v; }
    float getSpeedVar() const { return speedVar_; }
    void setGravity(const Vec2& g) { gravity_ = g; }
    const Vec2& getGravity() const { return gravity_; }
    void setRadialAccel(float v) { radialAccel_ = v; }
    float getRadialAccel() const { return radialAccel_; }
    void setRadialAccelVar(float v) { radialAccelVar_ = v; }
    float getRadialAccelVar() const { return radialAccelVar_; }
    void setTangentialAccel(float v) { tangentialAccel_ = v; }
    float getTangentialAccel() const { return tangentialAccel_; }
    void setTangentialAccelVar(float v) { tangentialAccelVar_ = v; }
    float getTangentialAccelVar() const { return tangentialAccelVar_; }

    // ---- look ----
    void setStartSize(float v) { startSize_ = v; }
    float getStartSize() const { return startSize_; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    float getStartSizeVar() const { return startSizeVar_; }
    // START_SIZE_EQUAL_TO_END_SIZE keeps each particle at its start size.
    void setEndSize(float v) { endSize_ = v; }
    float getEndSize() const { return endSize_; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setStartSpin(float v) { startSpin_ = v; }
    float getStartSpin() const { return startSpin_; }
    void setStartSpinVar(float v) { startSpinVar_ = v; }
    float getStartSpinVar() const { return startSpinVar_; }
    void setEndSpin(float v) { endSpin_ = v; }
    float getEndSpin() const { return endSpin_; }
    void setEndSpinVar(float v) { endSpinVar_ = v; }
    float getEndSpinVar() const { return endSpinVar_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setBlendAdditive(bool on) { additive_ = on; }
    bool isBlendAdditive() const { return additive_; }
    // Null restores the default soft white dot.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    // The shared soft white dot used when no texture is set.
    static Texture2D* getDefaultTexture();

    // ---- life cycle ----
    // Removes the node from its parent once emission has ended and the last particle died.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    // Starts emitting again from the beginning; live particles are dropped.
    void resetSystem();
    // Stops emitting; live particles go on until they die.
    void stopSystem();
    bool isActive() const { return active_; }
    bool isFull() const { return static_cast<int>(particles_.size()) >= totalParticles_; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    float getElapsed() const { return elapsed_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

    struct Particle {
        Vec2 pos;      // offset from the emission origin, in node space
        Vec2 origin;   // emission origin at birth (world or parent space, by position type)
        Vec2 dir;      // velocity
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        float radialAccel = 0, tangentialAccel = 0;
    };
    const std::vector<Particle>& particles() const { return particles_; }

protected:
    ParticleSystem() = default;
    void addParticle();
    // The emission origin in the space particles are kept in (world, parent, or none).
    Vec2 currentOrigin() const;

    std::vector<Particle> particles_;
    int totalParticles_ = 0;
    float duration_ = DURATION_INFINITY, elapsed_ = 0, emitCounter_ = 0, emissionRate_ = 0;
    float life_ = 0, lifeVar_ = 0;
    Vec2 posVar_, sourcePos_;
    PositionType positionType_ = PositionType::FREE;
    float angle_ = 0, angleVar_ = 0, speed_ = 0, speedVar_ = 0;
    Vec2 gravity_;
    float radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0, tangentialAccelVar_ = 0;
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = START_SIZE_EQUAL_TO_END_SIZE, endSizeVar_ = 0;
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    Color4F startColor_, startColorVar_{0, 0, 0, 0}, endColor_, endColorVar_{0, 0, 0, 0};
    bool additive_ = false;
    Texture2D* texture_ = nullptr; // retained
    bool autoRemove_ = false;
    bool active_ = true;
    std::vector<Vertex> vertexScratch_;
    std::vector<uint16_t> indexScratch_;
};

using ParticleSystemQuad = ParticleSystem;

// Presets with the customary values of these effects; each centres itself on the screen
// (rain: along the top edge). Callers usually change the texture, counts and speeds after.
class ParticleSun : public ParticleSystem {
public:
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int count);
    bool initWithTotalParticles(int count) override;
};

class ParticleFireworks : public ParticleSystem {
public:
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int count);
    bool initWithTotalParticles(int count) override;
};

class ParticleRain : public ParticleSystem {
public:
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int count);
    bool initWithTotalParticles(int count) override;
};

} // namespace eng
