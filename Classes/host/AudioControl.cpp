#include "Classes/host/AudioControl.h"

#include "Classes/audio/ZeltoAudio.h"

namespace zelto::host {

void audioPauseAll() {
    ZeltoAudio::pauseAllEffects();
    if (ZeltoAudio::isBackgroundMusicPlaying()) ZeltoAudio::pauseBackgroundMusic();
}

void audioResumeAll() {
    ZeltoAudio::resumeAllEffects();
    ZeltoAudio::resumeBackgroundMusic();
}

void audioEnd() { ZeltoAudio::end(); }

} // namespace zelto::host
