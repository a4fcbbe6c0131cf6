#pragma once
// A position and direction in a bone's space (where a shot leaves a gun, say); never drawn.
#include "skeleton/core/Attachment.h"
#include "skeleton/core/Color.h"

namespace skel {

class Bone;

class PointAttachment : public Attachment {
public:
    explicit PointAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Point) {}

    void computeWorldPosition(const Bone& bone, float& outX, float& outY) const;
    // Degrees in skeleton world space.
    float computeWorldRotation(const Bone& bone) const;

    float x = 0, y = 0, rotation = 0;
    Color color;
};

} // namespace skel
