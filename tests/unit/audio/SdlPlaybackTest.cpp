// The real playback path: SDL_mixer on SDL's dummy audio driver (set by the test runner).
#include <chrono>
#include <set>
#include <thread>

#include "engine/audio/sdl/SdlAudioBackend.h"
#include "engine/base/FrameHooks.h"
#include "unit/audio/AudioTestSupport.h"

using eng::AudioEngine;
using namespace testaudio;

namespace {

class SdlPlaybackTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        AudioEngine::setBackend(std::make_unique<eng::SdlAudioBackend>());
        // The engine falls back to recording when no device opens. Without this check the tests
        // would go on against the wrong back end and fail in confusing ways.
        ASSERT_STREQ(AudioEngine::getBackend()->name(), "sdl_mixer") << "no SDL audio output (dummy driver expected)";
    }
    // Runs frames (frame hooks, as the director does) until done() or the wall-clock limit.
    bool runFramesUntil(const std::function<bool()>& done, double seconds) {
        // The limit is in real time because the mixer plays in real time, whatever step the hooks
        // are given. One pass reports 1/60 s but sleeps only 5 ms, so counting frames here says
        // nothing about how far a sound has played. done() is tested first, so a condition that
        // already holds returns true without running a frame.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            eng::runFrameHooks(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(SdlPlaybackTest, FinishCallbackArrivesOnTheMainThreadAfterTheIdIsGone) {
    int id = AudioEngine::play2d("quarter.ogg");
    ASSERT_GE(id, 0);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::State::PLAYING);
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.25, 0.01);
    int finishedId = -1;
    std::string finishedPath;
    std::thread::id thread;
    // Starts as PLAYING so that the ERROR expected below can only have been written by the
    // callback.
    AudioEngine::State stateInCallback = AudioEngine::State::PLAYING;
    AudioEngine::setFinishCallback(id, [&](int fid, const std::string& p) {
        finishedId = fid;
        finishedPath = p;
        thread = std::this_thread::get_id();
        stateInCallback = AudioEngine::getState(fid);
    });
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(runFramesUntil([&] { return finishedId >= 0; }, 5.0));
    // A lower bound that catches a finish reported at once. It lies well below the 250 ms of the
    // file because the clock is read after the play began and the mixer works in whole buffers.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_EQ(finishedId, id);
    EXPECT_EQ(finishedPath, "quarter.ogg");
    EXPECT_EQ(thread, std::this_thread::get_id());
    // The id is already forgotten when the callback runs, so state and duration can no longer be
    // asked for there; what the callback needs has to come through its arguments.
    EXPECT_EQ(stateInCallback, AudioEngine::State::ERROR);
    EXPECT_EQ(AudioEngine::getDuration(id), -1.0f);
}

TEST_F(SdlPlaybackTest, StoppedPausedAndLoopingSoundsDoNotReportAFinish) {
    std::vector<int> finished;
    // All the callbacks append to the same list, so its content and order show who reported a
    // finish and when.
    auto watch = [&](int id) { AudioEngine::setFinishCallback(id, [&](int f, const std::string&) { finished.push_back(f); }); };
    int stopped = AudioEngine::play2d("quarter.ogg");
    int paused = AudioEngine::play2d("quarter.ogg");
    int looping = AudioEngine::play2d("quarter.ogg", true);
    int plain = AudioEngine::play2d("half.ogg");
    for (int id : {stopped, paused, looping, plain}) {
        ASSERT_GE(id, 0);
        watch(id);
    }
    AudioEngine::stop(stopped);
    AudioEngine::pause(paused);
    EXPECT_EQ(AudioEngine::getState(paused), AudioEngine::State::PAUSED);
    // The half-second sound serves as the clock: once it has finished, the quarter-second ones
    // have had time to end, and the loop has passed its end point at least once.
    ASSERT_TRUE(runFramesUntil([&] { return !finished.empty(); }, 5.0));
    EXPECT_EQ(finished, std::vector<int>{plain});  // the quarter-second ones would have ended first
    EXPECT_EQ(AudioEngine::getState(looping), AudioEngine::State::PLAYING);
    AudioEngine::resume(paused);
    // The resumed sound must be the second entry. A finish from the stopped or the looping sound
    // would have taken that place.
    ASSERT_TRUE(runFramesUntil([&] { return finished.size() == 2; }, 5.0));
    EXPECT_EQ(finished.back(), paused);
    AudioEngine::stop(looping);
    EXPECT_EQ(AudioEngine::getState(looping), AudioEngine::State::ERROR);
    // Ids that are unknown or already gone are harmless everywhere.
    for (int id : {-1, stopped, 999999}) {
        AudioEngine::stop(id);
        AudioEngine::pause(id);
        AudioEngine::resume(id);
        AudioEngine::setVolume(id, 0.5f);
    }
}

