/*
 * Plays a skeleton as a scene node. Initialisation clears the old state, obtains the data and
 * builds the skeleton and its animation state in setUp. On a frame, update advances the
 * animations, applies them to the skeleton and recomputes world transforms, and draw then walks
 * the slots in draw order and sends their triangles to the renderer. Public calls check for a
 * missing skeleton or state first, which is what makes an empty node usable. The geometry buffers
 * are members, so their memory is reused from slot to slot and frame to frame.
 */
#include "skeleton/node/SkeletonAnimation.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/AtlasAttachmentLoader.h"
#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonClipping.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SlotData.h"
#include "skeleton/node/EngineFiles.h"

namespace skel {

namespace {

eng::BlendMode toEngineBlend(BlendMode mode) {
    switch (mode) {
    case BlendMode::Additive: return eng::BlendMode::Additive;
    case BlendMode::Multiply: return eng::BlendMode::Multiply;
    case BlendMode::Screen: return eng::BlendMode::Screen;
    case BlendMode::Normal: break;
    }
    return eng::BlendMode::Normal;
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Keeps the node alive while listeners run: one of them may remove it from its parent.
class KeepAlive {
public:
    explicit KeepAlive(eng::Ref* r) : r_(r) { r_->retain(); }
    ~KeepAlive() { r_->release(); }
    // A copy would release the node a second time without a retain of its own.
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    eng::Ref* r_;
};

} // namespace

SkeletonAnimation::SkeletonAnimation() : clipper_(std::make_unique<SkeletonClipping>()) { routeRuntimeLogToEngine(); }

SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::create() {
    auto* node = new SkeletonAnimation();
    node->init();
    node->autorelease();
    return node;
}

SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* data, bool ownsData) {
    auto* node = new SkeletonAnimation();
    // The result is not checked: the caller gets a node even when initialisation fails, and can
    // ask isEmpty.
    node->initWithData(data, ownsData);
    node->autorelease();
    return node;
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& jsonPath, const std::string& atlasPath,
                                                         float scale) {
    auto* node = new SkeletonAnimation();
    node->initWithJsonFile(jsonPath, atlasPath, scale);
    node->autorelease();
    return node;
}

// Frees users before what they use, so a second initialisation cannot pull the atlas or data from
// under the old skeleton. The listeners set on the node are kept.
void SkeletonAnimation::reset() {
    state_.reset();
    skeleton_.reset();
    stateData_.reset();
    data_ = nullptr;
    ownedData_.reset();
    ownedLoader_.reset();
    ownedAtlas_.reset();
}

bool SkeletonAnimation::setUp(SkeletonData* data) {
    data_ = data;
    if (!data) return false;
    stateData_ = std::make_unique<AnimationStateData>(data);
    skeleton_ = std::make_unique<Skeleton>(data);
    state_ = std::make_unique<AnimationState>(stateData_.get());
    // Capturing this works because the node owns the state. The lambda reads the listener members
    // when an event arrives, so listeners may be set before or after initialisation and still take
    // effect.
    state_->setListener([this](EventType type, TrackEntry* entry, const Event* event) {
        const EntryListener* fn = nullptr;
        switch (type) {
        case EventType::Start: fn = &onStart_; break;
        case EventType::Interrupt: fn = &onInterrupt_; break;
        case EventType::End: fn = &onEnd_; break;
        case EventType::Dispose: fn = &onDispose_; break;
        case EventType::Complete: fn = &onComplete_; break;
        case EventType::Event:
            // Calls a copy, because a listener may replace itself while it runs, which would
            // destroy the function being executed. The same holds for the entry listeners below.
            if (EventListener copy = onEvent_) copy(entry, *event);
            // Returns here because fn is still null for this type and must not reach the call
            // below.
            return;
        }
        if (EntryListener copy = *fn) copy(entry);
    });
    // Gives the bones valid world positions before the first frame, so position and bounds queries
    // work right after initialisation.
    skeleton_->updateWorldTransform();
    scheduleUpdate();
    return true;
}

bool SkeletonAnimation::initWithData(SkeletonData* data, bool ownsData) {
    reset();
    // Ownership is taken before setUp, so the data is freed with the node from here on.
    if (ownsData) ownedData_.reset(data);
    if (!data) {
        eng::log("skeleton: no skeleton data, the node stays empty");
        return false;
    }
    return setUp(data);
}

bool SkeletonAnimation::initWithJsonFile(const std::string& jsonPath, const std::string& atlasPath, float scale) {
    reset();
    std::string error;
    ownedAtlas_ = loadAtlasFile(atlasPath, &error);
    // If the atlas fails, the skeleton file is not read and error keeps the atlas's reason for the
    // log line.
    if (ownedAtlas_) {
        ownedLoader_ = std::make_unique<AtlasAttachmentLoader>(ownedAtlas_.get());
        ownedData_ = loadSkeletonJsonFile(jsonPath, *ownedLoader_, scale, &error);
    }
    if (!ownedData_) {
        eng::log("skeleton: cannot load %s with %s: %s", jsonPath.c_str(), atlasPath.c_str(), error.c_str());
        // Drops an atlas and loader that did load, so a half-loaded node ends up as empty as a new
        // one.
        reset();
        return false;
    }
    return setUp(ownedData_.get());
}

// ---- animation ----

TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    // A null result can mean an empty node, so callers should check it before using the entry. The
    // per-entry listener setters accept null, so the result can go straight to them.
    return state_ ? state_->setAnimation(track, name, loop) : nullptr;
}

