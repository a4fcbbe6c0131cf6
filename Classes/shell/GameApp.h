#pragma once
// The application object: the launch sequence and the background/foreground handling.
#include "engine/platform/Application.h"

class GameApp : public eng::Application {
public:
    static constexpr float kDesignWidth = 1664.0f;
    static constexpr float kDesignHeight = 768.0f;
    static constexpr float kReferenceWidth = 1024.0f;
    static constexpr float kReferenceHeight = 768.0f;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Design resolution steps of the launch (also used by tests): fixed height, or show-all
    // when the visible width would exceed the design width; then the shared layout globals.
    static void setupDesignResolution();
};

// The library's start entry: called once by the platform with its native environment (the
// Java environment on Android; null on the desktop). Creates the one GameApp, replacing an
// earlier one.
extern "C" void zeltoLibraryStart(void* nativeEnv);
GameApp* zeltoGameApp();
