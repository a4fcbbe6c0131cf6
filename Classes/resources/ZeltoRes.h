#pragma once
// ZeltoRes: sprites, buttons, labels and particle textures from the resource folders; the
// skeleton data cache; and the first-run extraction of the packaged resource archive.
// The class's implementation is split by concern: ZeltoRes.cpp (loader), ZeltoResSkeleton.cpp
// (skeleton cache), ZeltoResUnzip.cpp (extraction).
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
class MenuButton;
class Label;
class ParticleSystem;
} // namespace eng

namespace skel {
class SkeletonData;
class Atlas;
class AtlasAttachmentLoader;
class SkeletonAnimation;
} // namespace skel

class ZeltoRes {
public:
    // ---- resource loader ----
    static int mode;
    static bool USING_DOUBLE_RESOURCES;
    static std::string prefixLang;

    // Every member back to its launch value: the loader's settings, the extraction's counters
    // and cause, and an empty skeleton cache (its entries are released). Only while no scene
    // uses cached skeletons and no extraction runs (tests, and the game-wide reset).
    static void reset();

    // The folder rule: "gfx/" unless raw, then the resolution folder when double resources are on.
    static std::string resolvePath(const std::string& name, bool rawPath);

    static eng::Sprite* createSprite(const std::string& name, bool rawPath = false);
    static void initSprite(eng::Sprite* sprite, const std::string& name, bool rawPath = false);
    static eng::MenuButton* createButton(const std::string& name, std::function<void(eng::Node*)> callback,
                                         int alignment = 0, bool rawPath = false);
    static eng::MenuButton* createButton(const std::string& name, int alignment = 0, bool rawPath = false);
    static eng::MenuButton* createButton(const std::string& normalName, const std::string& disabledName,
                                         std::function<void(eng::Node*)> callback, int alignment, bool rawPath,
                                         bool pressNormalImage);
    static eng::Vec2 getButtonPosition(eng::Sprite* sprite, int alignment);
    static eng::Label* createLabelTTF(const std::string& text, const std::string& fontFile, float size,
                                      const eng::Size& dimensions, int hAlignment, int vAlignment);
    static void setParticleTexture(eng::ParticleSystem* ps, const std::string& name, bool rawPath = false);

    static eng::Sprite* createSpriteMultilingual(const std::string& name, bool rawPath = false);
    static eng::MenuButton* createButtonMultilingual(const std::string& name,
                                                     std::function<void(eng::Node*)> callback, int alignment = 0,
                                                     bool rawPath = false);
    static eng::MenuButton* createButtonMultilingual(const std::string& name, int alignment = 0,
                                                     bool rawPath = false);
    static eng::MenuButton* createButtonMultilingual(const std::string& normalName, const std::string& disabledName,
                                                     std::function<void(eng::Node*)> callback, int alignment,
                                                     bool rawPath, bool pressNormalImage);

    static void loadTexturePack(const std::string& name);
    static void unloadTexturePack(const std::string& name);

    // ---- skeleton cache ----
    struct preloadedSkeletonData {
        std::string name;
        skel::SkeletonData* skeletonData = nullptr;
        skel::AtlasAttachmentLoader* attachmentLoader = nullptr;
        skel::Atlas* atlas = nullptr;
    };
    static std::vector<preloadedSkeletonData> preloadPool;

    static std::string normalizeSkeletonName(const std::string& name);
    static skel::SkeletonAnimation* createSkeletonByDataName(const std::string& dataName, float scale,
                                                             const std::string& atlasName);
    static bool initSkeletonByDataName(skel::SkeletonAnimation* animation, const std::string& dataName,
                                       const std::string& atlasName, float scale);
    static skel::SkeletonData* preloadSkeletonData(const std::string& dataName, const std::string& atlasName,
                                                   float scale);
    static skel::SkeletonData* preloadSkeletonData(const std::string& dataName, float scale);
    static skel::SkeletonData* getPreloadedSkeletonDataByName(const std::string& name);
    static void unloadSkeletonData(skel::SkeletonData* data);
    static void unloadSkeletonDataByName(const std::string& name);
    static void unloadAllSkeletonData();

    // Skeletons a scene is about to create that the pool does not hold (a workshop step's robot):
    // each atlas is read now, each skeleton file read and parsed on a background thread while the
    // curtain closes. createSkeletonByDataName takes them (waiting for a read still running) at
    // scale 1. What the scene prepared before did not ask for again, and what no scene created
    // since, goes once the scene change is done, so a scene's skeletons live about as long as it.
    static void prepareSceneSkeletons(const std::vector<std::string>& dataNames);
    // Normalised names of the skeletons prepared for scenes and still held.
    static std::vector<std::string> preparedSceneSkeletons();
    // Drops every prepared skeleton (no animation made from one may live any more).
    static void releaseSceneSkeletons();

    // ---- first-run extraction ----
    static std::string respath;
    static std::atomic<int> unzTotal;
    static std::atomic<int> unzProcessed;
    static std::atomic<bool> unzDone;
    // Set when the extraction ended in failure (the splash shows a message and may retry).
    static std::atomic<bool> unzFailed;

    // Why the last extraction failed. A write that failed for want of space (or an I/O error)
    // is the only cause freeing space can help; a data folder the game may not write to at all
    // has its own cause; every other cause is a missing, damaged or mismatched game archive,
    // which reinstalling the game repairs.
    enum class UnzFailure : int {
        None = 0,
        ArchiveMissing, // the packaged archive is not there
        ArchiveDamaged, // the archive cannot be read as a ZIP, is cut short, claims more than the
                        // file holds, names a file twice, or has a file where another entry has
                        // a folder ("x" and "x/y")
        WrongPassword,  // an entry does not open with the archive password
        EntryDamaged,   // an entry's data is broken (inflate error, wrong size or CRC, unreadable)
        WriteFailed,    // a folder or file could not be written (full disk, I/O error)
        UnsafeName,     // an entry name that would land outside the folder, names a file the
                        // extraction uses itself, or is too long for the file system
        NotWritable,    // the data folder is read-only or the game has no permission to write it
    };
    static std::atomic<int> unzFailure;
    static UnzFailure getUnzFailure();
    static const char* unzFailureName(UnzFailure cause);
    static bool isStorageFailure(UnzFailure cause) { return cause == UnzFailure::WriteFailed; }

    // Entries are decoded by this many workers; 0 means one per core, at most 4.
    static int unzWorkers;
    // Outputs are written as unnamed files that get their name once complete; true writes them
    // under a temporary name renamed at the end instead, as on a file system without unnamed
    // files (where the extraction falls back to that by itself).
    static bool unzTempNames;
    static int unzWorkerCount();

    // A completed extraction leaves this file (written last, removed first) in its folder; a
    // folder without it holds no complete set of resources, whatever else is there.
    static constexpr const char* kExtractedMarker = ".extracted~";
    static bool isExtractionComplete();

    static void unzipResources();
    static bool unzipFile(const std::string& archivePath, bool deleteAfter, const std::string& password);
    static std::string getUnzipProgress();
    static bool getUnzIsDone();
    static bool getUnzIsFailed();
    static std::string getResourcesPath();
    static std::string basename(const std::string& path);
};
