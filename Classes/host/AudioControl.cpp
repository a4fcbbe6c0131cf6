/*
 * Forwards each audio request to one stored set of hooks, skipping null ones.
 */
#include "Classes/host/AudioControl.h"

namespace zelto::host {
namespace {
// Built on first use, so installing from another file's static initialiser works.
AudioHooks& hooks() {
    static AudioHooks h;
    return h;
}
} // namespace

bool setAudioHooks(AudioHooks h) {
    hooks() = h;
    return true;
}

void audioPauseAll() {
    if (hooks().pauseAll) hooks().pauseAll();
}

void audioResumeAll() {
    if (hooks().resumeAll) hooks().resumeAll();
}

void audioEnd() {
    if (hooks().end) hooks().end();
}

} // namespace zelto::host
