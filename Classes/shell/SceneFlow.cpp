/*
 * Keeps the table of scene routes and switches scenes by it. install has to fill the table before
 * any scene is built or left. Leaving goes from a scene's id and nextTarget to a target id, then
 * to that row's factory, and last to the director. Each step can fail without touching the running
 * scene.
 */
#include "Classes/shell/SceneFlow.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {
std::vector<SceneRoute>& table() {
    // A local static is built on first use, so the table exists even if another static initialiser
    // asks for it.
    static std::vector<SceneRoute> t;
    return t;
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
    // The loop goes on after an error so that one run logs every bad row. The new list is taken
    // over only if all rows pass; otherwise the old table stays.
    for (const SceneRoute& r : rows) {
        if (!r.make) {
            eng::log("SceneFlow: %s has no factory", r.className);
            ok = false;
        }
        // None means that the scene has no such exit and is allowed.
        for (SceneId to : {r.next, r.menu, r.store})
            if (to != SceneId::None && !findIn(rows, to)) {
                eng::log("SceneFlow: %s leads to scene %d, which has no row", r.className, static_cast<int>(to));
                ok = false;
            }
    }
    if (ok)
        table() = std::move(rows);
    return ok;
}

void SceneFlow::clear() { table().clear(); }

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

bool SceneFlow::replaceWith(SceneId id) {
    // The new scene is built first; if that fails, the current one keeps running and the caller
    // gets false.
    eng::Scene* s = create(id);
    if (!s)
        return false;
    eng::Director::getInstance()->replaceScene(s);
    return true;
}

bool SceneFlow::replaceWithCrossFade(SceneId id, float seconds) {
    // The same order as in replaceWith: no fade begins unless the new scene exists.
    eng::Scene* s = create(id);
    if (!s)
        return false;
    eng::Director::getInstance()->replaceSceneWithCrossFade(s, seconds);
    return true;
}
