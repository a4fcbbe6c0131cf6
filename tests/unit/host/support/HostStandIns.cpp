#include "HostStandIns.h"

#include "Classes/host/AudioControl.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/scene/Director.h"

int GlobalVar::language = LANG_EN;

namespace hoststandin {
std::vector<std::string>& audioCalls() {
    static std::vector<std::string> calls;
    return calls;
}
} // namespace hoststandin

namespace zelto::host {
void audioPauseAll() { hoststandin::audioCalls().push_back("pauseAll"); }
void audioResumeAll() { hoststandin::audioCalls().push_back("resumeAll"); }
void audioEnd() {
    hoststandin::audioCalls().push_back(eng::Director::getInstance()->isEnded() ? "end(engine ended)"
                                                                                : "end(engine running)");
}
} // namespace zelto::host
