#pragma once
// Services that must be pumped once per frame on the main thread (network transfers, audio
// finish callbacks) register here; the director runs them before the scene update.
#include <functional>

namespace eng {

using FrameHook = std::function<void(float dt)>;

int addFrameHook(FrameHook hook);
void removeFrameHook(int id);
void runFrameHooks(float dt);

} // namespace eng
