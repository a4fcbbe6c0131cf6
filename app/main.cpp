// The desktop program: runs the game in a window (mouse is touch, Escape is the back key),
// headless with a screenshot, or under the automation interface.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Classes/host/backend/HostCallLog.h"
#include "Classes/app/GameApp.h"
#include "Classes/shell/SceneFlow.h"
#include "Classes/shell/ServiceAddress.h"
#include "app/Automation.h"
#include "app/Options.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PackageAssetSource.h"
#include "engine/platform/View.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Director.h"
#ifdef ZELTO_HAVE_WEBKIT
#include "engine/web/gtk/GtkWebViewBackend.h"
#endif
#include "host/desktop/DesktopHost.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Exit statuses besides 0: a screenshot that could not be written, a bad command line or
// environment, and a run that did not end on the scene --expect-scene named.
constexpr int kScreenshotFailed = 1, kBadStart = 2, kWrongScene = 3;

// A variable that is set but empty counts as missing, so the next choice is tried. With
// HOME=/home/a and no XDG_DATA_HOME the result is /home/a/.local/share/lorvik-botanza.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/lorvik-botanza";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/lorvik-botanza";
    return "/tmp/lorvik-botanza";
}

// A dummy or offscreen SDL driver wins over a set DISPLAY. The test reads environment variables
// and opens no connection, so a yes can still end without a window; main then falls back to
// headless.
bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Everything the automation interface reports as events since its previous state query.
struct EventBuffers {
    std::mutex mutex;
    std::deque<std::string> log;
    std::deque<std::pair<std::string, std::string>> http;
    int logHook = -1;
};

// The window or the off-screen target the frames are drawn to, and SDL's input.
struct Screen {
    bool windowed = false;
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<SdlRenderBackend> offscreen; // headless: drawn only for a screenshot
};

// ---- stage 1: the command line and the environment ----

// The options, or the exit status when the program ends here (--help: 0, a bad option: 2).
std::optional<int> readCommandLine(int argc, char** argv, AppOptions& o) {
    std::string error;
    if (parseOptions(argc, argv, o, error)) return std::nullopt;
    if (error.empty()) { // --help
        std::fputs(usageText(), stdout);
        return 0;
    }
    std::fprintf(stderr, "lorvik-botanza: %s\n", error.c_str());
    std::fputs(usageText(), stderr);
    return kBadStart;
}

