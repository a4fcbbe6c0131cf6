#pragma once
// Makes the attachments a skeleton reader finds, so readers need not know where pictures live.
#include <memory>
#include <string>

namespace skel {

class Skin;
class RegionAttachment;
class MeshAttachment;
class BoundingBoxAttachment;
struct AtlasRegion;

class AttachmentLoader {
public:
    virtual ~AttachmentLoader() = default;
    // Null with a reason in `error` makes the reader fail.
    virtual std::unique_ptr<RegionAttachment> newRegionAttachment(Skin& skin, const std::string& name,
                                                                  const std::string& path, std::string& error) = 0;
    virtual std::unique_ptr<MeshAttachment> newMeshAttachment(Skin& skin, const std::string& name,
                                                              const std::string& path, std::string& error) = 0;
    virtual std::unique_ptr<BoundingBoxAttachment> newBoundingBoxAttachment(Skin& skin, const std::string& name,
                                                                            std::string& error) = 0;
    // The picture of one frame of a sequence; null when the loader has none of that name.
    virtual const AtlasRegion* findRegion(const std::string& path) { (void)path; return nullptr; }
};

} // namespace skel
