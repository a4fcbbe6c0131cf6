#pragma once
// Records what the host bridge asks of the audio manager, through the bridge's real audio hooks
// (installed over the audio manager's own on first use), so tests see which audio requests the
// bridge made.
#include <string>
#include <vector>

namespace hoststandin {

// "pauseAll", "resumeAll", "end" in call order; "end" is recorded as "end(engine running)" or
// "end(engine ended)" to show whether the engine had already been ended.
std::vector<std::string>& audioCalls();

} // namespace hoststandin
