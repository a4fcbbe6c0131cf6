/*
 * Plays each voice on its own SDL_mixer channel. Two tables tie them together: idChannel_ leads
 * from id to channel, and channelIds_ leads back, with -1 marking a free channel. SDL_mixer
 * reports an ended channel through onChannelFinished, often on its own thread, which queues a
 * channel and id pair in ended_; collectFinished later turns the queue into ids and frees the
 * channels. The mutex guards channelIds_ and ended_, the two that the hook touches.
 */
#include "engine/audio/sdl/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/base/Log.h"

namespace eng {
namespace {

// SDL_mixer's finish hook is a plain function: it reaches the open back end through this.
std::atomic<SdlAudioBackend*> g_open{nullptr};

constexpr int kInitialChannels = 16;

struct SdlClip : AudioBackend::Clip {
    Mix_Chunk* chunk = nullptr;
    // Runs when the last holder, cache or voice, lets go. A channel plays straight from the
    // chunk's memory, which is why voices hold the clip too.
    ~SdlClip() override {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

// Rounds to the nearest step of SDL_mixer's 0 to 128 scale: 0.5 gives 64, and values above 1 give
// 128.
int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

} // namespace

SdlAudioBackend::~SdlAudioBackend() { close(); }

bool SdlAudioBackend::open() {
    if (open_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log("AudioEngine: SDL audio unavailable: %s", SDL_GetError());
            return false;
        }
        // Remembers who started the subsystem, so that closing shuts it down only if this back end
        // brought it up.
        ownsAudioSubsystem_ = true;
    }
    // Only logged: other formats, such as WAV, can still play.
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) log("AudioEngine: SDL_mixer without Ogg support: %s", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("AudioEngine: cannot open an audio device: %s", Mix_GetError());
        Mix_Quit();
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return false;
    }
    int n = Mix_AllocateChannels(kInitialChannels);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        channelIds_.assign(static_cast<size_t>(n), -1);
        ended_.clear();
    }
    g_open = this;
    Mix_ChannelFinished(&SdlAudioBackend::onChannelFinished);
    open_ = true;
    return true;
}

// A second call does nothing, so the destructor can follow an explicit close.
void SdlAudioBackend::close() {
    if (!open_) return;
    // Unhooked before the halt, so that the channels cut off here do not queue finish events.
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    g_open = nullptr;
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
    idChannel_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    channelIds_.clear();
    ended_.clear();
    open_ = false;
}

void SdlAudioBackend::onChannelFinished(int channel) {
    // Mixer thread (or inside Mix_HaltChannel on the main thread): only queue the event.
    SdlAudioBackend* self = g_open.load();
    if (!self) return;
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (channel < 0 || channel >= static_cast<int>(self->channelIds_.size())) return;
    int id = self->channelIds_[static_cast<size_t>(channel)];
    // The channel keeps its id for now, so freeChannel does not hand it out before collectFinished
    // has dealt with the event.
    if (id >= 0) self->ended_.emplace_back(channel, id);
}

std::shared_ptr<AudioBackend::Clip> SdlAudioBackend::decode(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
    if (!open_ || bytes.empty()) return nullptr;
    // Reads the caller's bytes in place; they are needed only until the load below returns, which
    // also closes rw.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        log("AudioEngine: cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
        return nullptr;
    }
    auto clip = std::make_shared<SdlClip>();
    clip->chunk = chunk;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0) {
        // Bytes for one sample on every channel of the output format. For 16-bit stereo that is 4,
        // so 176400 bytes at 44100 Hz last 1 second.
        double frameBytes = static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        clip->duration = static_cast<float>(chunk->alen / frameBytes / freq);
    }
    return clip;
}

int SdlAudioBackend::freeChannel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < channelIds_.size(); ++i)
            if (channelIds_[i] < 0) return static_cast<int>(i);
    }
    // Every channel is busy: double the count rather than refuse the sound.
    int old = static_cast<int>(channelIds_.size());
    // With 16 busy channels this asks for 32 and the function returns 16, the first new one. If
    // the count does not grow, it returns -1 and start() fails.
    int now = Mix_AllocateChannels(std::max(kInitialChannels, old * 2));
    std::lock_guard<std::mutex> lock(mutex_);
    channelIds_.resize(static_cast<size_t>(now), -1);
    return now > old ? old : -1;
}

bool SdlAudioBackend::start(int id, const std::shared_ptr<Clip>& clip, bool loop, float volume) {
    auto* sdlClip = dynamic_cast<SdlClip*>(clip.get());
    if (!open_ || !sdlClip) return false;
    int ch = freeChannel();
    if (ch < 0) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Entered before playing, so that even a sound that ends at once is reported with its id.
        channelIds_[static_cast<size_t>(ch)] = id;
    }
    // Set first, or the sound could begin at the volume of the channel's previous one.
    Mix_Volume(ch, toMixVolume(volume));
    if (Mix_PlayChannel(ch, sdlClip->chunk, loop ? -1 : 0) < 0) {
        log("AudioEngine: SDL_mixer could not start a sound: %s", Mix_GetError());
        std::lock_guard<std::mutex> lock(mutex_);
        channelIds_[static_cast<size_t>(ch)] = -1;
        return false;
    }
    idChannel_[id] = ch;
    return true;
}

void SdlAudioBackend::stop(int id) {
    auto it = idChannel_.find(id);
    if (it == idChannel_.end()) return;
    int ch = it->second;
    idChannel_.erase(it);
    {
        // Cleared first, so the halt's own finish report carries no id.
        std::lock_guard<std::mutex> lock(mutex_);
        channelIds_[static_cast<size_t>(ch)] = -1;
    }
    // Must run after the lock is released: the halt calls onChannelFinished, which takes the same
    // mutex.
    Mix_HaltChannel(ch);
}

void SdlAudioBackend::pause(int id) {
    auto it = idChannel_.find(id);
    if (it != idChannel_.end()) Mix_Pause(it->second);
}

void SdlAudioBackend::resume(int id) {
    auto it = idChannel_.find(id);
    if (it != idChannel_.end()) Mix_Resume(it->second);
}

void SdlAudioBackend::setVolume(int id, float volume) {
    auto it = idChannel_.find(id);
    if (it != idChannel_.end()) Mix_Volume(it->second, toMixVolume(volume));
}

std::vector<int> SdlAudioBackend::collectFinished(float) {
    std::vector<std::pair<int, int>> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the whole queue in one step, so the mixer thread can go on adding events during
        // the loop.
        ended.swap(ended_);
    }
    std::vector<int> done;
    for (auto [ch, id] : ended) {
        auto it = idChannel_.find(id);
        if (it == idChannel_.end() || it->second != ch) continue;  // stopped meanwhile
        idChannel_.erase(it);
        std::lock_guard<std::mutex> lock(mutex_);
        // Only now can the channel be given to another sound.
        channelIds_[static_cast<size_t>(ch)] = -1;
        done.push_back(id);
    }
    return done;
}

} // namespace eng
