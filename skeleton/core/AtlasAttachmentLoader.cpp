/*
 * Builds attachments for a skeleton reader and ties the pictured ones to regions of a borrowed
 * atlas. Region and mesh attachments take the same path: look the region up by path, fail with a
 * message if there is none, otherwise store the path and the region pointer. The regions stay
 * owned by the atlas, so it has to outlive the attachments made here.
 */
#include "skeleton/core/AtlasAttachmentLoader.h"

#include "skeleton/core/Atlas.h"
#include "skeleton/core/BoundingBoxAttachment.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/RegionAttachment.h"

namespace skel {

std::unique_ptr<RegionAttachment> AtlasAttachmentLoader::newRegionAttachment(Skin&, const std::string& name,
                                                                             const std::string& path,
                                                                             std::string& error) {
    // The lookup uses the path, not the attachment's name, so several attachments can share one
    // picture. A null atlas ends in the same error as an unknown path.
    const AtlasRegion* region = atlas_ ? atlas_->findRegion(path) : nullptr;
    if (!region) {
        error = "region not found in atlas: " + path + " (region attachment: " + name + ")";
        return nullptr;
    }
    auto att = std::make_unique<RegionAttachment>(name);
    att->path = path;
    att->region = region;
    return att;
}

std::unique_ptr<MeshAttachment> AtlasAttachmentLoader::newMeshAttachment(Skin&, const std::string& name,
                                                                         const std::string& path,
                                                                         std::string& error) {
    const AtlasRegion* region = atlas_ ? atlas_->findRegion(path) : nullptr;
    if (!region) {
        error = "region not found in atlas: " + path + " (mesh attachment: " + name + ")";
        return nullptr;
    }
    auto att = std::make_unique<MeshAttachment>(name);
    att->path = path;
    att->region = region;
    return att;
}

std::unique_ptr<BoundingBoxAttachment> AtlasAttachmentLoader::newBoundingBoxAttachment(Skin&, const std::string& name,
                                                                                       std::string&) {
    // A bounding box has no picture, so the atlas is not consulted and the error string stays
    // untouched.
    return std::make_unique<BoundingBoxAttachment>(name);
}

const AtlasRegion* AtlasAttachmentLoader::findRegion(const std::string& path) {
    return atlas_ ? atlas_->findRegion(path) : nullptr;
}

} // namespace skel
