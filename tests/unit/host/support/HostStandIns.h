#pragma once
// Stand-ins for the two game pieces the host bridge reaches outside its own folders: the audio
// manager (recorded, so tests see which audio requests the bridge made) and GlobalVar's
// language. Linked into the host test executables only.
#include <string>
#include <vector>

namespace hoststandin {

// "pauseAll", "resumeAll", "end" in call order; "end" is recorded as "end(engine running)" or
// "end(engine ended)" to show whether the engine had already been ended.
std::vector<std::string>& audioCalls();

} // namespace hoststandin
