#pragma once
// The game's one way to play sound: one background music track, any number of effects and
// voices, at most one narration at a time, the stored "MUSIC" and "EFFECT" switches, voice
// files per language and the music fade. Paths are relative to the resource root and have no
// extension (".ogg" is added). All members are class-wide; main thread only.
#include <string>
#include <vector>

namespace eng {
class Node;
} // namespace eng

class ZeltoAudio {
public:
    static float volumeNow;
    static float targetVolume;
    static bool _autoLanguage;
    static int _musicId;
    static int _narationId;
    static int totalUpdate;
    static float difPerUpdate;
    static std::vector<int> _effectsId;
    // The gameplay track number last drawn by playGameTheme(int, int); -1 before the first.
    static int _lastGameTheme;

    // Every member above back to its launch value, and no background pause held (tests and the
    // game-wide reset; nothing is stopped: the audio engine's own state is the engine's).
    static void reset();

    // ---- stored switches ----
    static bool isMusicEnabled();
    static bool isEffectEnabled();
    static void setMusicEnabled(bool enabled);
    static void setEffectEnabled(bool enabled);
    static void setAutoLanguage(bool enabled);

    // ---- effects, voices, narration ----
    // The volume argument is not applied: effects always play at full volume.
    static int playEffect(const std::string& path, float volume = 1.0f, bool loop = false, bool rawPath = false);
    static int playEffectLoop(const std::string& path, bool rawPath = false);
    static int playVoice(const std::string& path, bool rawPath = false);
    // Cuts off the previous narration and starts this one.
    static int playNaration(const std::string& path);
    static void stop(int id);
    static void removeEffect(int id);
    static void stopAllEffects();
    static void pause(int id);
    static void resume(int id);
    static void pauseAllEffects();
    static void resumeAllEffects();
    static void preloadEffect(const std::string& path, bool rawPath = false);
    static void unloadEffect(const std::string& path, bool rawPath = false);
    // 0: missing everywhere, 1: in the common folder, 2: in the language's voice folder.
    static int isSFXExist(const std::string& path);
    static std::string getNewPath(const std::string& path);
    static std::string getFullPath(const std::string& path);
    // Asks the host; the second argument is not used.
    static float getDuration(const std::string& path, float unused = 0);

    // ---- music ----
    static void playBackgroundMusic(const std::string& path, bool loop);
    static void playMainTheme();
    static void playGameTheme();
    static void playGameTheme(int track);
    static void playGameTheme(int first, int last);
    // When no music plays: the other gameplay track than `CustomVar::idBackgroundMusic` (1 and 2
    // alternate; other values stay), remembered there and started. The web scenes do this on enter.
    static void playOtherGameThemeIfSilent();
    static void stopBackgroundMusic();
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static bool isBackgroundMusicPlaying();
    // Fades the music to `target` over `duration` seconds in steps of 0.06 s run as actions
    // on `layer` (the fade stops with the layer's actions).
    static void setVolume(eng::Node* layer, float duration, float target);

    // ---- background and foreground ----
    // Pauses the effects and the music that are playing and remembers them. Sounds already
    // paused (the game music under a dialog, an effect a scene paused) are left as they are.
    // While the pause holds, a further call changes nothing, so the host's report and the
    // application's own handling can both ask for it.
    static void pauseForBackground();
    // Resumes exactly what pauseForBackground paused and is still there: the effects if
    // "EFFECT" is on, the music if "MUSIC" is on. Does nothing unless a pause holds.
    static void resumeFromBackground();
    static bool isPausedForBackground();

    // ---- whole engine ----
    static void end();
};

// playEffect at full volume: what most callers use.
int playEffect(const std::string& path, bool loop = false, bool rawPath = false);
