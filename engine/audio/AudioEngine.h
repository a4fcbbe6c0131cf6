#pragma once
// The engine's audio: sound effects and music by file path, each playback with its own id.
// Ids are never reused within a run. Files are read through the file utilities (so encrypted
// sounds work), decoded once and cached. Finish callbacks run on the main thread from a frame
// hook. Back ends: SDL_mixer (a device or SDL's dummy driver) and a recording one for tests.
#include <functional>
#include <memory>
#include <string>
#include <cstdint>
#include <vector>

namespace eng {

class AudioBackend;

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    enum class State { ERROR = -1, INITIALIZING, PLAYING, PAUSED };

    // Chooses the back end before first use; default is SDL_mixer. Takes ownership.
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    // The back end in use, opened (created on first use; the recording one when no SDL_mixer
    // output can be opened).
    static AudioBackend* getBackend();

    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f);
    static void setFinishCallback(int audioID, std::function<void(int, const std::string&)> callback);
    static void stop(int audioID);
    static void stopAll();
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    // Decodes and caches the file; the callback (if any) runs before preload returns.
    static void preload(const std::string& filePath, std::function<void(bool)> callback = nullptr);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    // Stops everything, empties the cache and closes the output; the next call opens it again.
    static void end();
    // 0 for an id that is not playing.
    static float getVolume(int audioID);
    static void setVolume(int audioID, float volume);
    // ERROR for an id that is not playing (finished, stopped or never started).
    static State getState(int audioID);
    // Seconds, or -1 when unknown.
    static float getDuration(int audioID);
    // Delivers finish callbacks; registered as a frame hook, tests may call it directly.
    static void update(float dt);
};

// One playback back end. Paths reach it already resolved to full paths. The audio engine keeps
// the ids, states, volumes and the cache of decoded clips; a back end only makes sound (or
// pretends to) and says when a playback ended by itself. All calls come from the main thread.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    struct Record { std::string op; int id; std::string path; bool loop; float volume; };
    // Recording back ends return the calls seen since the last take; others return nothing.
    virtual std::vector<Record> takeRecords() { return {}; }

    // A decoded sound. The engine's cache and every voice playing it hold it.
    struct Clip {
        virtual ~Clip() = default;
        float duration = -1;  // seconds, -1 when unknown
    };

    virtual const char* name() const = 0;
    // Opens the output; false when nothing can be opened (the engine then falls back).
    virtual bool open() = 0;
    // Closes the output; every voice has been stopped and every clip released before.
    virtual void close() = 0;
    // Decodes a file's bytes; null when they are not a sound this back end can play.
    virtual std::shared_ptr<Clip> decode(const std::string& fullPath, const std::vector<uint8_t>& bytes) = 0;
    virtual bool start(int id, const std::shared_ptr<Clip>& clip, bool loop, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void pause(int id) = 0;
    virtual void resume(int id) = 0;
    virtual void setVolume(int id, float volume) = 0;
    // Ids whose playback ended by itself since the last call. dt is the frame's game time.
    virtual std::vector<int> collectFinished(float dt) = 0;
    // Every call made to the audio engine, as a record (ops named after the engine's
    // functions, plus "finish" when a sound ended by itself). Ignored unless the back end keeps them.
    virtual void record(const Record&) {}
};

} // namespace eng