TrackEntry* SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
    return state_ ? state_->addAnimation(track, name, loop, delay) : nullptr;
}

TrackEntry* SkeletonAnimation::setEmptyAnimation(int track, float mixDuration) {
    return state_ ? state_->setEmptyAnimation(track, mixDuration) : nullptr;
}

TrackEntry* SkeletonAnimation::addEmptyAnimation(int track, float mixDuration, float delay) {
    return state_ ? state_->addEmptyAnimation(track, mixDuration, delay) : nullptr;
}

TrackEntry* SkeletonAnimation::getCurrent(int track) const { return state_ ? state_->getCurrent(track) : nullptr; }

void SkeletonAnimation::clearTracks() {
    if (!state_) return;
    // Clearing can fire listeners, and one that removes this node could otherwise destroy the
    // state in the middle of its own call.
    KeepAlive keep(this);
    state_->clearTracks();
}

void SkeletonAnimation::clearTrack(int track) {
    if (!state_) return;
    KeepAlive keep(this);
    state_->clearTrack(track);
}

void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float duration) {
    // An empty node skips this silently; the log line is for names the data doesn't know.
    if (stateData_ && !stateData_->setMix(from, to, duration))
        eng::log("skeleton: cannot mix %s to %s: unknown animation", from.c_str(), to.c_str());
}

void SkeletonAnimation::setDefaultMix(float duration) {
    if (stateData_) stateData_->setDefaultMix(duration);
}

void SkeletonAnimation::setTimeScale(float scale) {
    if (state_) state_->setTimeScale(scale);
}

// 1 is the neutral speed reported while there is no state.
float SkeletonAnimation::getTimeScale() const { return state_ ? state_->getTimeScale() : 1.0f; }

// ---- pose ----

bool SkeletonAnimation::setSkin(const std::string& skinName) {
    // False covers both an empty node and an unknown skin, but only the unknown skin is logged.
    if (!skeleton_) return false;
    if (skeleton_->setSkin(skinName)) return true;
    eng::log("skeleton: no skin named %s", skinName.c_str());
    return false;
}

void SkeletonAnimation::setToSetupPose() {
    if (skeleton_) skeleton_->setToSetupPose();
}

void SkeletonAnimation::setBonesToSetupPose() {
    if (skeleton_) skeleton_->setBonesToSetupPose();
}

void SkeletonAnimation::setSlotsToSetupPose() {
    if (skeleton_) skeleton_->setSlotsToSetupPose();
}

bool SkeletonAnimation::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    return skeleton_ && skeleton_->setAttachment(slotName, attachmentName);
}

void SkeletonAnimation::updateWorldTransform() {
    // Useful after moving bones by hand, when their world positions are read before the next
    // frame's update.
    if (skeleton_) skeleton_->updateWorldTransform();
}

Bone* SkeletonAnimation::findBone(const std::string& boneName) const {
    return skeleton_ ? skeleton_->findBone(boneName) : nullptr;
}

Slot* SkeletonAnimation::findSlot(const std::string& slotName) const {
    return skeleton_ ? skeleton_->findSlot(slotName) : nullptr;
}

eng::Vec2 SkeletonAnimation::getBoneWorldPosition(const std::string& boneName) const {
    // The skeleton sits at the node's origin, so its world space is the node's space.
    const Bone* bone = findBone(boneName);
    // The position is the one from the last world transform update, so local changes made since
    // then don't show yet.
    return bone ? eng::Vec2(bone->getWorldX(), bone->getWorldY()) : eng::Vec2();
}

