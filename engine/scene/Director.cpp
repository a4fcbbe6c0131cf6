#include "engine/scene/Director.h"

#include <algorithm>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/FrameHooks.h"
#include "engine/base/GameThread.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/View.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace eng {

namespace {
Director*& directorSlot() {
    static Director* d = nullptr;
    return d;
}

std::vector<std::pair<int, std::function<void()>>>& sceneChangeHooks() {
    static std::vector<std::pair<int, std::function<void()>>> hooks;
    return hooks;
}
} // namespace

int Director::addSceneChangeHook(std::function<void()> hook) {
    static int nextId = 1;
    sceneChangeHooks().emplace_back(nextId, std::move(hook));
    return nextId++;
}

void Director::removeSceneChangeHook(int id) {
    auto& hooks = sceneChangeHooks();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](auto& h) { return h.first == id; }), hooks.end());
}

Director* Director::getInstance() {
    Director*& d = directorSlot();
    if (!d) d = new Director();
    return d;
}

void Director::reset() {
    Director*& d = directorSlot();
    if (d) {
        d->purge();
        delete d;
        d = nullptr;
    }
    GameThread::unbind();
    ActionManager::instance().removeAll();
    Scheduler::instance().unscheduleAll();
    EventDispatcher::instance().removeAllEventListeners();
    EventDispatcher::instance().setEnabled(true);
    AutoreleasePool::instance().drain();
    // The pictures last: the scenes and what was autoreleased no longer hold them. A cache of
    // its own that retains textures (a skeleton's atlas) keeps them until it is released.
    TextureCache::instance().removeAllTextures();
}

Director::Director() : view_(std::make_unique<View>("", Size(1664, 768))) {
    GameThread::bindToCurrentThread();
#ifdef __GLIBC__
    // Decoded pictures (megabytes each) come and go with their scenes: they must go back to the
    // system when freed. glibc's malloc would raise its mmap threshold after the first such
    // free and keep later pictures in its heaps, where freed memory stays with the process
    // (about 50 MB more resident over a workshop). A fixed threshold keeps every large block
    // mapped on its own.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    view_->setDesignResolutionSize(1664, 768, ResolutionPolicy::SHOW_ALL);
}

Director::~Director() = default;

void Director::setView(std::unique_ptr<View> view) {
    view_ = std::move(view);
    viewInstalled_ = view_ != nullptr;
}

void Director::setRenderBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }

Size Director::getWinSize() const { return view_ ? view_->getVisibleSize() : Size(); }
Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : Size(); }
Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(); }

Node* Director::getMainLayer() const { return runningScene_ ? runningScene_->getChildByTag(1) : nullptr; }

void Director::runWithScene(Scene* scene) {
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    replaceScene(scene);
}

void Director::runOnGameThread(std::function<void()> task) { GameThread::runOrPost(std::move(task)); }

void Director::replaceScene(Scene* scene) {
    GameThread::check("Director::replaceScene");
    if (!scene) {
        log("Director::replaceScene: null scene");
        return;
    }
    // Retaining before releasing makes it harmless to request the same scene twice. A later
    // request in the same frame replaces the earlier one, which is released without ever being
    // entered.
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
    fadeDuration_ = 0;
}

void Director::replaceSceneWithCrossFade(Scene* scene, float duration) {
    replaceScene(scene);
    // Set after replaceScene, which resets the duration to 0. A negative duration becomes 0 and
    // gives a plain change.
    fadeDuration_ = std::max(0.0f, duration);
}

void Director::setNextScene() {
    Scene* incoming = nextScene_;
    nextScene_ = nullptr;
    releaseAfterChange_ = true;
    bool fade = fadeDuration_ > 0 && runningScene_ != nullptr;
    // A cross-fade still running is finished at once.
    if (fadingOut_) {
        fadingOut_->onExit();
        fadingOut_->cleanup();
        fadingOut_->release();
        fadingOut_ = nullptr;
        EventDispatcher::instance().setEnabled(fadeRestoreEvents_);
    }
    if (fade) {
        fadingOut_ = runningScene_;
        fadingOut_->onExitTransitionDidStart();
        fadeElapsed_ = 0;
        fadeRestoreEvents_ = EventDispatcher::instance().isEnabled();
        EventDispatcher::instance().setEnabled(false);
        runningScene_ = incoming;
        runningScene_->onEnter();
        return;
    }
    if (runningScene_) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        runningScene_->cleanup();
        runningScene_->release();
    }
    runningScene_ = incoming;
    runningScene_->onEnter();
    runningScene_->onEnterTransitionDidFinish();
}

void Director::pause() {
    GameThread::check("Director::pause");
    paused_ = true;
}

void Director::resume() {
    GameThread::check("Director::resume");
    paused_ = false;
}

void Director::stopAnimation() {
    GameThread::check("Director::stopAnimation");
    animating_ = false;
}

void Director::startAnimation() {
    GameThread::check("Director::startAnimation");
    animating_ = true;
}

void Director::end() {
    GameThread::check("Director::end");
    ended_ = true;
}

void Director::purge() {
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    if (fadingOut_) {
        fadingOut_->onExit();
        fadingOut_->cleanup();
        fadingOut_->release();
        fadingOut_ = nullptr;
    }
    if (runningScene_) {
        if (runningScene_->isRunning()) {
            runningScene_->onExitTransitionDidStart();
            runningScene_->onExit();
        }
        runningScene_->cleanup();
        runningScene_->release();
        runningScene_ = nullptr;
    }
}

const Renderer& Director::buildDrawList() {
    renderer_.clear();
    if (runningScene_) runningScene_->visit(renderer_, Affine::identity(), false);
    if (fadingOut_) {
        float t = fadeDuration_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeDuration_) : 1.0f;
        // The outgoing scene is drawn second, over the incoming one at full strength. With a
        // duration of 0.5 and 0.125 elapsed, t is 0.25 and the old scene is drawn at 0.75.
        renderer_.setAlphaMultiplier(1.0f - t);
        fadingOut_->visit(renderer_, Affine::identity(), false);
        renderer_.setAlphaMultiplier(1.0f);
    }
    return renderer_;
}

void Director::stepFrame(float dt) {
    GameThread::check("Director::stepFrame");
    // Work handed over by other threads runs first, also while the loop is stopped: a pause
    // or resume from the host takes effect at the next call, whatever the state.
    GameThread::runPending();
    if (!animating_ || ended_) return;
    lastDt_ = dt;
    runFrameHooks(dt);
    if (!paused_) {
        ActionManager::instance().update(dt);
        Scheduler::instance().update(dt);
    }
    if (nextScene_) setNextScene();
    if (fadingOut_) {
        fadeElapsed_ += dt;
        if (fadeElapsed_ + 1e-4f >= fadeDuration_) {
            Scene* out = fadingOut_;
            fadingOut_ = nullptr;
            out->onExit();
            out->cleanup();
            out->release();
            EventDispatcher::instance().setEnabled(fadeRestoreEvents_);
            if (runningScene_) runningScene_->onEnterTransitionDidFinish();
        }
    }
    buildDrawList();
    if (backend_ && view_) backend_->present(renderer_, *view_);
    AutoreleasePool::instance().drain();
    if (releaseAfterChange_ && !fadingOut_ && !nextScene_) {
        releaseAfterChange_ = false;
        auto hooks = sceneChangeHooks(); // a hook may add or remove hooks
        for (auto& h : hooks) h.second();
        TextureCache::instance().removeUnusedTextures();
    }
    ++frames_;
    totalTime_ += dt;
    if (ended_) purge();
}

} // namespace eng
