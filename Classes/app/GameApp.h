#pragma once
// The application object: the launch sequence and the background/foreground handling. It sits
// on top of every layer of the game and wires them: it installs the dialog factory into the
// dialog manager, the scene-flow table (Classes/app/SceneFlowTable.cpp) and the host listener.
#include <vector>

#include "Classes/shell/SceneFlow.h"
#include "engine/platform/Application.h"

class GameApp : public eng::Application {
public:
    static constexpr float kDesignWidth = 1664.0f;
    static constexpr float kDesignHeight = 768.0f;
    static constexpr float kReferenceWidth = 1024.0f;
    static constexpr float kReferenceHeight = 768.0f;

    GameApp();

    // The scene-flow table of this build: one row per scene that exists.
    static std::vector<SceneRoute> sceneRoutes();
    // Installs the dialog factory, the scene-flow table and the host's callbacks. The
    // constructor calls it; tests that run scenes without a GameApp call it themselves.
    static void installRoutes();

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
// The library's end, after the frame loop has stopped: the audio engine, the director (its
// scenes, which use the skeleton cache, then the texture cache), then the skeleton cache, whose
// atlases hold the last textures.
void zeltoLibraryEnd();
GameApp* zeltoGameApp();
