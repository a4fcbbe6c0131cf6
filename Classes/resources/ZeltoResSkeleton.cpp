// ZeltoRes: the skeleton data cache. Pooled skeleton data (with its atlas and attachment loader)
// is read once, typically while the splash scene shows its loading bar, and shared by every
// animation made from it afterwards.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Classes/resources/ZeltoRes.h"
#include "engine/base/Log.h"
#include "engine/base/WorkQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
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

// ---- skeletons prepared for the next scene ----

// The skeleton read of one prepared entry, shared with its background task.
struct SkeletonRead {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::unique_ptr<skel::SkeletonData> data;
    std::string error;
};

struct SceneSkeleton {
    std::string name; // normalised
    std::unique_ptr<skel::Atlas> atlas;
    std::unique_ptr<skel::AtlasAttachmentLoader> loader;
    std::shared_ptr<SkeletonRead> read;
    // Asked for by the latest preparation, or handed to an animation since: kept at the next
    // scene change.
    bool wanted = true;

    skel::SkeletonData* waitForData() {
        std::unique_lock<std::mutex> lock(read->mutex);
        read->done.wait(lock, [&] { return read->finished; });
        return read->data.get();
    }
};

std::vector<std::unique_ptr<SceneSkeleton>>& sceneSkeletons() {
    // Not destroyed at exit, where the texture loader its atlases release through may be gone
    // already; the shutdown releases it (releaseSceneSkeletons).
    static auto* entries = new std::vector<std::unique_ptr<SceneSkeleton>>();
    return *entries;
}

SceneSkeleton* findSceneSkeleton(const std::string& normalisedName) {
    for (auto& e : sceneSkeletons())
        if (e->name == normalisedName) return e.get();
    return nullptr;
}

void destroySceneSkeleton(SceneSkeleton& e) {
    // The read may still run: it owns its result, the loader and atlas must outlive it.
    e.waitForData();
    e.read->data.reset();
    e.loader.reset();
    e.atlas.reset();
}

void releaseUnwantedSceneSkeletons() {
    auto& entries = sceneSkeletons();
    for (auto it = entries.begin(); it != entries.end();) {
        if ((*it)->wanted) {
            ++it;
            continue;
        }
        destroySceneSkeleton(**it);
        it = entries.erase(it);
    }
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
    if (SceneSkeleton* prepared = findSceneSkeleton(ZeltoRes::normalizeSkeletonName(dataName));
        prepared && scale == 1.0f && ZeltoRes::normalizeSkeletonName(atlas) == prepared->name) {
        if (skel::SkeletonData* data = prepared->waitForData()) {
            prepared->wanted = true; // in use: kept past the next scene change
            return animation->initWithData(data, false);
        }
        // The background read failed: the direct read below says why.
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

void ZeltoRes::prepareSceneSkeletons(const std::vector<std::string>& dataNames) {
    static const bool hooked = [] {
        eng::Director::addSceneChangeHook(releaseUnwantedSceneSkeletons);
        return true;
    }();
    (void)hooked;
    for (auto& e : sceneSkeletons()) e->wanted = false;
    auto* fu = eng::FileUtils::getInstance();
    for (const std::string& dataName : dataNames) {
        const std::string name = normalizeSkeletonName(dataName);
        if (findEntry(name)) continue; // the pool has it for the whole run
        if (SceneSkeleton* e = findSceneSkeleton(name)) {
            e->wanted = true;
            continue;
        }
        auto e = std::make_unique<SceneSkeleton>();
        e->name = name;
        e->read = std::make_shared<SkeletonRead>();
        std::string error;
        // The atlas is small and loads its page pictures through the texture cache (decoded in
        // the background), so it is read here; the skeleton file is the slow part.
        e->atlas = skel::loadAtlasFile(name + ".atlas", &error);
        if (!e->atlas) {
            eng::log("ZELTO_INFO : ZeltoRes::prepareSceneSkeletons : %s: %s", dataName.c_str(), error.c_str());
            e->read->finished = true;
        } else {
            e->loader = std::make_unique<skel::AtlasAttachmentLoader>(e->atlas.get());
            // Resolved here: the search paths belong to the game thread.
            const std::string json = fu->fullPathForFilename(name + ".json");
            skel::AtlasAttachmentLoader* loader = e->loader.get();
            std::shared_ptr<SkeletonRead> read = e->read;
            eng::WorkQueue::submit([read, loader, json] {
                std::string why;
                std::unique_ptr<skel::SkeletonData> data = skel::loadSkeletonJsonFile(json, *loader, 1.0f, &why);
                std::lock_guard<std::mutex> lock(read->mutex);
                read->data = std::move(data);
                read->error = std::move(why);
                read->finished = true;
                read->done.notify_all();
            });
        }
        sceneSkeletons().push_back(std::move(e));
    }
}

std::vector<std::string> ZeltoRes::preparedSceneSkeletons() {
    std::vector<std::string> names;
    for (auto& e : sceneSkeletons()) names.push_back(e->name);
    return names;
}

void ZeltoRes::releaseSceneSkeletons() {
    for (auto& e : sceneSkeletons()) destroySceneSkeleton(*e);
    sceneSkeletons().clear();
}
