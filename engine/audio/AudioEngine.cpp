/*
 * Keeps the table of playing voices and the cache of decoded clips, and hands the actual playback
 * to one back end. A play request goes through ready(), which creates, opens and hooks up the back
 * end on demand, then through clipFor() for the decoded data, and is stored as a Voice once the
 * back end has started it. Each frame update() asks the back end which ids have ended, removes
 * them and runs their callbacks. All of this state sits in the one Engine behind E() and has no
 * lock, so calls belong on the game thread.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <map>

#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/base/FrameHooks.h"
#include "engine/base/GameThread.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace eng {
namespace {

using FinishCallback = std::function<void(int, const std::string&)>;

struct Voice {
    std::string path;
    std::shared_ptr<AudioBackend::Clip> clip;  // keeps the decoded data alive while playing
    float volume;
    AudioEngine::State state;
    FinishCallback onFinish;
};

struct Engine {
    std::unique_ptr<AudioBackend> backend;
    // Separate from backend because end() closes the output but keeps the object, which ready()
    // then opens again.
    bool opened = false;
    bool hooked = false;
    int nextId = 0;  // never reset: ids are not reused within a run
    std::map<int, Voice> voices;
    std::map<std::string, std::shared_ptr<AudioBackend::Clip>> cache;  // by full path
};

Engine& E() {
    // Never destroyed: decoded clips must not be freed after the audio library has gone.
    static Engine* e = new Engine();
    return *e;
}

// Every operation that changes playback passes here: it also reports a call off the game thread.
void note(const char* op, int id = -1, const std::string& path = "", bool loop = false, float volume = 0) {
    if (GameThread::isBound() && !GameThread::isCurrent()) GameThread::check((std::string("AudioEngine::") + op).c_str());
    Engine& e = E();
    // Before the first use there is no back end, so a call such as stopAll() is not recorded and
    // does not open the output.
    if (e.backend) e.backend->record({op, id, path, loop, volume});
}

AudioBackend* ready() {
    Engine& e = E();
    if (!e.backend) e.backend = std::make_unique<SdlAudioBackend>();
    if (!e.opened) {
        if (e.backend->open()) {
            e.opened = true;
        } else {
            log("AudioEngine: no audio output could be opened for the %s back end; sounds are recorded, not played",
                e.backend->name());
            // The replacement stays through end() and reopening; only setBackend() makes the
            // engine try another one.
            e.backend = std::make_unique<RecordingAudioBackend>();
            e.opened = e.backend->open();
        }
    }
    // The flag is never cleared, so reopening adds no second hook, which would run update() twice
    // a frame and count dt double.
    if (!e.hooked) {
        e.hooked = true;
        addFrameHook([](float dt) { AudioEngine::update(dt); });
    }
    return e.backend.get();
}

std::string resolve(const std::string& path) { return FileUtils::getInstance()->fullPathForFilename(path); }

// The decoded clip of a file, from the cache or read and decoded now; null with a log line when
// the file is missing or not a sound.
std::shared_ptr<AudioBackend::Clip> clipFor(const std::string& path) {
    // Must come before decoding: the SDL back end decodes nothing until it is open.
    AudioBackend* backend = ready();
    Engine& e = E();
    std::string full = resolve(path);
    auto it = e.cache.find(full);
    if (it != e.cache.end()) return it->second;
    Data bytes = FileUtils::getInstance()->getDataFromFile(full);
    if (bytes.empty()) {
        log("AudioEngine: sound file %s is missing or empty", path.c_str());
        return nullptr;
    }
    auto clip = backend->decode(full, bytes);
    if (!clip) {
        log("AudioEngine: %s is not a playable sound", path.c_str());
        return nullptr;
    }
    // Only successes are cached, so a file that failed is read again on the next request.
    e.cache[full] = clip;
    return clip;
}

// The pointer stays valid until that voice is erased; adding other voices to the map does not move
// it.
Voice* voice(int id) {
    auto& v = E().voices;
    auto it = v.find(id);
    return it == v.end() ? nullptr : &it->second;
}

// Finish callbacks do not run here: they are dropped along with the voices.
void stopEverything() {
    Engine& e = E();
    if (e.backend)
        for (auto& [id, v] : e.voices) e.backend->stop(id);
    e.voices.clear();
}

} // namespace

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    Engine& e = E();
    // Voices and cache let go of their clips before the output closes, as AudioBackend::close()
    // expects. Clips also cannot outlive the switch usefully, since each back end decodes its own
    // kind.
    stopEverything();
    e.cache.clear();
    if (e.backend && e.opened) e.backend->close();
    e.opened = false;
    // A null pointer is accepted: ready() then creates the SDL back end on the next use.
    e.backend = std::move(backend);
}

AudioBackend* AudioEngine::getBackend() { return ready(); }

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume) {
    AudioBackend* backend = ready();
    volume = std::clamp(volume, 0.0f, 1.0f);
    auto clip = clipFor(filePath);
    int id = INVALID_AUDIO_ID;
    if (clip) {
        // A failed start still uses up its number: if 4 fails, the caller gets -1 and the next
        // sound is 5.
        int candidate = E().nextId++;
        if (backend->start(candidate, clip, loop, volume)) {
            id = candidate;
            // Keeps the path as the caller gave it, not the resolved one; the finish callback
            // receives this string.
            E().voices[id] = Voice{filePath, clip, volume, State::PLAYING, nullptr};
        } else {
            log("AudioEngine: could not start %s", filePath.c_str());
        }
    }
    // Noted after the attempt, so the record holds the final id (-1 on failure) and the clamped
    // volume.
    note("play2d", id, filePath, loop, volume);
    return id;
}

void AudioEngine::setFinishCallback(int audioID, std::function<void(int, const std::string&)> callback) {
    if (Voice* v = voice(audioID)) v->onFinish = std::move(callback);
}

void AudioEngine::stop(int audioID) {
    note("stop", audioID);
    if (!voice(audioID)) return;
    E().backend->stop(audioID);
    // With the voice goes its callback, so a stopped sound never reports a finish.
    E().voices.erase(audioID);
}

void AudioEngine::stopAll() {
    note("stopAll");
    stopEverything();
}

void AudioEngine::pause(int audioID) {
    note("pause", audioID);
    Voice* v = voice(audioID);
    if (!v || v->state != State::PLAYING) return;
    E().backend->pause(audioID);
    v->state = State::PAUSED;
}

void AudioEngine::pauseAll() {
    note("pauseAll");
    for (auto& [id, v] : E().voices)
        if (v.state == State::PLAYING) {
            E().backend->pause(id);
            v.state = State::PAUSED;
        }
}

void AudioEngine::resume(int audioID) {
    note("resume", audioID);
    Voice* v = voice(audioID);
    if (!v || v->state != State::PAUSED) return;
    E().backend->resume(audioID);
    v->state = State::PLAYING;
}

void AudioEngine::resumeAll() {
    note("resumeAll");
    for (auto& [id, v] : E().voices)
        if (v.state == State::PAUSED) {
            E().backend->resume(id);
            v.state = State::PLAYING;
        }
}

void AudioEngine::preload(const std::string& filePath, std::function<void(bool)> callback) {
    // A file already in the cache counts as success without being read again.
    bool ok = clipFor(filePath) != nullptr;
    note("preload", -1, filePath);
    if (callback) callback(ok);
}

void AudioEngine::uncache(const std::string& filePath) {
    note("uncache", -1, filePath);
    // Voices still playing the file keep their own reference and play to the end.
    E().cache.erase(resolve(filePath));
}

void AudioEngine::uncacheAll() {
    note("uncacheAll");
    E().cache.clear();
}

// The id counter and the frame hook survive, so ids handed out after a restart still differ from
// the earlier ones.
void AudioEngine::end() {
    Engine& e = E();
    note("end");
    stopEverything();
    e.cache.clear();
    if (e.backend && e.opened) e.backend->close();
    e.opened = false;
}

float AudioEngine::getVolume(int audioID) {
    Voice* v = voice(audioID);
    return v ? v->volume : 0.0f;
}

void AudioEngine::setVolume(int audioID, float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    note("setVolume", audioID, "", false, volume);
    Voice* v = voice(audioID);
    if (!v) return;
    v->volume = volume;
    E().backend->setVolume(audioID, volume);
}

AudioEngine::State AudioEngine::getState(int audioID) {
    Voice* v = voice(audioID);
    return v ? v->state : State::ERROR;
}

float AudioEngine::getDuration(int audioID) {
    Voice* v = voice(audioID);
    // -1 covers both an unknown id and a clip whose length the back end could not tell.
    return v && v->clip ? v->clip->duration : -1.0f;
}

void AudioEngine::update(float dt) {
    Engine& e = E();
    if (!e.backend || !e.opened) return;
    for (int id : e.backend->collectFinished(dt)) {
        // Looked up afresh for each id, because an earlier callback may have changed the table. If
        // 3 and 4 end in the same frame and the callback of 3 stops 4, then 4 is skipped here.
        auto it = e.voices.find(id);
        if (it == e.voices.end()) continue;
        // The id is gone before the callback runs: the callback may start, stop or query freely.
        Voice v = std::move(it->second);
        e.voices.erase(it);
        note("finish", id, v.path);
        if (v.onFinish) v.onFinish(id, v.path);
    }
}

} // namespace eng
