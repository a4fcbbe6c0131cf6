#include "engine/base/FrameHooks.h"

#include <map>
#include <vector>

namespace eng {
namespace {
std::map<int, FrameHook>& frameHooks() { static std::map<int, FrameHook> h; return h; }
int nextFrameHookId = 1;
} // namespace

int addFrameHook(FrameHook hook) {
    int id = nextFrameHookId++;
    frameHooks()[id] = std::move(hook);
    return id;
}

void removeFrameHook(int id) { frameHooks().erase(id); }

void runFrameHooks(float dt) {
    // A hook may add or remove hooks while running: iterate over a snapshot of ids.
    std::vector<int> ids;
    for (auto& [id, h] : frameHooks()) ids.push_back(id);
    for (int id : ids) {
        auto it = frameHooks().find(id);
        if (it != frameHooks().end()) {
            FrameHook h = it->second;
            h(dt);
        }
    }
}

} // namespace eng
