/*
 * Gives a test its own temporary folder of short tones and installs a file reader and a log hook
 * that the test can question afterwards. SetUp writes the files first and then points the reader's
 * search path at them. TearDown ends the engine before it takes away the back end, the log hook,
 * the reader and the files. A derived fixture runs this SetUp first and then chooses its back end.
 */
#pragma once
// Fixture pieces shared by the audio engine tests: a folder of generated Ogg files on the
// search path, a log capture, and a file reader that counts reads and can serve files that
// exist only in memory (as the encrypted-file reader does).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "unit/audio/OggTestFiles.h"

namespace testaudio {

class CountingFileUtils : public eng::FileUtils {
public:
    eng::Data getDataFromFile(const std::string& filename) override {
        // Counted before the lookup, so reads served from memory and reads that fail count too.
        // The key is the name exactly as it arrives here, which is why tests look up counts with
        // the full path().
        ++reads[filename];
        auto it = memoryFiles.find(filename);
        if (it != memoryFiles.end()) return it->second;
        return FileUtils::getDataFromFile(filename);
    }
    std::map<std::string, int> reads;
    std::map<std::string, eng::Data> memoryFiles;
};

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zelto_audio_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        for (auto [name, seconds] : std::vector<std::pair<std::string, double>>{
                 {"quarter.ogg", 0.25}, {"half.ogg", 0.5}, {"one.ogg", 1.0}})
            ASSERT_TRUE(writeTone((dir_ / name).string(), seconds));
        // A file that exists but cannot be decoded, so a broken file can be told apart from a
        // missing one.
        FILE* f = std::fopen((dir_ / "garbage.ogg").c_str(), "wb");
        std::fputs("this is not an ogg file at all", f);
        std::fclose(f);
        files = new CountingFileUtils();
        eng::FileUtils::setDelegate(files);
        files->setSearchPaths({dir_.string()});
        logHook_ = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
    }
    void TearDown() override {
        eng::AudioEngine::end();
        eng::AudioEngine::setBackend(nullptr);
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        eng::removeLogHook(logHook_);
        eng::FileUtils::destroyInstance();
        std::filesystem::remove_all(dir_);
    }
    bool logged(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    CountingFileUtils* files = nullptr;
    std::vector<std::string> logLines;

private:
    std::filesystem::path dir_;
    int logHook_ = 0;
};

} // namespace testaudio
