#pragma once
// Shared pieces of the network tests: a server with the routes the tests use, a frame loop
// that pumps until a condition holds, and a scratch folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FrameHooks.h"
#include "net/LoopbackHttpServer.h"

namespace testnet {

// Deterministic body of the given size (so cut or mixed-up bodies are noticed).
inline std::string patternBody(size_t size, char seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (static_cast<size_t>(seed) + i * 7) % 26);
    return s;
}

// Routes: /ok, /missing (404), /redirect (302 to /ok), /redirect-file (302 to a file: URL),
// /cut (announces 1000 bytes, sends 100, closes), /stall (never answers), /echo (method,
// X-Test header and body), /big (256 KiB), /file/<n> (a body unique to n), /endless (a body
// without a length that never ends while the client reads), /announce-huge (announces 10 GB,
// then stalls), /redirect-https (302 to an https address).
inline void standardRoutes(const HttpRequestSeen& req, Connection& c) {
    const std::string& p = req.path;
    if (p == "/ok") return c.respond(200, "hello world");
    if (p == "/missing") return c.respond(404, "not here");
    if (p == "/redirect") return c.respond(302, "", "Location: /ok\r\n");
    if (p == "/redirect-file") return c.respond(302, "", "Location: file:///etc/passwd\r\n");
    if (p == "/cut") {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + patternBody(100, 'c'));
        return;
    }
    if (p == "/stall") {
        c.waitStopping(30000);
        return;
    }
    if (p.rfind("/echo", 0) == 0) {
        auto it = req.headers.find("x-test");
        return c.respond(200, req.method + "|" + (it == req.headers.end() ? "" : it->second) + "|" + req.body);
    }
    if (p == "/endless") {
        // Stops once the client has gone (send fails) or the server stops.
        if (!c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        const std::string chunk = patternBody(16 * 1024, 'e');
        while (!c.stopping() && c.send(chunk)) {
        }
        return;
    }
    if (p == "/announce-huge") {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\nConnection: close\r\n\r\n" + patternBody(100, 'h'));
        c.waitStopping(30000);
        return;
    }
    if (p == "/redirect-https") return c.respond(302, "", "Location: https://127.0.0.1:1/ok\r\n");
    if (p == "/big") return c.respond(200, patternBody(256 * 1024, 'b'));
    if (p.rfind("/file/", 0) == 0) return c.respond(200, "body of " + p.substr(6) + patternBody(3000, p.back()));
    c.respond(500, "unknown route");
}

// Runs the engine's frame hooks (as the director does every frame) until `done` holds or the
// deadline passes. Returns whether `done` held.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        eng::runFrameHooks(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void pumpFor(std::chrono::milliseconds d) {
    auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
        eng::runFrameHooks(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A fresh folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info ? info->test_suite_name() : "t") + "_" + (info ? info->name() : "t");
        for (auto& ch : name)
            if (ch == '/') ch = '_';
        path_ = std::filesystem::temp_directory_path() / ("zelto_net_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

inline std::string readFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string s;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

} // namespace testnet
