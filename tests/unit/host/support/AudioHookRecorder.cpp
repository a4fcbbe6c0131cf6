#include "AudioHookRecorder.h"

#include "Classes/host/AudioControl.h"
#include "engine/scene/Director.h"

namespace hoststandin {
std::vector<std::string>& audioCalls() {
    static std::vector<std::string> calls;
    static const bool installed = zelto::host::setAudioHooks({
        [] { audioCalls().push_back("pauseAll"); },
        [] { audioCalls().push_back("resumeAll"); },
        [] {
            audioCalls().push_back(eng::Director::getInstance()->isEnded() ? "end(engine ended)"
                                                                           : "end(engine running)");
        },
    });
    (void)installed;
    return calls;
}
} // namespace hoststandin
