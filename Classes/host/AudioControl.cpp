#include "Classes/host/AudioControl.h"

#include "Classes/audio/ZeltoAudio.h"

namespace zelto::host {

// Only what was playing is paused and later resumed: the game music a dialog paused stays paused.
void audioPauseAll() { ZeltoAudio::pauseForBackground(); }

void audioResumeAll() { ZeltoAudio::resumeFromBackground(); }

void audioEnd() { ZeltoAudio::end(); }

} // namespace zelto::host
