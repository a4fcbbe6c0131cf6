/*
 * Plays music, effects, voices and narration through the engine and keeps the ids needed to
 * control them later. Unless it is raw, an effect path is looked up in the common folder, then in
 * the current language's voice folder, and what starts stays in the effect list until it finishes
 * or is stopped. Narration goes through the same list, while music has an id of its own outside
 * it. The stored switches are read when a sound is about to start or to return from the
 * background, so flipping one does not touch what is already playing.
 */
#include "Classes/audio/ZeltoAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/host/AudioControl.h"
#include "Classes/host/HostBridge.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"

using eng::AudioEngine;

float ZeltoAudio::volumeNow = 1.0f;
float ZeltoAudio::targetVolume = 1.0f;
bool ZeltoAudio::_autoLanguage = true;
// -1 stands for no music; the start, stop and background code all test for it.
int ZeltoAudio::_musicId = -1;
int ZeltoAudio::_narationId = -1;
int ZeltoAudio::totalUpdate = 0;
float ZeltoAudio::difPerUpdate = 0.0f;
std::vector<int> ZeltoAudio::_effectsId;
int ZeltoAudio::_lastGameTheme = -1;

namespace {
// The host bridge reaches the audio manager through these hooks (it sits below it). Only what
// is playing is paused and later resumed: the game music a dialog paused stays paused.
void hostPauseAll() { ZeltoAudio::pauseForBackground(); }
void hostResumeAll() { ZeltoAudio::resumeFromBackground(); }
void hostEnd() { ZeltoAudio::end(); }
// The variable is never read: its initializer registers the hooks during static initialization, so
// no setup call is needed.
[[maybe_unused]] const bool hooksInstalled = zelto::host::setAudioHooks({&hostPauseAll, &hostResumeAll, &hostEnd});


constexpr float kFadeStep = 0.06f;
// playGameTheme(a, b) redraws at most this often when it hits the previous track (a range of
// one number can never give another).
constexpr int kMaxThemeDraws = 64;

const char* const kMainTheme = "sfx/uix/ux_music_theme";
const char* const kGameTheme = "sfx/uix/ux_music_gameplay";

// The file to play for a sound path (without extension), or empty when it must not play:
// missing from both folders, or effects switched off. Raw paths skip both checks.
std::string resolveEffect(const std::string& path, bool rawPath) {
    std::string withExt = ZeltoAudio::getFullPath(path);
    // A raw path gets only the extension, not the resource root, so the caller must pass a path
    // the engine can open as it stands.
    if (rawPath) return withExt;
    int where = ZeltoAudio::isSFXExist(withExt);
    if (where == 0) return "";
    if (!ZeltoAudio::isEffectEnabled()) return "";
    return where == 1 ? ZeltoRes::getResourcesPath() + withExt : ZeltoAudio::getNewPath(withExt);
}

// Starts a resolved file and keeps its id in the effect list until it ends or is stopped.
int startTracked(const std::string& file, bool loop) {
    int id = AudioEngine::play2d(file, loop, 1.0f);
    if (id == AudioEngine::INVALID_AUDIO_ID) return id;
    // A sound that ends by itself leaves the list here. One that is stopped gets no callback, so
    // the code that stops it must also remove its id.
    AudioEngine::setFinishCallback(id, [](int finished, const std::string&) { ZeltoAudio::removeEffect(finished); });
    ZeltoAudio::_effectsId.push_back(id);
    return id;
}

void stopCurrentMusic() {
    if (ZeltoAudio::_musicId == -1) return;
    AudioEngine::stop(ZeltoAudio::_musicId);
    ZeltoAudio::removeEffect(ZeltoAudio::_musicId);
    ZeltoAudio::_musicId = -1;
}

void fadeStep() {
    float& now = ZeltoAudio::volumeNow;
    const float target = ZeltoAudio::targetVolume;
    // One direction per step: rounding can leave `now` a hair past the target after the last
    // step, and stepping back would then undo a whole step.
    if (target < now) now -= ZeltoAudio::difPerUpdate;
    else if (target > now) now += ZeltoAudio::difPerUpdate;
    now = std::clamp(now, 0.0f, 1.0f);
    // The id is read anew at each step, so a track started during a fade takes over the rest of
    // that fade.
    AudioEngine::setVolume(ZeltoAudio::_musicId, now);
}

} // namespace

// ---- stored switches ----

bool ZeltoAudio::isMusicEnabled() { return ZeltoUserData::LoadBoolData("MUSIC", true); }
bool ZeltoAudio::isEffectEnabled() { return ZeltoUserData::LoadBoolData("EFFECT", true); }
void ZeltoAudio::setMusicEnabled(bool enabled) { ZeltoUserData::SaveBoolData("MUSIC", enabled); }
void ZeltoAudio::setEffectEnabled(bool enabled) { ZeltoUserData::SaveBoolData("EFFECT", enabled); }
void ZeltoAudio::setAutoLanguage(bool enabled) { _autoLanguage = enabled; }

// ---- paths ----

std::string ZeltoAudio::getFullPath(const std::string& path) { return path + ".ogg"; }

