// ZeltoRes: the skeleton data cache. Pooled skeleton data (with its atlas and attachment loader)
// is read once, typically while the splash scene shows its loading bar, and shared by every
// animation made from it afterwards.
#include <memory>

#include "Classes/resources/ZeltoRes.h"
#include "engine/base/Log.h"
#include "skeleton/core/Atlas.h"
#include "skeleton/core/AtlasAttachmentLoader.h"
#include "skeleton/core/BoneData.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/node/EngineFiles.h"
#include "skeleton/node/SkeletonAnimation.h"

std::vector<ZeltoRes::preloadedSkeletonData> ZeltoRes::preloadPool;

namespace {

const char* kSameAsJson = "samadenganjson";

bool endsWith(const std::string& s, const char* suffix, size_t n) {
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string withFolder(const std::string& name) {
    return name.compare(0, 6, "spine/") == 0 ? name : "spine/" + name;
}

// The first pool entry with this (normalised) name, or null.
ZeltoRes::preloadedSkeletonData* findEntry(const std::string& normalisedName) {
    for (auto& e : ZeltoRes::preloadPool)
        if (e.name == normalisedName) return &e;
    return nullptr;
}

void destroyEntry(ZeltoRes::preloadedSkeletonData& e) {
    // The data refers to the atlas's regions: it goes first, the atlas last.
    delete e.skeletonData;
    delete e.attachmentLoader;
    delete e.atlas;
    e.skeletonData = nullptr;
    e.attachmentLoader = nullptr;
    e.atlas = nullptr;
}

// Shared by create and init: pooled data when there is an entry, else both files read now.
bool setUpAnimation(skel::SkeletonAnimation* animation, const std::string& dataName, float scale,
                    const std::string& atlasName) {
    std::string atlas = atlasName == kSameAsJson ? dataName : atlasName;
    if (ZeltoRes::preloadedSkeletonData* entry = findEntry(ZeltoRes::normalizeSkeletonName(dataName))) {
        skel::SkeletonData* data = entry->skeletonData;
        if (!data) {
            // The preload failed to read the files: an empty animation instead of a crash.
            eng::log("ZELTO_INFO : ZeltoRes::createSkeletonByDataName : %s has no skeleton data", dataName.c_str());
            animation->initWithData(nullptr);
            return false;
        }
        // Written into the shared data: every animation made from it afterwards has this scale.
        if (skel::BoneData* root = data->findBone("root")) {
            root->setScaleX(scale);
            root->setScaleY(scale);
        }
        return animation->initWithData(data, false);
    }
    bool ok = animation->initWithJsonFile(ZeltoRes::normalizeSkeletonName(dataName) + ".json",
                                          ZeltoRes::normalizeSkeletonName(atlas) + ".atlas", scale);
    eng::log("ZELTO_INFO : ZeltoRes::createSkeletonByDataName : %s created without preload", dataName.c_str());
    return ok;
}

} // namespace

std::string ZeltoRes::normalizeSkeletonName(const std::string& name) {
    std::string n = withFolder(name);
    if (n.size() > 5 && endsWith(n, ".json", 5)) n.resize(n.size() - 5);
    else if (n.size() > 6 && endsWith(n, ".atlas", 6)) n.resize(n.size() - 6);
    return n;
}

skel::SkeletonAnimation* ZeltoRes::createSkeletonByDataName(const std::string& dataName, float scale,
                                                            const std::string& atlasName) {
    skel::SkeletonAnimation* animation = skel::SkeletonAnimation::create();
    setUpAnimation(animation, dataName, scale, atlasName);
    return animation;
}

bool ZeltoRes::initSkeletonByDataName(skel::SkeletonAnimation* animation, const std::string& dataName,
                                      const std::string& atlasName, float scale) {
    if (!animation) return false;
    return setUpAnimation(animation, dataName, scale, atlasName);
}

skel::SkeletonData* ZeltoRes::preloadSkeletonData(const std::string& dataName, const std::string& atlasName,
                                                  float scale) {
    std::string name = normalizeSkeletonName(dataName);
    std::string error;
    std::unique_ptr<skel::Atlas> atlas = skel::loadAtlasFile(normalizeSkeletonName(atlasName) + ".atlas", &error);
    std::unique_ptr<skel::AtlasAttachmentLoader> loader;
    std::unique_ptr<skel::SkeletonData> data;
    if (atlas) {
        loader = std::make_unique<skel::AtlasAttachmentLoader>(atlas.get());
        data = skel::loadSkeletonJsonFile(name + ".json", *loader, scale, &error);
    }
    if (!data) eng::log("ZELTO_INFO : ZeltoRes::preloadSkeletonData : %s: %s", dataName.c_str(), error.c_str());
    // The entry is kept even without data, so later lookups of the name find it.
    preloadPool.push_back({name, data.release(), loader.release(), atlas.release()});
    return preloadPool.back().skeletonData;
}

skel::SkeletonData* ZeltoRes::preloadSkeletonData(const std::string& dataName, float scale) {
    return preloadSkeletonData(dataName, dataName, scale);
}

skel::SkeletonData* ZeltoRes::getPreloadedSkeletonDataByName(const std::string& name) {
    preloadedSkeletonData* e = findEntry(normalizeSkeletonName(name));
    return e ? e->skeletonData : nullptr;
}

void ZeltoRes::unloadSkeletonData(skel::SkeletonData* data) {
    for (auto it = preloadPool.begin(); it != preloadPool.end(); ++it) {
        if (it->skeletonData != data) continue;
        destroyEntry(*it);
        preloadPool.erase(it);
        return;
    }
}

void ZeltoRes::unloadSkeletonDataByName(const std::string& name) {
    std::string wanted = withFolder(name); // the extension is kept
    for (auto it = preloadPool.begin(); it != preloadPool.end(); ++it) {
        if (it->name != wanted) continue;
        destroyEntry(*it);
        preloadPool.erase(it);
        return;
    }
}

void ZeltoRes::unloadAllSkeletonData() {
    for (auto& e : preloadPool) destroyEntry(e);
    preloadPool.clear();
}
