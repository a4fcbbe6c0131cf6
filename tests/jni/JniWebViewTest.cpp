// The Android web view back end against the host's web view class on a real JVM (a Java test
// class with its own "UI thread"): navigations are asked about on the UI thread and answered by
// the game thread from pump(), refused addresses do not load, history and the other calls reach
// Java, an unanswered question times out as refused, and a view removed while its UI thread
// waits releases it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestJvm.h"
#include "engine/web/WebViewBackend.h"
#include "host/jni/JniSupport.h"
#include "host/jni/JniWebViewBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

class JniWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_JVM();
        env = testjvm::env();
        jclass local = env->FindClass(zelto::jni::kWebViewClass);
        ASSERT_NE(local, nullptr) << "the Java test class is compiled";
        cls = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        // The library's load installed the back end with the class it found.
        backend = eng::WebViewBackend::create();
        ASSERT_NE(backend, nullptr);
        id = env->CallStaticIntMethod(cls, env->GetStaticMethodID(cls, "lastId", "()I"));
        ASSERT_FALSE(env->ExceptionCheck());
        eng::WebViewEvents ev;
        ev.shouldStartLoading = [this](const std::string& u) {
            askedOn.push_back(std::this_thread::get_id());
            asked.push_back(u);
            return u.find("outside") == std::string::npos;
        };
        ev.didFinishLoading = [this](const std::string& u) { finished.push_back(u); };
        ev.didFailLoading = [this](const std::string& u) { failed.push_back(u); };
        backend->setEvents(ev);
        javaCalls();
    }
    void TearDown() override {
        backend.reset();
        if (env && cls) {
            awaitIdle();
            env->DeleteGlobalRef(cls);
        }
        if (env) {
            const std::string out = testjvm::takeJvmOutput();
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        }
    }

    std::vector<std::string> javaCalls() {
        auto arr = static_cast<jobjectArray>(
            env->CallStaticObjectMethod(cls, env->GetStaticMethodID(cls, "takeCalls", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::string> out;
        for (jsize i = 0; arr && i < env->GetArrayLength(arr); ++i) {
            auto s = static_cast<jstring>(env->GetObjectArrayElement(arr, i));
            out.push_back(zelto::jni::fromJString(env, s));
            env->DeleteLocalRef(s);
        }
        if (arr) env->DeleteLocalRef(arr);
        return out;
    }
    void clickLink(const std::string& url) {
        jstring j = zelto::jni::toJString(env, url);
        env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "clickLink", "(ILjava/lang/String;)V"), id, j);
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(j);
    }
    bool awaitIdle() {
        const bool idle =
            env->CallStaticBooleanMethod(cls, env->GetStaticMethodID(cls, "awaitIdle", "(J)Z"), jlong{3000});
        return !env->ExceptionCheck() && idle;
    }
    // Frames of the game thread until `done` holds.
    template <class F> bool pumpUntil(F done, double seconds = 5) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            backend->pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        for (auto& x : v)
            if (x == s) return true;
        return false;
    }

    JNIEnv* env = nullptr;
    jclass cls = nullptr;
    jint id = 0;
    std::unique_ptr<eng::WebViewBackend> backend;
    std::vector<std::string> asked, finished, failed;
    std::vector<std::thread::id> askedOn;
};

TEST_F(JniWebViewTest, TheUiThreadAsksAndTheGameThreadAnswersFromItsFrames) {
    backend->loadURL("https://store.example/a");
    EXPECT_TRUE(asked.empty()) << "nothing of the game runs inside the call";
    ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(asked, (std::vector<std::string>{"https://store.example/a"}));
    EXPECT_EQ(askedOn.at(0), std::this_thread::get_id()) << "answered on the game thread";
    EXPECT_EQ(finished, (std::vector<std::string>{"https://store.example/a"}));
    EXPECT_TRUE(has(javaCalls(), "asked https://store.example/a -> true"));

    // A refused link does not load; an allowed one does and history walks back.
    clickLink("https://outside.example/x");
    ASSERT_TRUE(pumpUntil([&] { return asked.size() == 2; }));
    ASSERT_TRUE(awaitIdle());
    backend->pump();
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(has(javaCalls(), "asked https://outside.example/x -> false"));
    EXPECT_FALSE(backend->canGoBack());
    clickLink("https://store.example/b");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 2; }));
    EXPECT_TRUE(backend->canGoBack());
    backend->goBack();
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished.back(), "https://store.example/a");
    EXPECT_FALSE(backend->canGoBack());

    // A page that fails.
    clickLink("https://store.example/fail");
    ASSERT_TRUE(pumpUntil([&] { return !failed.empty(); }));
    EXPECT_EQ(failed, (std::vector<std::string>{"https://store.example/fail"}));
}

TEST_F(JniWebViewTest, PlacementVisibilityAndTheOtherCallsReachTheJavaClass) {
    backend->setScreenRect(0, 40, 1280, 603);
    backend->setSize(1280, 603, 0.9375);
    backend->setVisible(false);
    backend->reload();
    backend->stopLoading();
    const auto calls = javaCalls();
    EXPECT_EQ(calls, (std::vector<std::string>{"setRect 0,40,1280,603", "setZoom 0.9375", "setVisible false", "reload",
                                               "stopLoading"}));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    EXPECT_FALSE(backend->takeFrame(w, h, px)) << "the platform view draws the page itself";
    backend.reset();
    EXPECT_EQ(javaCalls(), (std::vector<std::string>{"remove"}));
}

TEST_F(JniWebViewTest, AQuestionNobodyAnswersInTimeIsRefusedAndNeverReachesTheGame) {
    clickLink("https://store.example/late");
    // No frames for longer than the timeout (the game is paused).
    std::this_thread::sleep_for(zelto::jni::kAnswerTimeout + std::chrono::milliseconds(300));
    ASSERT_TRUE(awaitIdle());
    EXPECT_TRUE(has(javaCalls(), "asked https://store.example/late -> false"));
    for (int i = 0; i < 5; ++i) backend->pump();
    EXPECT_TRUE(asked.empty()) << "a decided navigation is not asked about later";
    EXPECT_TRUE(finished.empty());
}

TEST_F(JniWebViewTest, RemovingTheViewReleasesAWaitingUiThreadAtOnce) {
    clickLink("https://store.example/gone");
    // Let the UI thread start waiting, then remove the view without answering.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    backend.reset();
    ASSERT_TRUE(awaitIdle());
    EXPECT_LT(Clock::now() - start, zelto::jni::kAnswerTimeout) << "not held until the timeout";
    const auto calls = javaCalls();
    EXPECT_TRUE(has(calls, "asked https://store.example/gone -> false"));
    EXPECT_TRUE(has(calls, "remove"));
    EXPECT_TRUE(asked.empty());
}

} // namespace
