#pragma once
// The game as a headless frame benchmark sets it up: the generated content set (beside the bench
// folder, or ZELTO_CONTENT_DIR), a private writable folder and store, the recording audio back
// end, a 1280 x 720 view with the game's design resolution and the scene-flow table.
#include <benchmark/benchmark.h>
#include <climits>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Classes/app/GameApp.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/storage/UserDefault.h"

namespace gamebench {

inline std::filesystem::path contentDir() {
    if (const char* c = std::getenv("ZELTO_CONTENT_DIR"))
        return c;
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    return std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path().parent_path() / "content" /
           "gen";
}

// False (the benchmark skipped with the reason) without a content set; `tmp` is the run's folder.
inline bool setUpGame(benchmark::State& state, std::filesystem::path& tmp, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path content = contentDir();
    if (!fs::exists(content / "gfx")) {
        state.SkipWithError("no generated content set (build the content target or set ZELTO_CONTENT_DIR)");
        return false;
    }
    tmp = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    eng::setLogToStderr(std::getenv("BENCH_LOG") != nullptr);
    eng::FileUtils::getInstance()->setWritablePath(tmp.string());
    eng::FileUtils::getInstance()->setSearchPaths({content.string()});
    eng::UserDefault::setStorePath((tmp / "store.sqlite").string());
    eng::UserDefault::destroyInstance();
    ZeltoUserData::init();
    FeedbackSystem::init();
    ZeltoRes::respath = content.string() + "/";
    eng::AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
    eng::Director::reset();
    eng::Director::getInstance()->setView(std::make_unique<eng::View>("bench", eng::Size(1280, 720)));
    GameApp::setupDesignResolution();
    // Scenes are built from their rows of the flow table (and leave by it).
    GameApp::installRoutes();
    ZeltoGUI::shouldShowTransition = false;
    return true;
}

inline void tearDownGame(const std::filesystem::path& tmp) {
    eng::Director::reset();
    eng::AutoreleasePool::instance().drain();
    eng::AudioEngine::end();
    eng::UserDefault::destroyInstance();
    std::filesystem::remove_all(tmp);
    eng::setLogToStderr(true);
}

} // namespace gamebench
