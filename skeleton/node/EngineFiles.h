#pragma once
// Skeleton files through the engine: atlas and skeleton text read with eng::FileUtils (so
// encrypted resources work), page pictures loaded as engine textures from the texture cache.
#include <memory>
#include <string>

#include "skeleton/core/TextureLoader.h"

namespace skel {

class Atlas;
class AttachmentLoader;
class SkeletonData;

// Loads pages through eng::TextureCache; each page holds one reference to its texture.
class EngineTextureLoader : public TextureLoader {
public:
    // Stateless; one instance serves every atlas and outlives them all.
    static EngineTextureLoader& shared();
    void load(AtlasPage& page, const std::string& path) override;
    void unload(void* texture) override;
};

// Page pictures are looked for beside the atlas file. Null (with a reason in *error) when the
// file is missing or malformed.
std::unique_ptr<Atlas> loadAtlasFile(const std::string& atlasPath, std::string* error = nullptr);
std::unique_ptr<SkeletonData> loadSkeletonJsonFile(const std::string& jsonPath, AttachmentLoader& loader, float scale,
                                                   std::string* error = nullptr);

// Sends the runtime's diagnostic lines to the engine's log (done by every node factory).
void routeRuntimeLogToEngine();

} // namespace skel
