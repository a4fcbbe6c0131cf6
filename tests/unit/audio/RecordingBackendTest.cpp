// The recording back end: exact call records and finishes counted in game time.
#include <cstdlib>

#include "engine/audio/OggDuration.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/audio/sdl/SdlAudioBackend.h"
#include "unit/audio/AudioTestSupport.h"

using eng::AudioBackend;
using eng::AudioEngine;
using namespace testaudio;

namespace {

// Runs the engine on the recording back end, where time passes only through AudioEngine::update,
// so the tests can count frames exactly and need no waiting.
class RecordingBackendTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
    }
    static constexpr float kFrame = 1.0f / 60;
};

TEST_F(RecordingBackendTest, SoundsEndOnTheFrameTheirLengthIsReached) {
    struct Case {
        const char* file;
        int frames;  // frames of 1/60 s until the end
    };
    const Case cases[] = {{"quarter.ogg", 15}, {"half.ogg", 30}, {"one.ogg", 60}};
    // The finish callback does not know the frame number, so it stores -1 as a mark, and the loop
    // replaces the mark with the current frame right after the update that set it.
    std::map<int, int> endedOnFrame;
    std::map<int, const Case*> byId;
    for (auto& c : cases) {
        int id = AudioEngine::play2d(c.file);
        ASSERT_GE(id, 0);
        byId[id] = &c;
        AudioEngine::setFinishCallback(id, [&endedOnFrame, &byId](int fid, const std::string&) { endedOnFrame[fid] = -1; });
    }
    // 70 frames go ten past the longest sound (1.0 s is 60 frames), so a late finish shows up as a
    // wrong number. Summing 1/60 as a float must not shift the end by a frame either.
    for (int frame = 1; frame <= 70; ++frame) {
        AudioEngine::update(kFrame);
        for (auto& [id, f] : endedOnFrame)
            if (f == -1) f = frame;
    }
    for (auto& [id, c] : byId) {
        SCOPED_TRACE(c->file);
        // A sound that never finished has no entry; operator[] then gives 0, which matches no
        // expected frame count.
        EXPECT_EQ(endedOnFrame[id], c->frames);
    }
}

TEST_F(RecordingBackendTest, PausedTimeDoesNotCountAndLoopsNeverEnd) {
    int paused = AudioEngine::play2d("quarter.ogg");
    int looping = AudioEngine::play2d("quarter.ogg", true);
    bool pausedEnded = false, loopEnded = false;
    AudioEngine::setFinishCallback(paused, [&](int, const std::string&) { pausedEnded = true; });
    AudioEngine::setFinishCallback(looping, [&](int, const std::string&) { loopEnded = true; });
    // The quarter second is 15 frames: 10 before the pause, then 4 and 1 after the resume. The 100
    // paused frames in between must add nothing, while the looping sound passes its own length
    // several times.
    for (int i = 0; i < 10; ++i) AudioEngine::update(kFrame);
    AudioEngine::pause(paused);
    for (int i = 0; i < 100; ++i) AudioEngine::update(kFrame);
    EXPECT_FALSE(pausedEnded);
    AudioEngine::resume(paused);
    for (int i = 0; i < 4; ++i) AudioEngine::update(kFrame);
    EXPECT_FALSE(pausedEnded);
    AudioEngine::update(kFrame);
    EXPECT_TRUE(pausedEnded);
    EXPECT_FALSE(loopEnded);
    EXPECT_EQ(AudioEngine::getState(looping), AudioEngine::State::PLAYING);
}

