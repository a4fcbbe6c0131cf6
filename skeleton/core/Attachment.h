#pragma once
// Something a slot can show: a textured quad, a mesh, a hit polygon, a path for path
// constraints, a point, or a polygon that clips the slots drawn after it.
#include <string>

namespace skel {

enum class AttachmentType { Region, Mesh, BoundingBox, Path, Point, Clipping };

class Attachment {
public:
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    const std::string& getName() const { return name_; }
    AttachmentType getType() const { return type_; }

protected:
    Attachment(std::string name, AttachmentType type) : name_(std::move(name)), type_(type) {}

private:
    std::string name_;
    AttachmentType type_;
};

} // namespace skel
