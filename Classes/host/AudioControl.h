#pragma once
// What the host bridge asks of the audio manager when the host pauses, resumes or closes the
// app. Kept in one small file so the bridge depends on the audio manager in one place only.
namespace zelto::host {

// Pauses every sound effect, and the background music when it is playing.
void audioPauseAll();
// Resumes every sound effect and the background music.
void audioResumeAll();
// Stops every sound and shuts the audio engine down.
void audioEnd();

} // namespace zelto::host
