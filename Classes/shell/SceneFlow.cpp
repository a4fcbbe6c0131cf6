#include "Classes/shell/SceneFlow.h"

#include <algorithm>
#include <utility>

#include "Classes/resources/ZeltoRes.h"
#include "engine/base/FrameHooks.h"
#include "engine/base/Log.h"
#include "engine/base/WorkQueue.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {
std::vector<SceneRoute>& table() {
    // A local static is built on first use, so the table exists even if another static initialiser
    // asks for it.
    static std::vector<SceneRoute> t;
    return t;
}

// The scene built and waiting for its pictures, and since which texture id they were made.
struct Waiting {
    eng::Scene* scene = nullptr;
    float fade = 0;
    uint64_t sinceId = 0;
    int hook = 0;
    // Touches and keys were on when the wait began: the old scene, hidden under the curtain,
    // takes none meanwhile (its buttons would start a second change), and gets them back if
    // the wait is dropped; the new scene's opening curtain handles its own.
    bool eventsWereOn = false;
};
Waiting& waiting() {
    static Waiting w;
    return w;
}
// Textures made since the scene before started closing belong to what the next scene prepared.
uint64_t preparedSinceId = 0;
bool acrossFrames = false;

void dropWaiting() {
    Waiting& w = waiting();
    if (w.hook) eng::removeFrameHook(w.hook);
    if (w.scene) {
        w.scene->release();
        if (w.eventsWereOn) eng::EventDispatcher::instance().setEnabled(true);
    }
    w = Waiting{};
}

// True when the waiting scene's pictures are decoded and uploaded; uploads a few otherwise.
bool picturesReady(uint64_t sinceId) {
    auto& cache = eng::TextureCache::instance();
    if (eng::RenderBackend* backend = eng::Director::getInstance()->getRenderBackend())
        return cache.uploadNewTextures(*backend, sinceId, SceneFlow::kUploadBudgetMs) == 0;
    return cache.decodesRunning() == 0;
}

void show(eng::Scene* s, float fade) {
    if (fade > 0)
        eng::Director::getInstance()->replaceSceneWithCrossFade(s, fade);
    else
        eng::Director::getInstance()->replaceScene(s);
}

void showWhenReady(eng::Scene* s, float fade, uint64_t sinceId) {
    dropWaiting();
    if (!acrossFrames) {
        // Stepped frames: the change keeps its frame; decodes still running are waited for here.
        eng::WorkQueue::waitIdle();
        if (eng::RenderBackend* backend = eng::Director::getInstance()->getRenderBackend())
            eng::TextureCache::instance().uploadNewTextures(*backend, sinceId, 1e9);
        show(s, fade);
        return;
    }
    if (picturesReady(sinceId)) {
        show(s, fade);
        return;
    }
    Waiting& w = waiting();
    s->retain();
    w.scene = s;
    w.fade = fade;
    w.sinceId = sinceId;
    w.eventsWereOn = eng::EventDispatcher::instance().isEnabled();
    eng::EventDispatcher::instance().setEnabled(false);
    w.hook = eng::addFrameHook([](float) {
        Waiting& now = waiting();
        if (!now.scene || !picturesReady(now.sinceId)) return;
        eng::Scene* ready = now.scene;
        const float fade = now.fade;
        ready->retain();
        dropWaiting(); // removes this hook; the captures are not touched after it
        show(ready, fade);
        ready->release();
    });
}

// Takes the rows as a parameter so that install can check a new list before it becomes the table.
const SceneRoute* findIn(const std::vector<SceneRoute>& rows, SceneId id) {
    for (const SceneRoute& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}
} // namespace

bool SceneFlow::install(std::vector<SceneRoute> rows) {
    bool ok = true;
    for (const SceneRoute& r : rows) {
        if (!r.make) {
            eng::log("SceneFlow: %s has no factory", r.className);
            ok = false;
        }
        for (SceneId to : {r.next, r.menu, r.store})
            if (to != SceneId::None && !findIn(rows, to)) {
                eng::log("SceneFlow: %s leads to scene %d, which has no row", r.className, static_cast<int>(to));
                ok = false;
            }
    }
    if (ok) {
        dropWaiting();
        table() = std::move(rows);
    }
    return ok;
}

void SceneFlow::clear() {
    dropWaiting();
    table().clear();
}

const std::vector<SceneRoute>& SceneFlow::rows() { return table(); }

// The pointer leads into the table, so do not keep it across install or clear.
const SceneRoute* SceneFlow::find(SceneId id) { return findIn(table(), id); }

const SceneRoute* SceneFlow::findByClass(const std::string& className) {
    for (const SceneRoute& r : table())
        if (className == r.className)
            return &r;
    return nullptr;
}

SceneId SceneFlow::target(SceneId from, int nextTarget) {
    const SceneRoute* r = find(from);
    if (!r)
        return SceneId::None;
    // Values without a case, 2 among them, lead nowhere.
    switch (nextTarget) {
    case 0: return r->menu;
    case 1: return r->next;
    case 3: return r->store;
    default: return SceneId::None;
    }
}

eng::Scene* SceneFlow::create(SceneId id) {
    const SceneRoute* r = find(id);
    if (!r || !r->make) {
        eng::log("SceneFlow: no scene %d in this build", static_cast<int>(id));
        return nullptr;
    }
    return r->make();
}

bool SceneFlow::leave(SceneId from, int nextTarget) {
    const SceneId to = target(from, nextTarget);
    // None is caught before replaceWith, so a missing exit returns false without a log line.
    return to != SceneId::None && replaceWith(to);
}

bool SceneFlow::replaceWith(SceneId id) { return replaceWithCrossFade(id, 0); }

bool SceneFlow::replaceWithCrossFade(SceneId id, float seconds) {
    const uint64_t since = std::min(preparedSinceId ? preparedSinceId : eng::Texture2D::nextId(),
                                    eng::Texture2D::nextId());
    preparedSinceId = 0;
    eng::Scene* s = create(id);
    if (!s)
        return false;
    showWhenReady(s, seconds, since);
    return true;
}

void SceneFlow::prepare(SceneId from, int nextTarget) {
    const SceneRoute* r = find(target(from, nextTarget));
    if (!r)
        return;
    preparedSinceId = eng::Texture2D::nextId();
    ScenePreload p;
    if (r->preload)
        r->preload(p);
    ZeltoRes::prepareSceneSkeletons(p.skeletons);
}

bool SceneFlow::isWaitingForPictures() { return waiting().scene != nullptr; }

void SceneFlow::forgetWaitingScene() { dropWaiting(); }

void SceneFlow::setWaitAcrossFrames(bool on) { acrossFrames = on; }

bool SceneFlow::waitsAcrossFrames() { return acrossFrames; }