TEST_F(SdlPlaybackTest, MoreSoundsThanChannelsAllStart) {
    std::vector<int> ids;
    // SDL_mixer offers 8 channels by default. Each sound lasts a second and the loop is much
    // quicker, so all 40 overlap and the back end has to add channels instead of refusing or
    // cutting off a sound.
    for (int i = 0; i < 40; ++i) ids.push_back(AudioEngine::play2d("one.ogg", false, 0.1f));
    for (int id : ids) EXPECT_GE(id, 0);
    // channelCount() is asked of the concrete type, so the cast also confirms that the SDL back
    // end is the one in use.
    auto* sdl = dynamic_cast<eng::SdlAudioBackend*>(AudioEngine::getBackend());
    ASSERT_NE(sdl, nullptr);
    EXPECT_GE(sdl->channelCount(), 40);
    AudioEngine::stopAll();
    for (int id : ids) EXPECT_EQ(AudioEngine::getState(id), AudioEngine::State::ERROR);
}

TEST_F(SdlPlaybackTest, IdsAreNeverReusedEvenAcrossEnd) {
    std::set<int> seen;
    int last = -1;
    // Three rounds of five plays give 15 ids, each higher than the one before. The odd ones are
    // stopped by hand and the even ones are left for end() to cut off, so neither way of ending a
    // sound, nor reopening the output, may restart the numbering.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5; ++i) {
            int id = AudioEngine::play2d(i % 2 ? "quarter.ogg" : "half.ogg");
            ASSERT_GE(id, 0);
            EXPECT_TRUE(seen.insert(id).second) << id;
            EXPECT_GT(id, last);
            last = id;
            if (i % 2) AudioEngine::stop(id);
        }
        AudioEngine::end();  // the next play opens the output again
    }
}

TEST_F(SdlPlaybackTest, FilesAreReadThroughFileUtilsAndDecodedOnce) {
    // The reader counts under the resolved path, while the engine is given the bare name.
    const std::string full = path("half.ogg");
    for (int i = 0; i < 3; ++i) ASSERT_GE(AudioEngine::play2d("half.ogg"), 0);
    bool preloaded = false;
    // The callback has to run before preload returns, since no frame is run before the flag is
    // checked.
    AudioEngine::preload("half.ogg", [&](bool ok) { preloaded = ok; });
    EXPECT_TRUE(preloaded);
    // Three plays and a preload share one read. Each uncaching below costs exactly one more: 2
    // after uncache, 3 after uncacheAll.
    EXPECT_EQ(files->reads[full], 1);
    AudioEngine::uncache("half.ogg");
    ASSERT_GE(AudioEngine::play2d("half.ogg"), 0);
    EXPECT_EQ(files->reads[full], 2);
    AudioEngine::uncacheAll();
    AudioEngine::preload("half.ogg");
    EXPECT_EQ(files->reads[full], 3);

    // A sound that exists only behind the file reader (as decrypted files do) plays too.
    files->memoryFiles["/virtual/voice.ogg"] = encodeTone(0.1);
    int id = AudioEngine::play2d("/virtual/voice.ogg");
    ASSERT_GE(id, 0);
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.1, 0.01);
}

TEST_F(SdlPlaybackTest, MissingOrBrokenFilesGiveMinusOneWithALogLine) {
    struct Case {
        const char* file;
        const char* logPart;
    };
    for (auto c : {Case{"nothere.ogg", "nothere.ogg is missing"}, Case{"garbage.ogg", "garbage.ogg is not a playable"},
                   Case{"", "missing"}}) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so a line left by an earlier file cannot satisfy the check.
        logLines.clear();
        EXPECT_EQ(AudioEngine::play2d(c.file), AudioEngine::INVALID_AUDIO_ID);
        EXPECT_TRUE(logged(c.logPart));
        // Starts as true, so a callback that never runs fails the test just like one that reports
        // success.
        bool result = true;
        AudioEngine::preload(c.file, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result);
    }
}

TEST_F(SdlPlaybackTest, VolumeIsKeptPerIdAndClamped) {
    // Looped so that the sound cannot end, and its id vanish, while the volumes are checked.
    int id = AudioEngine::play2d("one.ogg", true, 0.25f);
    ASSERT_GE(id, 0);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.25f);
    // Volumes are held to 0..1: 2.0 is read back as 1.0 and -1.0 as 0.0. An unknown id also reads
    // as 0, so 0 alone does not prove that a sound exists.
    for (auto [set, expect] : std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}}) {
        AudioEngine::setVolume(id, set);
        EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), expect);
    }
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(-1), 0.0f);
}

} // namespace