eng::Rect SkeletonAnimation::getSkeletonBounds() const {
    if (!skeleton_) return {};
    Skeleton::Bounds b = skeleton_->getBounds();
    return {b.x, b.y, b.width, b.height};
}

eng::Rect SkeletonAnimation::getBoundingBox() const {
    // An empty node reports a rectangle of no size at its own position.
    if (!skeleton_) return {getPosition(), eng::Size()};
    return getNodeToParentTransform().applyRect(getSkeletonBounds());
}

// ---- per-entry listeners ----

void SkeletonAnimation::setTrackStartListener(TrackEntry* entry, EntryListener fn) {
    if (entry) entry->setStartListener(std::move(fn));
}
void SkeletonAnimation::setTrackInterruptListener(TrackEntry* entry, EntryListener fn) {
    if (entry) entry->setInterruptListener(std::move(fn));
}
void SkeletonAnimation::setTrackEndListener(TrackEntry* entry, EntryListener fn) {
    if (entry) entry->setEndListener(std::move(fn));
}
void SkeletonAnimation::setTrackDisposeListener(TrackEntry* entry, EntryListener fn) {
    if (entry) entry->setDisposeListener(std::move(fn));
}
void SkeletonAnimation::setTrackCompleteListener(TrackEntry* entry, EntryListener fn) {
    if (entry) entry->setCompleteListener(std::move(fn));
}
void SkeletonAnimation::setTrackEventListener(TrackEntry* entry, EventListener fn) {
    if (entry) entry->setEventListener(std::move(fn));
}

// ---- node ----

void SkeletonAnimation::onEnter() {
    // Repeats the scheduling done in setUp, which a removal with cleanup cancels.
    if (state_) scheduleUpdate();
    Node::onEnter();
}

void SkeletonAnimation::update(float dt) {
    if (!state_) return;
    KeepAlive keep(this);
    // The order matters: time advances first, apply then writes the pose for that time, and world
    // transforms are computed last from the finished pose. skeleton_->update gets the plain dt,
    // because the time scale is set on the animation state alone.
    state_->update(dt);
    state_->apply(*skeleton_);
    skeleton_->update(dt);
    skeleton_->updateWorldTransform();
}

