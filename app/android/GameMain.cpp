// The game's entry in its shared library, the way the Android app starts it. The app's activity
// (SDL's Java glue) loads the SDL libraries and this one - JNI_OnLoad installs the JNI host
// there - and then runs SDL_main on a game thread of its own. That thread becomes the game
// thread: the director is made here, and the host's life-cycle callbacks, which arrive on the
// UI thread, are handed to it.
//
// Options (none on a device; used when the library runs under a plain JVM in the tests):
//   --data DIR     writable folder (on a device: the app's internal storage)
//   --assets DIR   packaged assets from a folder
//   --package FILE packaged assets from an APK-format package's assets/ (on a device: the
//                  installed package, whose path the activity gives)
//   --headless     no window, frames drawn nowhere, sound on SDL's dummy driver
//   --frames N     return after N ticks of the frame loop (ticks count also while stopped)
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Classes/app/GameApp.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PackageAssetSource.h"
#include "engine/platform/View.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Director.h"
#include "host/jni/JniSupport.h"

namespace {

struct MainOptions {
    std::string dataDir, assetsDir, package;
    bool headless = false;
    long frames = -1;
};

// The installed package's path (the base APK, where the packaged assets lie), from the app's
// Context.getPackageResourcePath(). Taken at every start: an update installs the package
// elsewhere. Empty when it cannot be had; releases the context's local reference.
[[maybe_unused]] std::string packagePathOf(JNIEnv* env, jobject context) {
    std::string path;
    if (!env || !context) return path;
    jclass cls = env->GetObjectClass(context);
    jmethodID get = cls ? env->GetMethodID(cls, "getPackageResourcePath", "()Ljava/lang/String;") : nullptr;
    auto* s = get ? static_cast<jstring>(env->CallObjectMethod(context, get)) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        s = nullptr;
    }
    if (s) {
        if (const char* chars = env->GetStringUTFChars(s, nullptr)) {
            path = chars;
            env->ReleaseStringUTFChars(s, chars);
        }
        env->DeleteLocalRef(s);
    }
    if (cls) env->DeleteLocalRef(cls);
    env->DeleteLocalRef(context);
    return path;
}

MainOptions parse(int argc, char** argv) {
    MainOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--data") o.dataDir = value();
        else if (a == "--assets") o.assetsDir = value();
        else if (a == "--package") o.package = value();
        else if (a == "--headless") o.headless = true;
        else if (a == "--frames") o.frames = std::strtol(value().c_str(), nullptr, 10);
        else eng::log("main: unknown option %s ignored", a.c_str());
    }
#if defined(__ANDROID__)
    if (o.dataDir.empty())
        if (const char* internal = SDL_AndroidGetInternalStoragePath()) o.dataDir = internal;
    if (o.assetsDir.empty() && o.package.empty())
        o.package = packagePathOf(static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()),
                                  static_cast<jobject>(SDL_AndroidGetActivity()));
#endif
    return o;
}

eng::Size displaySize() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        return eng::Size(static_cast<float>(mode.w), static_cast<float>(mode.h));
    return eng::Size(1280, 720);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]) {
    constexpr float kFrame = 1.0f / 60.0f;
    MainOptions o = parse(argc, argv);
    if (o.headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    auto* fu = eng::FileUtils::getInstance();
    if (!o.dataDir.empty()) fu->setWritablePath(o.dataDir);
    std::shared_ptr<eng::PackageAssetSource> package;
    if (!o.package.empty()) {
        std::string why;
        package = eng::PackageAssetSource::open(o.package, "assets/", why);
        if (package) fu->setSearchPaths({eng::PackageAssetSource::searchPath(o.package)});
        else eng::log("main: cannot read the package %s: %s", o.package.c_str(), why.c_str());
    } else if (!o.assetsDir.empty()) {
        fu->setSearchPaths({o.assetsDir});
    }

    // The director binds the game thread: this one.
    auto* director = eng::Director::getInstance();
    std::unique_ptr<eng::SdlPlatform> platform;
    if (!o.headless) {
        platform = std::make_unique<eng::SdlPlatform>(eng::SdlPlatform::Mode::Window);
        eng::Size frame = platform->isReady() ? displaySize() : eng::Size(1280, 720);
        director->setView(std::make_unique<eng::View>("Lorvik Botanza", frame));
        if (auto window = platform->isReady() ? eng::SdlRenderBackend::createWindow("Lorvik Botanza", frame) : nullptr) {
            platform->setWindow(window->getWindow());
            director->setRenderBackend(std::move(window));
        } else {
            eng::log("main: no window could be opened; running headless");
            platform.reset();
        }
    }
    if (!platform) platform = std::make_unique<eng::SdlPlatform>(eng::SdlPlatform::Mode::Headless);

    zeltoLibraryStart(zelto::jni::currentEnv());
    GameApp* app = zeltoGameApp();
    app->initGLContextAttrs();
    app->applicationDidFinishLaunching();
    // Frames run in real time: a scene waits under the curtain for its pictures frame by frame.
    SceneFlow::setWaitAcrossFrames(true);
    platform->onFocusLost = [app] { app->applicationDidEnterBackground(); };
    platform->onFocusGained = [app] { app->applicationWillEnterForeground(); };

    auto next = std::chrono::steady_clock::now();
    for (long tick = 0; !director->isEnded() && (o.frames < 0 || tick < o.frames); ++tick) {
        platform->pollEvents();
        if (platform->isQuitRequested()) break;
        director->stepFrame(kFrame);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(250)) next = std::chrono::steady_clock::now();
    }

    zeltoLibraryEnd();
    platform.reset();
    return 0;
}
