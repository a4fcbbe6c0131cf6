#pragma once
// A back end that makes no sound: it records every call of the audio engine and lets
// playbacks end when they would have, counted in game time (the dt of the frame hook), from
// the real length of each Ogg file.
#include <map>

#include "engine/audio/AudioEngine.h"

namespace eng {

class RecordingAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "recording"; }
    bool open() override { return true; }
    void close() override { voices_.clear(); }
    std::shared_ptr<Clip> decode(const std::string& fullPath, const std::vector<uint8_t>& bytes) override;
    bool start(int id, const std::shared_ptr<Clip>& clip, bool loop, float volume) override;
    void stop(int id) override { voices_.erase(id); }
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int id, float volume) override {}
    std::vector<int> collectFinished(float dt) override;
    void record(const Record& r) override { records_.push_back(r); }
    std::vector<Record> takeRecords() override;

private:
    struct Voice {
        double duration;  // < 0: unknown, never ends by itself
        double elapsed = 0;
        bool loop;
        bool paused = false;
    };
    std::map<int, Voice> voices_;
    std::vector<Record> records_;
};

} // namespace eng
