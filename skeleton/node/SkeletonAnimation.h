#pragma once
// A skeleton in the node tree: owns (or borrows) skeleton data, poses a skeleton from an
// animation state every frame (physics constraints stepped by the frame times) and draws its
// attachments as textured triangles, cut by clipping attachments where they apply, with the
// slots' two-colour (dark) tint where they have one. Opacity and colour cascade like any node's
// (the node's colour tints the light and the dark colour alike). A node made from null or
// unreadable data is empty: it draws nothing and every call on it is harmless.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "skeleton/core/EventData.h"

namespace skel {

class Atlas;
class AtlasAttachmentLoader;
class AnimationState;
class AnimationStateData;
class Bone;
class Skeleton;
class SkeletonClipping;
class SkeletonData;
class Slot;
class TrackEntry;

class SkeletonAnimation : public eng::Node {
public:
    using EntryListener = std::function<void(TrackEntry*)>;
    using EventListener = std::function<void(TrackEntry*, const Event&)>;

    // An empty node, to be initialised later.
    static SkeletonAnimation* create();
    // Borrows the data unless ownsData; null data gives an empty node.
    static SkeletonAnimation* createWithData(SkeletonData* data, bool ownsData = false);
    // Reads both files through the engine's file utilities; an empty node (and a log line) when
    // either cannot be read.
    static SkeletonAnimation* createWithJsonFile(const std::string& jsonPath, const std::string& atlasPath,
                                                 float scale = 1);
    ~SkeletonAnimation() override;

    bool initWithData(SkeletonData* data, bool ownsData = false);
    bool initWithJsonFile(const std::string& jsonPath, const std::string& atlasPath, float scale = 1);
    bool isEmpty() const { return !skeleton_; }

    Skeleton* getSkeleton() const { return skeleton_.get(); }
    AnimationState* getState() const { return state_.get(); }
    AnimationStateData* getStateData() const { return stateData_.get(); }
    SkeletonData* getSkeletonData() const { return data_; }

    // ---- animation ----
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    TrackEntry* setEmptyAnimation(int track, float mixDuration);
    TrackEntry* addEmptyAnimation(int track, float mixDuration, float delay = 0);
    TrackEntry* getCurrent(int track = 0) const;
    void clearTracks();
    void clearTrack(int track = 0);
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    void setDefaultMix(float duration);
    void setTimeScale(float scale);
    float getTimeScale() const;

    // ---- pose ----
    bool setSkin(const std::string& skinName);
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    void updateWorldTransform();
    Bone* findBone(const std::string& boneName) const;
    Slot* findSlot(const std::string& slotName) const;
    // In this node's space; (0, 0) for an unknown bone.
    eng::Vec2 getBoneWorldPosition(const std::string& boneName) const;
    // The shown attachments' extent in this node's space.
    eng::Rect getSkeletonBounds() const;
    // The same in the parent's space (the node's transform applied).
    eng::Rect getBoundingBox() const override;

    // ---- listeners for every entry (after the entry's own) ----
    void setStartListener(EntryListener fn) { onStart_ = std::move(fn); }
    void setInterruptListener(EntryListener fn) { onInterrupt_ = std::move(fn); }
    void setEndListener(EntryListener fn) { onEnd_ = std::move(fn); }
    void setDisposeListener(EntryListener fn) { onDispose_ = std::move(fn); }
    void setCompleteListener(EntryListener fn) { onComplete_ = std::move(fn); }
    void setEventListener(EventListener fn) { onEvent_ = std::move(fn); }
    // ---- listeners for one entry (a null entry is ignored) ----
    void setTrackStartListener(TrackEntry* entry, EntryListener fn);
    void setTrackInterruptListener(TrackEntry* entry, EntryListener fn);
    void setTrackEndListener(TrackEntry* entry, EntryListener fn);
    void setTrackDisposeListener(TrackEntry* entry, EntryListener fn);
    void setTrackCompleteListener(TrackEntry* entry, EntryListener fn);
    void setTrackEventListener(TrackEntry* entry, EventListener fn);

    // ---- node ----
    // Playing resumes when the node enters the stage again, even after a removal with cleanup.
    void onEnter() override;
    void update(float dt) override;
    void draw(eng::Renderer& renderer, const eng::Affine& transform) override;

protected:
    SkeletonAnimation();

private:
    void reset();
    bool setUp(SkeletonData* data);

    // Destroyed bottom-up: the state before the skeleton, the data before its atlas.
    std::unique_ptr<Atlas> ownedAtlas_;
    std::unique_ptr<AtlasAttachmentLoader> ownedLoader_;
    std::unique_ptr<SkeletonData> ownedData_;
    SkeletonData* data_ = nullptr;
    std::unique_ptr<AnimationStateData> stateData_;
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;

    EntryListener onStart_, onInterrupt_, onEnd_, onDispose_, onComplete_;
    EventListener onEvent_;

    std::unique_ptr<SkeletonClipping> clipper_;
    std::vector<float> world_;
    std::vector<eng::Vertex> vertices_;
    std::vector<uint16_t> indices_;
};

} // namespace skel
