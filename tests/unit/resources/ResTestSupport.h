/*
 * Gives each resource test its own disk folder and engine state, and repeatable data to feed it.
 * The fixture builds a folder tree named after the process and the test, then recreates the engine
 * singletons to point into it, so a derived fixture must call its SetUp before touching the
 * engine. The free functions work without the fixture and share no state. Generated data depends
 * only on size and seed, so a failing case repeats with the same bytes.
 */
#pragma once
// Helpers shared by the resource tests: a scratch folder per test, file I/O, hex, running
// command-line tools, and a clean engine file-utils / user-defaults state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Classes/resources/ZeltoRes.h"
#include "engine/platform/FileUtils.h"
#include "engine/storage/UserDefault.h"

namespace restest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty result, the same as an empty file; check existence
// separately where that matters.
inline Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& p, const Bytes& data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline void writeText(const fs::path& p, const std::string& s) { writeFile(p, Bytes(s.begin(), s.end())); }

inline Bytes randomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    // Keeps the low 8 bits of each 32-bit output.
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

// Text-like bytes that compress well (but not absurdly).
inline Bytes textBytes(size_t n, uint32_t seed) {
    static const char* words[] = {"robot ", "gear ", "{\"bone\": ", "battery ", "solder ", "chip ", "0.25, ", "\n"};
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[gen() % 8];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
    // The loop stops at or past n, so the last word may be cut: for n = 8, two "robot " make 12
    // bytes and 4 are dropped.
    b.resize(n);
    return b;
}

inline std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // High half first, so 0x5A becomes "5a".
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}
inline std::string hex(const Bytes& b) { return hex(b.data(), b.size()); }

// Runs a shell command; returns its exit status.
inline int run(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code. A shell ended by a signal, or one that
    // could not be started, gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline bool haveTool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

// Every regular file under `dir`, relative, sorted.
inline std::vector<std::string> listFiles(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(dir)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() || e.is_symlink()) out.push_back(e.path().lexically_relative(dir).generic_string());
    // Directory iteration has no fixed order; sorting makes the lists comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// Scratch folder, fresh file utilities with their writable folder inside it, and a fresh
// user-defaults store there.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        root = fs::temp_directory_path() / ("zelto_res_" + std::to_string(::getpid())) / name;
        // A process id can come round again, so an earlier run may have left this folder behind.
        fs::remove_all(root);
        fs::create_directories(root);
        writable = root / "writable";
        assets = root / "assets";
        fs::create_directories(writable);
        fs::create_directories(assets);
        // The old instance goes first, so the paths below are set on a new one with no search
        // paths or cached state from another test.
        eng::FileUtils::destroyInstance();
        eng::FileUtils* fu = eng::FileUtils::getInstance();
        fu->setWritablePath(writable.string());
        fu->setSearchPaths({assets.string()});
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath((root / "store.sqlite").string());
        ZeltoRes::respath.clear();
    }
    void TearDown() override {
        // The singletons go before the folder that holds their files. The error_code overload
        // below keeps a failed removal from throwing out of the teardown.
        eng::UserDefault::destroyInstance();
        eng::FileUtils::destroyInstance();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Waits for the extraction worker to finish one way or the other.
    static bool waitForExtraction(std::chrono::seconds limit = std::chrono::seconds(60)) {
        // True means only that the worker ended, failure included; callers still have to check
        // getUnzIsDone(). False means the limit passed first.
        auto until = std::chrono::steady_clock::now() + limit;
        while (!ZeltoRes::getUnzIsDone() && !ZeltoRes::getUnzIsFailed()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    fs::path root, writable, assets;
};

} // namespace restest