// Whether the run has a window; no display and no --headless ends the program.
std::optional<bool> chooseWindow(const AppOptions& o) {
    const bool headless = o.automation ? !o.window : o.headless;
    if (!headless && !displayAvailable()) {
        std::fprintf(stderr, "lorvik-botanza: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "use --headless to run without a window\n");
        return std::nullopt;
    }
    if (headless) {
        // Headless: no display at all is needed; sound goes to SDL's dummy driver.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    return !headless;
}

// The writable folder, the packaged assets (a folder or a package), the seed and the test
// services. False (said on stderr) when one of them cannot be used.
bool prepareFiles(const AppOptions& o) {
    auto* fu = FileUtils::getInstance();
    fu->setWritablePath(o.dataDir.empty() ? defaultDataDir() : o.dataDir);
    if (!o.package.empty()) {
        // The packaged assets are read in place from the package, as on a phone.
        std::string why;
        auto package = PackageAssetSource::open(o.package, "assets/", why);
        if (!package) {
            std::fprintf(stderr, "lorvik-botanza: cannot read the package %s: %s\n", o.package.c_str(), why.c_str());
            return false;
        }
        fu->setSearchPaths({PackageAssetSource::searchPath(o.package)});
    } else {
        std::string assets = o.assetsDir.empty() ? std::string(ZELTO_DEFAULT_ASSETS_DIR) : o.assetsDir;
        fu->setSearchPaths({assets});
        if (!fu->isDirectoryExist(assets)) {
            std::fprintf(stderr, "lorvik-botanza: assets folder %s does not exist\n", assets.c_str());
            return false;
        }
    }
    if (o.seed) Random::seed(*o.seed);
    if (!o.serviceBase.empty() && !ServiceAddress::setLoopbackOverride(o.serviceBase)) {
        std::fprintf(stderr, "lorvik-botanza: --service-base must be a loopback http address\n");
        return false;
    }
    return true;
}

// ---- stage 2: what the automation interface reports ----

// The address with the values of its query left out: they carry an API key or what a user typed.
std::string withQueryKeysOnly(const std::string& url) {
    auto q = url.find('?');
    if (q == std::string::npos) return url;
    std::string keys, query = url.substr(q + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        std::string part = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!keys.empty()) keys += '&';
        keys.append(part, 0, part.find('=')).append("=...");
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return url.substr(0, q + 1) + keys;
}

void recordEvents(EventBuffers& events) {
    events.logHook = addLogHook([&events](const std::string& line) {
        std::lock_guard<std::mutex> lock(events.mutex);
        events.log.push_back(line);
        if (events.log.size() > 2000) events.log.pop_front();
    });
    network::HttpClient::getInstance()->addSendObserver([&events](const network::HttpRequest& r) {
        std::string url = withQueryKeysOnly(r.getUrl());
        std::lock_guard<std::mutex> lock(events.mutex);
        events.http.emplace_back(r.getRequestType() == network::HttpRequest::Type::GET ? "GET" : "POST", url);
    });
}

// Whatever is not a string is read as an int; std::get throws if the variant holds some other
// type.
void writeHostArg(JsonWriter& w, const zelto::host::HostArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) w.String(s->c_str());
    else w.Int(std::get<int>(a));
}

void writeLog(JsonWriter& w, EventBuffers& events) {
    std::lock_guard<std::mutex> lock(events.mutex);
    w.StartArray();
    for (auto& l : events.log) w.String(l.c_str());
    events.log.clear();
    w.EndArray();
}

void writeHttp(JsonWriter& w, EventBuffers& events) {
    std::lock_guard<std::mutex> lock(events.mutex);
    w.StartArray();
    for (auto& [method, url] : events.http) {
        w.StartObject();
        w.Key("method");
        w.String(method.c_str());
        w.Key("url");
        w.String(url.c_str());
        w.EndObject();
    }
    events.http.clear();
    w.EndArray();
}

void writeAudio(JsonWriter& w) {
    w.StartArray();
    if (AudioBackend* b = AudioEngine::getBackend())
        for (auto& r : b->takeRecords()) {
            w.StartObject();
            w.Key("op");
            w.String(r.op.c_str());
            w.Key("id");
            w.Int(r.id);
            w.Key("path");
            w.String(r.path.c_str());
            w.Key("loop");
            w.Bool(r.loop);
            w.EndObject();
        }
    w.EndArray();
}

void writeAnalytics(JsonWriter& w, zelto::desktop::DesktopHost* host) {
    w.StartArray();
    if (host)
        for (auto& r : host->takeAnalytics()) {
            w.StartObject();
            w.Key("event");
            w.String(r.event.c_str());
            w.Key("params");
            w.StartArray();
            for (auto& [k, v] : r.params) {
                w.StartArray();
                w.String(k.c_str());
                writeHostArg(w, v);
                w.EndArray();
            }
            w.EndArray();
            w.EndObject();
        }
    w.EndArray();
}

void writeHostCalls(JsonWriter& w) {
    w.StartArray();
    for (auto& r : zelto::host::HostCallLog::take()) {
        w.StartObject();
        w.Key("class");
        w.String(r.classPath.c_str());
        w.Key("method");
        w.String(r.method.c_str());
        w.Key("args");
        w.StartArray();
        for (auto& a : r.args) writeHostArg(w, a);
        w.EndArray();
        w.Key("result");
        w.String(r.result.c_str());
        w.EndObject();
    }
    w.EndArray();
}

// ---- stage 3: the platform and the game ----

// The automation interface hears exact audio calls; everything else plays for real. Store
// pages show in WebKitGTK, started the first time a web view is made (it needs a display;
// without one, or in a build without WebKitGTK, the web scenes report a failed connection).
void installServices(const AppOptions& o) {
#ifdef ZELTO_HAVE_WEBKIT
    installGtkWebViewBackend();
#endif
    if (o.automation) AudioEngine::setBackend(std::make_unique<RecordingAudioBackend>());
    else AudioEngine::setBackend(std::make_unique<SdlAudioBackend>());
}

// The view at the device's frame size, and a window or the off-screen target. False (said on
// stderr) when a window was wanted and none could be opened.
bool openScreen(const AppOptions& o, Screen& screen) {
    Size frame(static_cast<float>(o.frameWidth), static_cast<float>(o.frameHeight));
    auto* director = Director::getInstance();
    director->setView(std::make_unique<View>("Lorvik Botanza", frame));
    if (!screen.windowed) {
        screen.platform = std::make_unique<SdlPlatform>(SdlPlatform::Mode::Headless);
        screen.offscreen = SdlRenderBackend::createHeadless(frame);
        return true;
    }
    screen.platform = std::make_unique<SdlPlatform>(SdlPlatform::Mode::Window);
    auto window = screen.platform->isReady() ? SdlRenderBackend::createWindow("Lorvik Botanza", frame) : nullptr;
    if (!window) {
        std::fprintf(stderr, "lorvik-botanza: no window could be opened; use --headless to run without one\n");
        return false;
    }
    screen.platform->setWindow(window->getWindow());
    director->setRenderBackend(std::move(window));
    return true;
}

void startGame(SdlPlatform& platform) {
    zeltoLibraryStart(nullptr);
    GameApp* app = zeltoGameApp();
    app->initGLContextAttrs();
    app->applicationDidFinishLaunching();
    platform.onFocusLost = [app] { app->applicationDidEnterBackground(); };
    platform.onFocusGained = [app] { app->applicationWillEnterForeground(); };
}

// Writes the last frame as a PNG (headless: drawn off screen first).
bool saveScreenshot(Screen& screen, const std::string& path) {
    auto* director = Director::getInstance();
    RenderBackend* backend = director->getRenderBackend();
    if (!backend && screen.offscreen) {
        screen.offscreen->present(director->buildDrawList(), *director->getView());
        backend = screen.offscreen.get();
    }
    bool ok = backend && backend->saveScreenshot(path);
    if (!ok) log("lorvik-botanza: cannot write screenshot %s", path.c_str());
    return ok;
}

// ---- stage 4: the three ways to run ----

int runAutomation(Screen& screen, EventBuffers& events, zelto::desktop::DesktopHost* host) {
    auto* director = Director::getInstance();
    AutomationHooks hooks;
    hooks.stepFrame = [director] { director->stepFrame(kFrame); };
    hooks.screenshot = [&screen](const std::string& path) { return saveScreenshot(screen, path); };
    hooks.log = [&events](JsonWriter& w) { writeLog(w, events); };
    hooks.http = [&events](JsonWriter& w) { writeHttp(w, events); };
    hooks.audio = writeAudio;
    hooks.analytics = [host](JsonWriter& w) { writeAnalytics(w, host); };
    hooks.host = writeHostCalls;
    Automation automation(std::move(hooks));
    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
        if (line.empty()) continue;
        std::string reply = automation.handle(line, quit);
        std::fwrite(reply.data(), 1, reply.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        // A visible window keeps taking its events between commands.
        if (screen.windowed) screen.platform->pollEvents();
        if (director->isEnded()) break;
    }
    return 0;
}

int runWindow(const AppOptions& o, Screen& screen) {
    auto* director = Director::getInstance();
    auto next = std::chrono::steady_clock::now();
    long frames = 0;
    while (!director->isEnded()) {
        screen.platform->pollEvents();
        if (screen.platform->isQuitRequested()) break;
        director->stepFrame(kFrame);
        ++frames;
        if (o.frames >= 0 && frames >= o.frames) break;
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(250))
            next = std::chrono::steady_clock::now();
    }
    if (!o.screenshot.empty()) saveScreenshot(screen, o.screenshot);
    return 0;
}

