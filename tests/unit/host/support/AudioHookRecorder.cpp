/*
 * Routes the audio hooks into one process-wide list of strings. Nothing is recorded until the
 * first audioCalls() call installs the hooks, so a test has to call it before the action it
 * watches.
 */
#include "AudioHookRecorder.h"

#include "Classes/host/AudioControl.h"
#include "engine/base/GameThread.h"
#include "engine/scene/Director.h"

namespace hoststandin {
std::vector<std::string>& audioCalls() {
    static std::vector<std::string> calls;
    // The static makes installation happen once; the hooks call audioCalls() again only when they
    // run later.
    static const bool installed = zelto::host::setAudioHooks({
        // The audio manager is game-thread only; so are its stand-ins.
        [] {
            eng::GameThread::check("audioPauseAll");
            audioCalls().push_back("pauseAll");
        },
        [] {
            eng::GameThread::check("audioResumeAll");
            audioCalls().push_back("resumeAll");
        },
        [] {
            audioCalls().push_back(eng::Director::getInstance()->isEnded() ? "end(engine ended)"
                                                                           : "end(engine running)");
        },
    });
    (void)installed;
    return calls;
}
} // namespace hoststandin
