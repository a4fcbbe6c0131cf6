#pragma once
// SDL_mixer back end: every clip is decoded to a Mix_Chunk once, every playback gets its own
// mixer channel, and the channel count grows when all are busy. SDL_mixer reports a channel's
// end on its own thread; the report is queued here and handed to the engine from the main thread.
#include <map>
#include <mutex>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace eng {

class SdlAudioBackend : public AudioBackend {
public:
    SdlAudioBackend() = default;
    ~SdlAudioBackend() override;

    const char* name() const override { return "sdl_mixer"; }
    bool open() override;
    void close() override;
    std::shared_ptr<Clip> decode(const std::string& fullPath, const std::vector<uint8_t>& bytes) override;
    bool start(int id, const std::shared_ptr<Clip>& clip, bool loop, float volume) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int id, float volume) override;
    std::vector<int> collectFinished(float dt) override;

    int channelCount() const { return static_cast<int>(channelIds_.size()); }

private:
    static void onChannelFinished(int channel);
    int freeChannel();

    bool open_ = false;
    bool ownsAudioSubsystem_ = false;
    std::map<int, int> idChannel_;  // main thread only
    // Shared with the mixer thread, under mutex_: which id plays on each channel (-1 none),
    // and the (channel, id) pairs that ended since the last collect.
    std::mutex mutex_;
    std::vector<int> channelIds_;
    std::vector<std::pair<int, int>> ended_;
};

} // namespace eng
