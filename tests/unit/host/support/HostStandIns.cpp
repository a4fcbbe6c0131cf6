/*
 * Supplies the audio functions and language value the host code needs, noting calls in a shared
 * list instead of playing sound. Entries stay for the whole process unless a test clears them.
 */
#include "HostStandIns.h"

#include "Classes/host/AudioControl.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/GameThread.h"
#include "engine/scene/Director.h"

int GlobalVar::language = LANG_EN;

namespace hoststandin {
std::vector<std::string>& audioCalls() {
    static std::vector<std::string> calls;
    return calls;
}
} // namespace hoststandin

namespace zelto::host {
// The real audio manager is game-thread only; so are these.
void audioPauseAll() {
    eng::GameThread::check("audioPauseAll");
    hoststandin::audioCalls().push_back("pauseAll");
}
void audioResumeAll() {
    eng::GameThread::check("audioResumeAll");
    hoststandin::audioCalls().push_back("resumeAll");
}
void audioEnd() {
    // Reads the Director's state at the moment of the call, so the entry captures shutdown order.
    hoststandin::audioCalls().push_back(eng::Director::getInstance()->isEnded() ? "end(engine ended)"
                                                                                : "end(engine running)");
}
} // namespace zelto::host
