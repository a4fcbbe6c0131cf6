#pragma once
// The engine's audio: sound effects and music by file path, each playback with its own id.
// Ids are never reused within a run. Files are read through the file utilities (so encrypted
// sounds work), decoded once and cached. Finish callbacks run on the main thread from a frame
// hook. Back ends: SDL_mixer (a device or SDL's dummy driver) and a recording one for tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioBackend;

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    enum class State { ERROR = -1, INITIALIZING, PLAYING, PAUSED };

    // Chooses the back end before first use; default is SDL_mixer. Takes ownership.
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend* getBackend();

    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f);
    static void setFinishCallback(int audioID, std::function<void(int, const std::string&)> callback);
    static void stop(int audioID);
    static void stopAll();
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void preload(const std::string& filePath, std::function<void(bool)> callback = nullptr);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    static void end();
    static float getVolume(int audioID);
    static void setVolume(int audioID, float volume);
    static State getState(int audioID);
    // Seconds, or -1 when unknown.
    static float getDuration(int audioID);
    // Delivers finish callbacks; registered as a frame hook, tests may call it directly.
    static void update(float dt);
};

// One playback back end. Paths reach it already resolved to full paths.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    struct Record { std::string op; int id; std::string path; bool loop; float volume; };
    // Recording back ends return the calls seen since the last take; others return nothing.
    virtual std::vector<Record> takeRecords() { return {}; }
};

} // namespace eng
