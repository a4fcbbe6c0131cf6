// Frame cost of the settings scene and of the store scene while its page shows, headless, with
// the page from a loopback server in the desktop web view (WebKitGTK; it needs a display: run
// under scripts/with-xvfb.sh). One iteration is one director frame at 1/60 s (actions, the web
// view's pump and picture hand-over, the draw list; no back end presents it), or, for the web
// view alone, its update and draw. Needs the generated content set (as scene_frame_bench).
#include <benchmark/benchmark.h>

#include "bench/GameBench.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/app/GameApp.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/frames/TKB0700_SceneSettings.h"
#include "Classes/frames/TKB0700_SceneTokoZelto.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/storage/UserDefault.h"
#include "engine/web/WebView.h"
#include "engine/web/gtk/GtkWebViewBackend.h"
#include "host/desktop/DesktopHost.h"
#include "net/LoopbackHttpServer.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A store page with some text and pictures drawn by CSS.
const char* kStorePage =
    "<html><body style='margin:0;font:28px sans-serif;background:#fff3e0'>"
    "<h1 style='background:#ff6600;color:#fff;padding:20px'>Lorvik merchandise</h1>"
    "<div style='display:flex;flex-wrap:wrap'>"
    "<div style='width:300px;height:220px;margin:10px;background:linear-gradient(#ffcc80,#ef6c00)'>T-shirt</div>"
    "<div style='width:300px;height:220px;margin:10px;background:linear-gradient(#90caf9,#1565c0)'>Cap</div>"
    "<div style='width:300px;height:220px;margin:10px;background:linear-gradient(#a5d6a7,#2e7d32)'>Robot kit</div>"
    "<div style='width:300px;height:220px;margin:10px;background:linear-gradient(#ce93d8,#6a1b9a)'>Stickers</div>"
    "</div></body></html>";
// The same with a box sliding for ever: the page repaints all the time (a worst case).
const char* kAnimation =
    "<div style='width:40px;height:40px;background:#e53935;animation:s 1s infinite alternate'></div>"
    "<style>@keyframes s{from{margin-left:0}to{margin-left:600px}}</style>";
bool g_animated = false;


struct Game {
    fs::path tmp;
    std::unique_ptr<testnet::LoopbackHttpServer> server;

    bool start(benchmark::State& state) {
        if (!gamebench::setUpGame(state, tmp, "web-frame-bench"))
            return false;
        zelto::host::setHostBackend(std::make_unique<zelto::desktop::DesktopHost>(zelto::desktop::DesktopHostSettings{}));
        GlobalVar::setLanguage(LANG_EN);
        installGtkWebViewBackend();
        server = std::make_unique<testnet::LoopbackHttpServer>(
            [](const testnet::HttpRequestSeen&, testnet::Connection& c) {
                std::string page = kStorePage;
                if (g_animated) page.insert(page.size() - std::string("</body></html>").size(), kAnimation);
                c.respond(200, page, "Content-Type: text/html\r\n");
            });
        ServiceAddress::setLoopbackOverride("http://127.0.0.1:" + std::to_string(server->port()));
        return true;
    }
    void stop() {
        gamebench::tearDownGame(tmp);
        WebViewBackend::setFactory(nullptr);
        ServiceAddress::clearOverride();
        server.reset();
        zelto::host::setHostBackend(nullptr);
    }
};

void frames(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->stepFrame(kDt);
}

// Opens the store and steps frames in real time until its page shows.
TKB0700_SceneTokoZelto* openStoreWithPage(benchmark::State& state) {
    Director::getInstance()->runWithScene(TKB0700_SceneTokoZelto::scene());
    frames(1);
    auto* store = dynamic_cast<TKB0700_SceneTokoZelto*>(Director::getInstance()->getMainLayer());
    if (!store) {
        state.SkipWithError("the store scene was not built");
        return nullptr;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (store && !(store->pageLoaded && store->webView->hasPicture())) {
        if (std::chrono::steady_clock::now() > end || !store->webView->hasBackend()) {
            state.SkipWithError("the store page did not show (is there a display? run under scripts/with-xvfb.sh)");
            return nullptr;
        }
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frames(60);
    return store;
}

// Frames are paced as the game paces them, so the page's pictures arrive at their real rate.
// Counters: p99_us, max_us, frames_over_2ms (each frame timed on its own).
template <class F> void pacedLoop(benchmark::State& state, F frame) {
    std::vector<double> us;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
    }
    if (us.empty()) return;
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
    state.counters["max_us"] = sorted.back();
    state.counters["frames_over_2ms"] =
        static_cast<double>(std::count_if(us.begin(), us.end(), [](double v) { return v > 2000; }));
}

void BM_SettingsFrame(benchmark::State& state) {
    Game g;
    if (!g.start(state)) return;
    Director::getInstance()->runWithScene(TKB0700_SceneSettings::scene());
    frames(30);
    pacedLoop(state, [] { Director::getInstance()->stepFrame(kDt); });
    state.counters["draw_commands"] = static_cast<double>(Director::getInstance()->getRenderer().commands().size());
    g.stop();
}
BENCHMARK(BM_SettingsFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Argument: 0 a still page, 1 a page that animates without end.
void BM_StoreFrameWithPage(benchmark::State& state) {
    g_animated = state.range(0) != 0;
    Game g;
    if (!g.start(state)) return;
    if (!openStoreWithPage(state)) return g.stop();
    pacedLoop(state, [] { Director::getInstance()->stepFrame(kDt); });
    state.counters["draw_commands"] = static_cast<double>(Director::getInstance()->getRenderer().commands().size());
    g.stop();
}
BENCHMARK(BM_StoreFrameWithPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The web view's own share: its update (pump, picture hand-over) and its draw.
void BM_WebViewUpdateAndDraw(benchmark::State& state) {
    g_animated = state.range(0) != 0;
    Game g;
    if (!g.start(state)) return;
    TKB0700_SceneTokoZelto* store = openStoreWithPage(state);
    if (!store) return g.stop();
    WebView* v = store->webView;
    Renderer r;
    int drawn = 0, pictures = 0;
    uint32_t version = 0;
    pacedLoop(state, [&] {
        v->update(kDt);
        r.clear();
        v->draw(r, Affine());
        if (r.commands().empty() || !r.commands()[0].texture) return;
        ++drawn;
        const uint32_t now = r.commands()[0].texture->getVersion();
        if (now != version) ++pictures;
        version = now;
    });
    state.counters["drawn"] = drawn;
    // New pictures of the page taken over during the run (five a second while it shows).
    state.counters["pictures"] = pictures;
    g.stop();
}
BENCHMARK(BM_WebViewUpdateAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace

BENCHMARK_MAIN();
