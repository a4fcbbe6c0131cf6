/*
 * An attachment loader backed by one atlas, which it consults on each lookup and does not copy.
 * Failures of the two pictured kinds are reported through the error string, while findRegion
 * signals a miss by null alone.
 */
#pragma once
// Gives each region and mesh attachment the atlas region named by its path.
#include "skeleton/core/AttachmentLoader.h"

namespace skel {

class Atlas;

class AtlasAttachmentLoader : public AttachmentLoader {
public:
    explicit AtlasAttachmentLoader(Atlas* atlas) : atlas_(atlas) {} // borrows the atlas
    Atlas* getAtlas() const { return atlas_; }

    std::unique_ptr<RegionAttachment> newRegionAttachment(Skin& skin, const std::string& name, const std::string& path,
                                                          std::string& error) override;
    std::unique_ptr<MeshAttachment> newMeshAttachment(Skin& skin, const std::string& name, const std::string& path,
                                                      std::string& error) override;
    std::unique_ptr<BoundingBoxAttachment> newBoundingBoxAttachment(Skin& skin, const std::string& name,
                                                                    std::string& error) override;
    const AtlasRegion* findRegion(const std::string& path) override;

private:
    // Not deleted here, and may be null, in which case lookups find nothing.
    Atlas* atlas_;
};

} // namespace skel
