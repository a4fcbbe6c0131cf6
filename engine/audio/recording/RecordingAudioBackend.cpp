/*
 * Simulates playback by adding each frame's dt to a voice's elapsed time and reporting the voice
 * once that reaches the clip's length.
 */
#include "engine/audio/recording/RecordingAudioBackend.h"

#include "engine/audio/OggDuration.h"

namespace eng {

std::shared_ptr<AudioBackend::Clip> RecordingAudioBackend::decode(const std::string&, const std::vector<uint8_t>& bytes) {
    double seconds = oggDurationSeconds(bytes);
    // Anything but Ogg Vorbis is refused here, so play2d returns INVALID_AUDIO_ID for it.
    if (seconds < 0) return nullptr;
    auto clip = std::make_shared<Clip>();
    clip->duration = static_cast<float>(seconds);
    return clip;
}

bool RecordingAudioBackend::start(int id, const std::shared_ptr<Clip>& clip, bool loop, float) {
    voices_[id] = Voice{clip ? clip->duration : -1.0, 0, loop};
    return true;
}

void RecordingAudioBackend::pause(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = true;
}

void RecordingAudioBackend::resume(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = false;
}

std::vector<int> RecordingAudioBackend::collectFinished(float dt) {
    // A small tolerance so that n frames of 1/60 s end a sound of n/60 s on the n-th frame
    // despite rounding in the sum.
    constexpr double kTolerance = 1e-6;
    std::vector<int> done;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.paused) v.elapsed += dt;
        // A 0.5 s sound fed dt 0.25 ends on the second call. Looping voices and those of unknown
        // length stay until stop() or close().
        if (!v.loop && v.duration >= 0 && v.elapsed + kTolerance >= v.duration) {
            done.push_back(it->first);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

std::vector<AudioBackend::Record> RecordingAudioBackend::takeRecords() {
    std::vector<Record> out;
    // The swap leaves records_ empty, so the next take returns only later calls.
    out.swap(records_);
    return out;
}

} // namespace eng
