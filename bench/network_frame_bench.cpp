// Cost of the network code inside one frame: how long the frame hooks take while 25 downloads
// run. The trickle case is the realistic one (a slow server sending a few bytes at a time);
// the bulk case feeds 256 KiB bodies as fast as loopback allows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/base/FrameHooks.h"
#include "engine/network/Downloader.h"
#include "net/LoopbackHttpServer.h"

namespace {

constexpr int kDownloads = 25;

void routes(const testnet::HttpRequestSeen& req, testnet::Connection& c) {
    if (req.path.rfind("/trickle", 0) == 0) {
        // 4 KiB in 64-byte pieces, one piece every 10 ms: about 0.64 s per download.
        const size_t total = 4096, piece = 64;
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\nConnection: close\r\n\r\n"))
            return;
        for (size_t sent = 0; sent < total; sent += piece) {
            if (!c.send(std::string(piece, 'x')) || c.waitStopping(10)) return;
        }
        return;
    }
    c.respond(200, std::string(256 * 1024, 'y'));
}

void runFrames(benchmark::State& state, const char* route) {
    testnet::LoopbackHttpServer server(routes);
    auto dir = std::filesystem::temp_directory_path() / ("zelto_bench_net_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    eng::network::Downloader downloader;
    long completed = 0, failed = 0, started = 0;
    downloader.onFileTaskSuccess = [&](const eng::network::DownloadTask&) { ++completed; };
    downloader.onTaskError = [&](const eng::network::DownloadTask&, int, int, const std::string&) { ++failed; };
    auto topUp = [&] {
        while (downloader.runningTasks() < kDownloads) {
            std::string name = "d" + std::to_string(started++ % 1000);
            downloader.createDownloadFileTask(server.url(route), (dir / name).string(), name);
        }
    };

    std::vector<double> times;
    times.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        topUp();
        auto t0 = std::chrono::steady_clock::now();
        eng::runFrameHooks(1.0f / 60);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        times.push_back(s);
        // The rest of a frame: the game's own work would run here.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        double sum = 0;
        for (double t : times) sum += t;
        state.counters["max_update_us"] = times.back() * 1e6;
        state.counters["p99_update_us"] = times[times.size() * 99 / 100] * 1e6;
        state.counters["mean_update_us"] = sum / static_cast<double>(times.size()) * 1e6;
        state.counters["frames_over_1ms"] =
            static_cast<double>(times.end() - std::upper_bound(times.begin(), times.end(), 0.001));
    }
    state.counters["completed"] = static_cast<double>(completed);
    state.counters["failed"] = static_cast<double>(failed);
    std::filesystem::remove_all(dir);
}

void BM_FrameUpdate_25TrickleDownloads(benchmark::State& state) { runFrames(state, "/trickle"); }
void BM_FrameUpdate_25BulkDownloads(benchmark::State& state) { runFrames(state, "/bulk"); }

BENCHMARK(BM_FrameUpdate_25TrickleDownloads)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameUpdate_25BulkDownloads)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