std::string ZeltoAudio::getNewPath(const std::string& path) {
    const char* folder = GlobalVar::getLanguage() == LANG_IN ? "sfx/voices_id" : "sfx/voices_en";
    // For "sfx/uix/click.ogg" this leaves "/uix/click.ogg"; the next line drops the extension, and
    // the result is the root plus "sfx/voices_id/uix/click.ogg" in Indonesian. The length test
    // keeps substr from throwing on a path shorter than three characters.
    std::string rest = path.size() > 3 ? path.substr(3) : std::string();  // drop the leading "sfx"
    if (_autoLanguage && rest.size() > 4 && rest[rest.size() - 4] == '.') rest.resize(rest.size() - 4);
    return ZeltoRes::getResourcesPath() + folder + rest + ".ogg";
}

int ZeltoAudio::isSFXExist(const std::string& path) {
    // With automatic language off the disk is not consulted: a path counts as being in the common
    // folder even if no file is there.
    if (!_autoLanguage) return 1;
    eng::FileUtils* fu = eng::FileUtils::getInstance();
    if (fu->isFileExist(ZeltoRes::getResourcesPath() + path)) return 1;
    if (fu->isFileExist(getNewPath(path))) return 2;
    eng::log("path/format SALAH!");
    return 0;
}

float ZeltoAudio::getDuration(const std::string& path, float) { return hostGetSoundDuration(getFullPath(path)); }

// ---- effects, voices, narration ----

int ZeltoAudio::playEffect(const std::string& path, float, bool loop, bool rawPath) {
    std::string file = resolveEffect(path, rawPath);
    if (file.empty()) return -1;
    return startTracked(file, loop);
}

int ZeltoAudio::playEffectLoop(const std::string& path, bool rawPath) { return playEffect(path, 1.0f, true, rawPath); }

int ZeltoAudio::playVoice(const std::string& path, bool rawPath) {
    std::string file = resolveEffect(path, rawPath);
    if (file.empty()) return -1;
    return startTracked(file, false);
}

// The narration is also in the effect list, so stopAllEffects and pauseAllEffects reach it. The
// previous one is cut off even when the new one cannot play, and the id is then -1.
int ZeltoAudio::playNaration(const std::string& path) {
    AudioEngine::stop(_narationId);
    removeEffect(_narationId);
    _narationId = playEffect(path, 1.0f, false, false);
    return _narationId;
}

void ZeltoAudio::stop(int id) {
    AudioEngine::stop(id);
    removeEffect(id);
}

// An id that is not in the list is ignored, so a caller need not know whether the sound has
// already ended.
void ZeltoAudio::removeEffect(int id) {
    auto it = std::find(_effectsId.begin(), _effectsId.end(), id);
    if (it != _effectsId.end()) _effectsId.erase(it);
}

void ZeltoAudio::stopAllEffects() {
    // Stopping never calls finish callbacks, so the list is stable while we walk it.
    for (int id : _effectsId) AudioEngine::stop(id);
    _effectsId.clear();
}

void ZeltoAudio::pause(int id) { AudioEngine::pause(id); }
void ZeltoAudio::resume(int id) { AudioEngine::resume(id); }

void ZeltoAudio::pauseAllEffects() {
    for (int id : _effectsId) AudioEngine::pause(id);
}

void ZeltoAudio::resumeAllEffects() {
    for (int id : _effectsId) AudioEngine::resume(id);
}

void ZeltoAudio::preloadEffect(const std::string& path, bool rawPath) {
    std::string file = resolveEffect(path, rawPath);
    // While effects are switched off, resolveEffect returns an empty name for a path that is not
    // raw, and nothing is loaded.
    if (!file.empty()) AudioEngine::preload(file);
}

void ZeltoAudio::unloadEffect(const std::string& path, bool rawPath) {
    std::string file = resolveEffect(path, rawPath);
    if (!file.empty()) AudioEngine::uncache(file);
}

// ---- music ----

void ZeltoAudio::playBackgroundMusic(const std::string& path, bool loop) {
    // Neither checks the "MUSIC" switch nor stops the previous track; the theme methods do that
    // first. The id is not added to the effect list, so stopping or pausing all effects leaves the
    // music alone.
    _musicId = AudioEngine::play2d(ZeltoRes::getResourcesPath() + getFullPath(path), loop, 1.0f);
}

void ZeltoAudio::playMainTheme() {
    if (_musicId == -1 && isMusicEnabled()) playBackgroundMusic(kMainTheme, true);
}

void ZeltoAudio::playGameTheme() {
    // The switch is tested before the current track is stopped, so with music off this call
    // changes nothing.
    if (!isMusicEnabled()) return;
    stopCurrentMusic();
    playBackgroundMusic(kGameTheme, true);
}

void ZeltoAudio::playGameTheme(int track) {
    if (!isMusicEnabled()) return;
    stopCurrentMusic();
    playBackgroundMusic(std::string(kGameTheme) + std::to_string(track), true);
}

