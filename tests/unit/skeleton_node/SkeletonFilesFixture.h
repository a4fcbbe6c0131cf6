/*
 * Gives each skeleton test its own temporary folder to load from and a record of what the engine
 * logged. SetUp makes the folder and connects the engine to it, the test writes files and creates
 * nodes, and TearDown takes things down from the nodes to the folder. The engine's singletons
 * outlive a test, so a derived fixture has to call this SetUp first and this TearDown last.
 */
#pragma once
// A resource folder with a small robot skeleton ("spine/<name>.json", ".atlas" and its picture)
// on the engine's search path, the engine log captured, and the director reset afterwards.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace skelnode {

// root; arm at x 10 (length 20) with the hand at its tip. "Idle" turns the arm 0 -> 90 degrees
// over 1 s; "Klik1" lasts 0.5 s.
inline const char* kRobotJson = R"({
  "skeleton": {"spine": "3.8.99", "width": 36, "height": 10},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "length": 20},
            {"name": "hand", "parent": "arm", "x": 20}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"},
            {"name": "glove", "bone": "hand", "color": "ffffff80", "attachment": "box"}],
  "skins": {"default": {"body": {"box": {"width": 10, "height": 10}},
                        "glove": {"box": {"width": 2, "height": 2}}},
            "NoSkin": {}},
  "animations": {
    "Idle": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "Klik1": {"bones": {"hand": {"scale": [{"time": 0}, {"time": 0.5, "x": 2, "y": 2}]}}},
    "Idle2": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 10}]}}}
  }
})";

// Places box in the upper-left 16 x 16 of a 32 x 32 page, so its UVs run from 0 to 0.5.
inline std::string robotAtlas(const std::string& picture) {
    return "\n" + picture + "\nsize: 32,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
           "box\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n";
}

class SkeletonFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. A parameterised test has a slash in
        // its name, which adds a folder level that create_directories makes as well.
        dir_ = std::filesystem::temp_directory_path() /
               ("zelto_skel_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "spine");
        eng::FileUtils::getInstance()->setSearchPaths({dir_.string()});
        // The hook captures this, so it must be removed before the fixture is destroyed.
        logHook_ = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
    }
    void TearDown() override {
        // Nodes go before the textures they draw with, and the hook stays until both are gone.
        eng::Director::reset();
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::instance().removeAllTextures();
        eng::removeLogHook(logHook_);
        eng::FileUtils::destroyInstance();
        std::filesystem::remove_all(dir_);
    }

    // Writes spine/<name>.json, spine/<name>.atlas and spine/<name>.png (32 x 32, opaque white).
    void writeRobot(const std::string& name, const std::string& json = kRobotJson) {
        writeFile("spine/" + name + ".json", json);
        writeFile("spine/" + name + ".atlas", robotAtlas(name + ".png"));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(s);
        // All bits set is opaque white in any channel order, so the picture does not change vertex
        // colours.
        SDL_FillRect(s, nullptr, 0xffffffff);
        ASSERT_EQ(IMG_SavePNG(s, (dir_ / ("spine/" + name + ".png")).c_str()), 0);
        SDL_FreeSurface(s);
    }
    void writeFile(const std::string& rel, const std::string& contents) {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the caller goes on.
        std::ofstream(dir_ / rel, std::ios::binary) << contents;
    }
    bool logged(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int countLogged(const std::string& part) const {
        int n = 0;
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    std::string path(const std::string& rel) const { return (dir_ / rel).string(); }

    std::vector<std::string> logLines;

private:
    std::filesystem::path dir_;
    int logHook_ = 0;
};

} // namespace skelnode
