#pragma once
// Makes the attachments a skeleton reader finds, so readers need not know where pictures live.
#include <memory>
#include <string>

namespace skel {

class Skin;
class RegionAttachment;
class MeshAttachment;
class BoundingBoxAttachment;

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
};

} // namespace skel