void ZeltoAudio::playOtherGameThemeIfSilent() {
    if (isBackgroundMusicPlaying()) return;
    // The choice changes before playGameTheme tests the switch, so it alternates even if nothing
    // starts: 1 becomes 2, and the next such call makes it 1 again.
    if (CustomVar::idBackgroundMusic == 1) CustomVar::idBackgroundMusic = 2;
    else if (CustomVar::idBackgroundMusic == 2) CustomVar::idBackgroundMusic = 1;
    playGameTheme(CustomVar::idBackgroundMusic);
}

void ZeltoAudio::playGameTheme(int first, int last) {
    if (!isMusicEnabled()) return;
    stopCurrentMusic();
    int track = eng::Random::intInRange(first, last);
    // With first and last both 3 and 3 played before, this makes 63 redraws after the first draw,
    // then gives up and plays 3 again.
    for (int draws = 1; track == _lastGameTheme && draws < kMaxThemeDraws; ++draws)
        track = eng::Random::intInRange(first, last);
    _lastGameTheme = track;
    playBackgroundMusic(std::string(kGameTheme) + std::to_string(track), true);
}

void ZeltoAudio::stopBackgroundMusic() {
    AudioEngine::stop(_musicId);
    removeEffect(_musicId);
    _musicId = -1;
}

// The id is kept, so isBackgroundMusicPlaying stays true for paused music and playMainTheme does
// not start a second track over it.
void ZeltoAudio::pauseBackgroundMusic() { AudioEngine::pause(_musicId); }
void ZeltoAudio::resumeBackgroundMusic() { AudioEngine::resume(_musicId); }
bool ZeltoAudio::isBackgroundMusicPlaying() { return _musicId != -1; }

void ZeltoAudio::setVolume(eng::Node* layer, float duration, float target) {
    if (!layer) return;
    // A fade of 0.5 s gives 8 steps (8.33 cut down); from volume 1.0 to 0.2 each step is then 0.1,
    // and the fade lasts 0.48 s.
    totalUpdate = static_cast<int>(duration / kFadeStep);
    // A duration below one step would give zero, which is the divisor below; one step jumps
    // straight to the target.
    if (totalUpdate == 0) totalUpdate = 1;
    targetVolume = target;
    volumeNow = AudioEngine::getVolume(_musicId);
    difPerUpdate = std::fabs(volumeNow - targetVolume) / static_cast<float>(totalUpdate);
    auto* step = eng::Sequence::create(eng::DelayTime::create(kFadeStep), eng::CallFunc::create(fadeStep));
    layer->runAction(eng::Repeat::create(step, static_cast<unsigned>(totalUpdate)));
}

// ---- whole engine ----

void ZeltoAudio::end() { AudioEngine::end(); }

int playEffect(const std::string& path, bool loop, bool rawPath) {
    return ZeltoAudio::playEffect(path, 1.0f, loop, rawPath);
}

// ---- background and foreground ----

namespace {
struct BackgroundPause {
    // Kept apart from the ids because a pause can hold even when nothing was playing.
    bool holds = false;
    std::vector<int> effects;  // effects that were playing, in list order
    int music = -1;            // the music id, when it was playing
};
BackgroundPause& backgroundPause() {
    static BackgroundPause p;
    return p;
}
} // namespace

void ZeltoAudio::reset() {
    volumeNow = 1.0f;
    targetVolume = 1.0f;
    _autoLanguage = true;
    _musicId = -1;
    _narationId = -1;
    totalUpdate = 0;
    difPerUpdate = 0.0f;
    _effectsId.clear();
    _lastGameTheme = -1;
    backgroundPause() = BackgroundPause();
}

void ZeltoAudio::pauseForBackground() {
    BackgroundPause& p = backgroundPause();
    // A second pass would find the sounds already paused, record none of them, and so lose the
    // ones to resume.
    if (p.holds) return;
    p.holds = true;
    p.effects.clear();
    for (int id : _effectsId)
        if (AudioEngine::getState(id) == AudioEngine::State::PLAYING) p.effects.push_back(id);
    p.music = _musicId != -1 && AudioEngine::getState(_musicId) == AudioEngine::State::PLAYING ? _musicId : -1;
    for (int id : p.effects) AudioEngine::pause(id);
    if (p.music != -1) AudioEngine::pause(p.music);
}

void ZeltoAudio::resumeFromBackground() {
    BackgroundPause& p = backgroundPause();
    if (!p.holds) return;
    // The pause ends even if a switch keeps its sounds silent; they are forgotten below, and a
    // later call will not bring them back.
    p.holds = false;
    // An effect stopped in the meantime has left the effect list, so its remembered id is skipped.
    if (isEffectEnabled())
        for (int id : p.effects)
            if (std::find(_effectsId.begin(), _effectsId.end(), id) != _effectsId.end()) AudioEngine::resume(id);
    // The ids differ when the track was stopped or replaced during the pause; the old one must not
    // be resumed then.
    if (p.music != -1 && p.music == _musicId && isMusicEnabled()) AudioEngine::resume(p.music);
    p.effects.clear();
    p.music = -1;
}

bool ZeltoAudio::isPausedForBackground() { return backgroundPause().holds; }
