#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/GameThread.h"
#include "engine/scene/Director.h"

using namespace eng;

namespace {
constexpr float kDt = 1.0f / 60;

// Every test runs under a check that records each call made off the game thread; a test
// fails unless it expects exactly the violations that occurred.
class GameThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        previous_ = GameThread::setViolationHandler([this](const char* what) {
            std::lock_guard<std::mutex> lock(mutex_);
            violations_.push_back(what);
        });
        director = Director::getInstance();
    }
    void TearDown() override {
        Director::reset();
        GameThread::setViolationHandler(previous_);
    }
    std::vector<std::string> violations() {
        std::lock_guard<std::mutex> lock(mutex_);
        return violations_;
    }
    template <class F>
    static void onOtherThread(F f) {
        std::thread t(f);
        t.join();
    }

    Director* director = nullptr;

private:
    GameThread::ViolationHandler previous_;
    std::mutex mutex_;
    std::vector<std::string> violations_;
};

TEST_F(GameThreadTest, WorkHandedOverFromAnotherThreadRunsOnTheGameThreadAtTheNextFrame) {
    const auto gameThread = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ranAtOnce = true;
    onOtherThread([&] {
        ranAtOnce = GameThread::runOrPost([&] {
            ranOn = std::this_thread::get_id();
            director->stopAnimation();
        });
    });
    EXPECT_FALSE(ranAtOnce);
    EXPECT_EQ(GameThread::pendingCount(), 1u);
    EXPECT_TRUE(director->isAnimating()) << "ran on the calling thread";

    director->stepFrame(kDt);
    EXPECT_EQ(ranOn, gameThread);
    EXPECT_FALSE(director->isAnimating());
    EXPECT_EQ(GameThread::pendingCount(), 0u);
    EXPECT_TRUE(violations().empty());
}

TEST_F(GameThreadTest, AStoppedFrameLoopStillRunsHandedOverWork) {
    // Stop and start requests from another thread, as the host sends them at background and
    // foreground; the frame loop is called every tick whether it is stopped or not.
    struct Step {
        const char* request;  // "stop", "start" or "" for none
        bool animatingAfter;
        uint64_t framesAfter;
    };
    const Step steps[] = {
        {"", true, 1},
        {"stop", false, 1},   // takes effect in the same call: no frame drawn
        {"", false, 1},
        {"stop", false, 1},   // a second stop while stopped is harmless
        {"start", true, 2},   // the call that restarts the loop also draws its frame
        {"", true, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.request);
        std::string req = s.request;
        if (!req.empty())
            onOtherThread([&] {
                Director::runOnGameThread([this, req] {
                    if (req == "stop") director->stopAnimation();
                    else director->startAnimation();
                });
            });
        director->stepFrame(kDt);
        EXPECT_EQ(director->isAnimating(), s.animatingAfter);
        EXPECT_EQ(director->getTotalFrames(), s.framesAfter);
    }
    EXPECT_TRUE(violations().empty());
}

TEST_F(GameThreadTest, WorkRunsOnceInPostingOrderAndOnTheGameThreadAfterEarlierWork) {
    constexpr int kThreads = 6, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);  // written on the game thread only
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) Director::runOnGameThread([&seen, t, i] { seen[t].push_back(i); });
        });
    go = true;
    // Frames run while the threads post: nothing is lost or run twice across drains.
    for (int f = 0; f < 20; ++f) director->stepFrame(kDt);
    for (auto& th : threads) th.join();
    director->stepFrame(kDt);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }

    // On the game thread a request runs at once, after what other threads queued before it.
    std::vector<std::string> order;
    onOtherThread([&] { Director::runOnGameThread([&] { order.push_back("queued"); }); });
    EXPECT_TRUE(GameThread::runOrPost([&] { order.push_back("direct"); }));
    EXPECT_EQ(order, (std::vector<std::string>{"queued", "direct"}));

    // Work posted while queued work runs waits for the next frame instead of running forever.
    int reposts = 0;
    std::function<void()> again = [&] {
        ++reposts;
        GameThread::post(again);
    };
    GameThread::post(again);
    director->stepFrame(kDt);
    director->stepFrame(kDt);
    EXPECT_EQ(reposts, 2);
    GameThread::unbind();
    EXPECT_TRUE(violations().empty());
}

TEST_F(GameThreadTest, WorkHandedOverBeforeTheGameStartsWaitsForItsThread) {
    Director::reset();
    bool ran = false;
    onOtherThread([&] {
        EXPECT_FALSE(GameThread::isBound());
        Director::runOnGameThread([&] { ran = true; });
    });
    EXPECT_FALSE(ran);
    director = Director::getInstance();  // the game thread starts the director
    director->stepFrame(kDt);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(violations().empty());
}

TEST_F(GameThreadTest, DirectCallsFromAnotherThreadAreReported) {
    AudioEngine::setBackend(std::make_unique<RecordingAudioBackend>());
    onOtherThread([&] {
        director->stopAnimation();
        director->startAnimation();
        director->stepFrame(kDt);
        AudioEngine::pause(1);
        AudioEngine::resumeAll();
        EXPECT_FALSE(GameThread::isCurrent());
    });
    EXPECT_EQ(violations(), (std::vector<std::string>{"Director::stopAnimation", "Director::startAnimation",
                                                      "Director::stepFrame", "GameThread::runPending",
                                                      "AudioEngine::pause", "AudioEngine::resumeAll"}));
    EXPECT_TRUE(GameThread::isCurrent());
    AudioEngine::end();
}

} // namespace
