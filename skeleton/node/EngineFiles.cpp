/*
 * Connects the skeleton runtime to the engine: reads atlas and skeleton text, loads page textures
 * and forwards log lines. The atlas comes first, since the attachment loader used for the skeleton
 * is built on it.
 */
#include "skeleton/node/EngineFiles.h"

#include <mutex>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"

namespace skel {

EngineTextureLoader& EngineTextureLoader::shared() {
    static EngineTextureLoader loader;
    return loader;
}

// On failure the page is left as it was, with no texture attached.
void EngineTextureLoader::load(AtlasPage& page, const std::string& path) {
    eng::Texture2D* tex = eng::TextureCache::instance().addImage(path);
    if (!tex) return;
    // Balanced by the release in unload.
    tex->retain();
    tex->setLinearFilter(page.magFilter != AtlasFilter::Nearest);
    if (page.pma) tex->setPremultipliedAlpha(true);
    page.rendererObject = tex;
    // Pages that come without a usable size take the texture's size in pixels.
    if (page.width <= 0 || page.height <= 0) {
        page.width = tex->getPixelsWide();
        page.height = tex->getPixelsHigh();
    }
}

void EngineTextureLoader::unload(void* texture) { static_cast<eng::Texture2D*>(texture)->release(); }

std::unique_ptr<Atlas> loadAtlasFile(const std::string& atlasPath, std::string* error) {
    std::string text = eng::FileUtils::getInstance()->getStringFromFile(atlasPath);
    // An empty file is reported the same way as a missing one.
    if (text.empty()) {
        if (error) *error = "cannot read atlas " + atlasPath;
        return nullptr;
    }
    size_t slash = atlasPath.find_last_of('/');
    // A path of ui/hero.atlas gives ui as the folder for page pictures.
    std::string dir = slash == std::string::npos ? "" : atlasPath.substr(0, slash);
    std::string why;
    auto atlas = Atlas::parse(text, dir, &EngineTextureLoader::shared(), &why);
    if (!atlas && error) *error = atlasPath + ": " + why;
    return atlas;
}

std::unique_ptr<SkeletonData> loadSkeletonJsonFile(const std::string& jsonPath, AttachmentLoader& loader, float scale,
                                                   std::string* error) {
    std::string text = eng::FileUtils::getInstance()->getStringFromFile(jsonPath);
    if (text.empty()) {
        if (error) *error = "cannot read skeleton " + jsonPath;
        return nullptr;
    }
    SkeletonJson reader(&loader);
    // The scale has to be set before the data is read.
    reader.setScale(scale);
    auto data = reader.readSkeletonData(text);
    if (!data && error) *error = jsonPath + ": " + reader.getError();
    return data;
}

// Runs from every SkeletonAnimation constructor, so call_once installs the function a single time.
void routeRuntimeLogToEngine() {
    static std::once_flag once;
    std::call_once(once, [] { setLogFunction([](const std::string& line) { eng::logLine(line); }); });
}

} // namespace skel