TEST_F(RecordingBackendTest, RecordsEveryCallInOrder) {
    // Empties the record list, so that the first play2d below is entry 0.
    AudioEngine::getBackend()->takeRecords();
    int a = AudioEngine::play2d("quarter.ogg", false, 0.5f);
    int b = AudioEngine::play2d("one.ogg", true);
    int missing = AudioEngine::play2d("nothere.ogg");
    AudioEngine::setVolume(b, 0.3f);
    AudioEngine::pauseAll();
    AudioEngine::resumeAll();
    AudioEngine::stop(b);
    AudioEngine::preload("half.ogg");
    AudioEngine::uncache("half.ogg");
    // Sound a has had no update until now, so its 15 frames all pass here and its finish is
    // recorded after the uncache and before stopAll. Sound b was stopped and must leave no finish
    // record.
    for (int i = 0; i < 15; ++i) AudioEngine::update(kFrame);
    AudioEngine::stopAll();
    AudioEngine::end();

    // Fields that an operation does not use are expected at fixed values: id -1, an empty path,
    // loop false and volume 0. A finish carries the path, but stop and setVolume carry only the
    // id.
    struct Expected {
        std::string op;
        int id;
        std::string path;
        bool loop;
        float volume;
    };
    const Expected expected[] = {
        {"play2d", a, "quarter.ogg", false, 0.5f}, {"play2d", b, "one.ogg", true, 1.0f},
        {"play2d", missing, "nothere.ogg", false, 1.0f}, {"setVolume", b, "", false, 0.3f},
        {"pauseAll", -1, "", false, 0}, {"resumeAll", -1, "", false, 0}, {"stop", b, "", false, 0},
        {"preload", -1, "half.ogg", false, 0}, {"uncache", -1, "half.ogg", false, 0},
        {"finish", a, "quarter.ogg", false, 0}, {"stopAll", -1, "", false, 0}, {"end", -1, "", false, 0},
    };
    // The back end survives end(), so the records, including the one for end itself, can still be
    // taken.
    auto got = AudioEngine::getBackend()->takeRecords();
    // Must be a fatal check: the loop below indexes expected by the size of got.
    ASSERT_EQ(got.size(), std::size(expected));
    EXPECT_EQ(missing, AudioEngine::INVALID_AUDIO_ID);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].op, expected[i].op);
        EXPECT_EQ(got[i].id, expected[i].id);
        EXPECT_EQ(got[i].path, expected[i].path);
        EXPECT_EQ(got[i].loop, expected[i].loop);
        EXPECT_FLOAT_EQ(got[i].volume, expected[i].volume);
    }
    EXPECT_TRUE(AudioEngine::getBackend()->takeRecords().empty());
}

TEST_F(RecordingBackendTest, FinishCallbackMayStartTheNextSound) {
    std::vector<std::string> order;
    int first = AudioEngine::play2d("quarter.ogg");
    // Calls play2d and setFinishCallback from inside a finish callback, so the back end must cope
    // with its set of sounds changing while it reports an end. The first sound ends on update 15
    // and the second has to end by update 30, the last one run.
    AudioEngine::setFinishCallback(first, [&](int, const std::string& p) {
        order.push_back(p);
        int next = AudioEngine::play2d("quarter.ogg");
        AudioEngine::setFinishCallback(next, [&](int, const std::string& p2) { order.push_back("next " + p2); });
    });
    for (int i = 0; i < 30; ++i) AudioEngine::update(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"quarter.ogg", "next quarter.ogg"}));
}

TEST(OggDuration, ReadsTheLengthOrRefuses) {
    EXPECT_NEAR(eng::oggDurationSeconds(encodeTone(0.75)), 0.75, 1e-3);
    // The second rate shows that the length comes from the rate stored in the stream and not from
    // an assumed 24000 Hz.
    EXPECT_NEAR(eng::oggDurationSeconds(encodeTone(3.0, 44100)), 3.0, 1e-3);
    EXPECT_EQ(eng::oggDurationSeconds({}), -1);
    // Starts with the Ogg capture pattern but stops inside the page header, so a matching start
    // alone must not be enough.
    EXPECT_LT(eng::oggDurationSeconds(std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 1, 2}), 0);
}

// With no usable audio device the engine records instead of failing, and says so.
TEST_F(AudioFixture, FallsBackToRecordingWhenNoDeviceOpens) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string saved = before ? before : "";
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    AudioEngine::setBackend(std::make_unique<eng::SdlAudioBackend>());
    int id = AudioEngine::play2d("quarter.ogg");
    // Restored before the checks, so the tests that run later in this process find the driver they
    // were started with.
    if (before) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_STREQ(AudioEngine::getBackend()->name(), "recording");
    // The caller notices nothing: the play still gives a usable id although the SDL back end was
    // replaced.
    EXPECT_GE(id, 0);
    EXPECT_TRUE(logged("sounds are recorded, not played"));
}

} // namespace
