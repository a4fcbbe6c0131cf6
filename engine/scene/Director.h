#pragma once
// The director owns the clock, the running scene and the view. Each frame: frame hooks
// (network, audio callbacks), actions, scheduled updates, a pending scene change, the draw list,
// presentation, and the autorelease pool. In a window the program calls stepFrame with real
// time; headless and in tests it is stepped at a fixed 1/60 s.
//
// The director belongs to the thread that created it (the game thread, see GameThread): its
// operations report a call from any other thread. Other threads hand work over with
// runOnGameThread.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/render/Renderer.h"

namespace eng {

class Scene;
class View;
class RenderBackend;

class Director {
public:
    static Director* getInstance();
    // Ends the run, in this order: the scenes, the actions and scheduled callbacks, the event
    // listeners, the autoreleased objects, then the texture cache. A fresh director is made on
    // next use (tests).
    static void reset();

    void setView(std::unique_ptr<View> view);
    View* getView() const { return view_.get(); }
    // True once a view was installed with setView (the director starts with a default one).
    bool hasView() const { return viewInstalled_; }
    void setRenderBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend* getRenderBackend() const { return backend_.get(); }

    // Visible size in design points (the "window size" scenes lay out in).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }

    // Runs the task on the game thread: at once when called there (after work queued earlier),
    // otherwise at the start of the next stepFrame, which runs queued work also while the frame
    // loop is stopped. Safe from any thread; needs no director to exist yet.
    static void runOnGameThread(std::function<void()> task);

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Replaces the running scene with a cross-fade of the given duration.
    void replaceSceneWithCrossFade(Scene* scene, float duration);
    Scene* getRunningScene() const { return runningScene_; }
    // The running scene's main layer (tag 1), or null.
    class Node* getMainLayer() const;

    // Pauses actions and scheduled callbacks; the frame is still drawn.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Stops and restarts the frame loop (background and foreground).
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    // Ends the game: the program's loop stops after the current frame.
    void end();
    bool isEnded() const { return ended_; }

    // One frame of dt seconds: first the work other threads handed over, then, unless the frame
    // loop is stopped or the game ended, the frame itself.
    void stepFrame(float dt);
    // The scene tree of the frame without presenting (benchmarks, screenshots).
    const Renderer& buildDrawList();
    const Renderer& getRenderer() const { return renderer_; }

    // Work run once the scene a change replaced is gone: at the end of the frame of the change
    // (after the autorelease pool), or after a cross-fade ended. The director then releases the
    // pictures no node uses any more (TextureCache::removeUnusedTextures); hooks run first, so
    // what they free (an atlas's pages) goes with them. Returns an id for removal.
    static int addSceneChangeHook(std::function<void()> hook);
    static void removeSceneChangeHook(int id);

    uint64_t getTotalFrames() const { return frames_; }
    double getTotalTime() const { return totalTime_; }
    float getDeltaTime() const { return lastDt_; }

    ~Director();

private:
    Director();
    void setNextScene();
    void purge();

    std::unique_ptr<View> view_;
    std::unique_ptr<RenderBackend> backend_;
    Renderer renderer_;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    // Cross-fade in progress: the outgoing scene drawn over the incoming one.
    Scene* fadingOut_ = nullptr;
    float fadeDuration_ = 0, fadeElapsed_ = 0;
    bool fadeRestoreEvents_ = true;
    double interval_ = 1.0 / 60.0;
    bool paused_ = false, animating_ = true, ended_ = false;
    bool viewInstalled_ = false;
    bool releaseAfterChange_ = false;
    uint64_t frames_ = 0;
    double totalTime_ = 0;
    float lastDt_ = 0;
};

} // namespace eng
