#pragma once
// What the host bridge asks of the audio manager when the host pauses, resumes or closes the
// app. The bridge sits below the audio manager, so the audio manager installs these hooks when
// it is linked in (ZeltoAudio.cpp); without it they do nothing.
namespace zelto::host {

struct AudioHooks {
    void (*pauseAll)() = nullptr;
    void (*resumeAll)() = nullptr;
    void (*end)() = nullptr;
};
// Installs the hooks; returns true so that it can initialise a static.
bool setAudioHooks(AudioHooks hooks);

// Pauses every sound effect, and the background music when it is playing.
void audioPauseAll();
// Resumes every sound effect and the background music.
void audioResumeAll();
// Stops every sound and shuts the audio engine down.
void audioEnd();

} // namespace zelto::host