void SkeletonAnimation::draw(eng::Renderer& renderer, const eng::Affine& transform) {
    if (!skeleton_ || displayedOpacity_ == 0) return;
    const Color& sc = skeleton_->color;
    // Channels run from 0 to 255 in the node and from 0 to 1 in the skeleton, so they are brought
    // to the same range before being multiplied.
    float nodeR = displayedColor_.r / 255.0f, nodeG = displayedColor_.g / 255.0f, nodeB = displayedColor_.b / 255.0f;
    float nodeA = displayedOpacity_ / 255.0f;

    SkeletonClipping& clipper = *clipper_;
    for (const Slot* slot : skeleton_->getDrawOrder()) {
        const Attachment* att = slot->getAttachment();
        if (!att || !slot->getBone().active) {
            // A slot with nothing to show may still be the one where clipping ends. Skipping this
            // call would leave the clip active for the slots after it.
            clipper.endAt(*slot);
            continue;
        }
        // These stay null for types without a picture and for unusable meshes, and the test on
        // texture and alpha further down then skips them.
        const float* uvs = nullptr;
        const Color* ac = nullptr;
        void* texture = nullptr;
        size_t vertexCount = 0;
        indices_.clear();
        if (att->getType() == AttachmentType::Region) {
            auto* region = static_cast<const RegionAttachment*>(att);
            int frame = region->sequence ? region->sequence->frameFor(slot->sequenceIndex) : 0;
            // Four corners with x and y make eight floats.
            world_.resize(8);
            region->computeWorldVertices(slot->getBone(), world_.data(), frame);
            uvs = region->getUVs(frame);
            ac = &region->color;
            texture = region->getRendererObject(frame);
            vertexCount = 4;
            // Two triangles share the diagonal between corners 2 and 0.
            indices_.assign({0, 1, 2, 2, 3, 0});
        } else if (att->getType() == AttachmentType::Mesh) {
            auto* mesh = static_cast<const MeshAttachment*>(att);
            int frame = mesh->sequence ? mesh->sequence->frameFor(slot->sequenceIndex) : 0;
            // The length counts floats, so 10 floats are 5 vertices.
            vertexCount = static_cast<size_t>(mesh->getWorldVerticesLength() / 2);
            const std::vector<float>& meshUVs = mesh->getUVs(frame);
            // With too few texture coordinates the copy loop below would read past their end: 5
            // vertices need 10 floats. Such a mesh is left out of the drawing.
            if (vertexCount != 0 && !mesh->triangles.empty() && meshUVs.size() >= vertexCount * 2) {
                world_.resize(vertexCount * 2);
                mesh->computeWorldVertices(*slot, world_.data());
                uvs = meshUVs.data();
                ac = &mesh->color;
                texture = mesh->getRendererObject(frame);
                indices_.assign(mesh->triangles.begin(), mesh->triangles.end());
            }
        } else if (att->getType() == AttachmentType::Clipping) {
            // Clips the slots after this one, up to its end slot.
            clipper.start(*slot, *static_cast<const ClippingAttachment*>(att));
            // Skips the endAt at the bottom of the loop, so the clip just started isn't checked
            // against its own slot.
            continue;
        }
        // Bounding boxes, paths and points are not drawn.
        float a = ac ? sc.a * slot->color.a * ac->a * nodeA : 0;
        // The four alphas multiply: skeleton 0.5, slot 0.8, attachment 1 and node 0.5 give 0.2, or
        // 51 as a byte. A product of zero saves clipping and drawing altogether.
        if (texture && a > 0) {
            const float* positions = world_.data();
            const uint16_t* indices = indices_.data();
            size_t indexCount = indices_.size();
            if (clipper.isClipping()) {
                // Reads the unclipped arrays, so the pointers are switched to the clipper's
                // buffers only afterwards. Cutting can change the number of vertices, hence the
                // new vertexCount.
                clipper.clipTriangles(world_.data(), uvs, vertexCount, indices_.data(), indices_.size());
                positions = clipper.vertices().data();
                uvs = clipper.uvs().data();
                indices = clipper.indices().data();
                indexCount = clipper.indices().size();
                vertexCount = clipper.vertices().size() / 2;
            }
            // Clipping may leave no triangles at all.
            if (indexCount > 0) {
                // The vertex colour is the light tint; a slot's dark colour is the second colour
                // of a two-colour tint. The node's colour tints the whole picture, so both.
                eng::Color4B color(toByte(sc.r * slot->color.r * ac->r * nodeR),
                                   toByte(sc.g * slot->color.g * ac->g * nodeG),
                                   toByte(sc.b * slot->color.b * ac->b * nodeB), toByte(a));
                vertices_.resize(vertexCount);
                for (size_t i = 0; i < vertexCount; ++i) {
                    // Positions are in the node's space until here; the transform passed to draw
                    // is applied once to each vertex, after clipping.
                    vertices_[i].pos = transform.apply({positions[i * 2], positions[i * 2 + 1]});
                    vertices_[i].color = color;
                    vertices_[i].uv = {uvs[i * 2], uvs[i * 2 + 1]};
                }
                auto* tex = static_cast<eng::Texture2D*>(texture);
                const SlotData& sd = slot->getData();
                eng::Color4B dark;
                bool tinted = false;
                if (sd.hasDarkColor) {
                    // The dark colour takes the node's tint but not the skeleton's or attachment's
                    // colour. The black test that follows works on the rounded bytes, so a channel
                    // of 0.001 already counts as 0.
                    dark = eng::Color4B(toByte(slot->darkColor.r * nodeR), toByte(slot->darkColor.g * nodeG),
                                        toByte(slot->darkColor.b * nodeB), 255);
                    // A black dark colour adds nothing: such a slot draws as an untinted one.
                    tinted = (dark.r | dark.g | dark.b) != 0;
                }
                if (tinted)
                    renderer.addTintedTriangles(tex, vertices_.data(), static_cast<uint32_t>(vertexCount), indices,
                                                static_cast<uint32_t>(indexCount), dark, toEngineBlend(sd.blendMode));
                else
                    renderer.addTriangles(tex, vertices_.data(), static_cast<uint32_t>(vertexCount), indices,
                                          static_cast<uint32_t>(indexCount), toEngineBlend(sd.blendMode));
            }
        }
        // Comes after the drawing, so the end slot itself is still clipped.
        clipper.endAt(*slot);
    }
    // Closes a clip whose end slot did not come up in the draw order, so that it can't carry over
    // into the next draw.
    clipper.end();
}

} // namespace skel