int runHeadless(const AppOptions& o, Screen& screen) {
    auto* director = Director::getInstance();
    int frames = o.frames >= 0 ? o.frames : 600;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < frames && !director->isEnded(); ++i) {
        director->stepFrame(kFrame);
        if (o.realtime) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    if (o.screenshot.empty()) return 0;
    if (!saveScreenshot(screen, o.screenshot)) return kScreenshotFailed;
    std::printf("screenshot: %s\n", o.screenshot.c_str());
    return 0;
}

// --expect-scene: the run must end on that scene, open and taking input.
int checkEndScene(const AppOptions& o) {
    std::string why = sceneNotReady(o.expectScene);
    if (!why.empty()) {
        std::fprintf(stderr, "lorvik-botanza: expected to end on %s: %s\n", o.expectScene.c_str(), why.c_str());
        return kWrongScene;
    }
    std::printf("reached %s, taking input\n", o.expectScene.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    AppOptions o;
    if (auto done = readCommandLine(argc, argv, o)) return *done;
    Screen screen;
    if (auto windowed = chooseWindow(o)) screen.windowed = *windowed;
    else return kBadStart;
    if (!prepareFiles(o)) return kBadStart;

    EventBuffers events;
    recordEvents(events);
    zelto::desktop::DesktopHost* host = zelto::desktop::installDesktopHost(o.hostSettings);
    installServices(o);
    int rc = kBadStart;
    if (openScreen(o, screen)) {
        startGame(*screen.platform);
        // In real time a scene waits under the curtain for its pictures frame by frame; stepped
        // (automation, headless) it waits within the frame, so every run is the same to the frame.
        SceneFlow::setWaitAcrossFrames(!o.automation && (screen.windowed || o.realtime));
        if (o.automation) rc = runAutomation(screen, events, host);
        else if (screen.windowed) rc = runWindow(o, screen);
        else rc = runHeadless(o, screen);
        if (!o.expectScene.empty() && rc == 0 && !o.automation) rc = checkEndScene(o);
    }

    removeLogHook(events.logHook);
    zeltoLibraryEnd();
    return rc;
}
