/*
 * Gives a host test its own folder, an installed DesktopHost and plain-text views of what was
 * recorded. A test makes a ScratchDir, hands it to installHost, runs the code under test, then
 * compares takeCalls and readFile results with expected strings. The ScratchDir has to outlive
 * every read of those files, because its destructor deletes the folder.
 */
#pragma once
// A scratch folder per test, the desktop host installed over it, and helpers to read what the
// bridge recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/backend/HostCallLog.h"
#include "engine/platform/FileUtils.h"
#include "host/desktop/DesktopHost.h"

namespace hosttest {

class ScratchDir {
public:
    // Must run inside a test: gtest's current_test_info() is null outside one.
    ScratchDir() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterized tests have slashes in their names, which would nest folders and leave the
        // outer ones behind on removal; "Modes/Host" and "Opens/0" give "Modes_Host_Opens_0".
        for (auto& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / ("zelto_host_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string dir() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

// Installs a DesktopHost with the given settings writing analytics into `dir`.
inline zelto::desktop::DesktopHost* installHost(const ScratchDir& dir,
                                                zelto::desktop::DesktopHostSettings s = {}) {
    auto host = std::make_unique<zelto::desktop::DesktopHost>(s, dir.file("analytics.jsonl"));
    // Taken before the move empties `host`; the caller gets a pointer it doesn't own.
    auto* raw = host.get();
    zelto::host::setHostBackend(std::move(host));
    zelto::host::HostCallLog::clear();
    return raw;
}

// "Class.method(arg,arg)=result" for each recorded call, class paths shortened to their last part.
inline std::vector<std::string> takeCalls() {
    std::vector<std::string> out;
    for (auto& r : zelto::host::HostCallLog::take()) {
        // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is kept.
        std::string cls = r.classPath.substr(r.classPath.rfind('/') + 1);
        std::string s = cls + "." + r.method + "(";
        for (size_t i = 0; i < r.args.size(); ++i) {
            if (i) s += ",";
            // The "int:" prefix tells the number 3 from the string "3", as in
            // "Foo.bar(int:3,3)=ok".
            if (const int* v = std::get_if<int>(&r.args[i])) s += "int:" + std::to_string(*v);
            else s += std::get<std::string>(r.args[i]);
        }
        out.push_back(s + ")=" + r.result);
    }
    return out;
}

inline std::string readFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // Lets a test tell an absent file from an empty one, which gives "".
    if (!f) return "<missing>";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

} // namespace hosttest
