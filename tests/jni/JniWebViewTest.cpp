// The Android web view back end against the app's own web view class
// (app/android/java/com/zeltostudio/library/ZeltoWebView.java) on a real JVM, over stand-ins of
// the Android classes it uses (tests/jni/android_stubs): a stand-in WebView on a stand-in main
// thread runs the platform's callbacks, and faults Android would refuse (view work off the main
// thread, use after destroy, an unhandled renderer death) fail the test.
//
// Navigations of the page are asked about on the main thread and answered by the game thread
// from pump(); frames inside the page load without asking; only main-frame failures are
// reported, once, and the error page that follows is no finished page; history, placement and
// the page's settings reach the platform view; an unanswered question times out as refused,
// and a view removed while the main thread waits releases it at once.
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
using Strings = std::vector<std::string>;

constexpr const char* kHarness = "com/zeltostudio/test/WebViewHarness";

class JniWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_JVM();
        env = testjvm::env();
        jclass local = env->FindClass(kHarness);
        ASSERT_NE(local, nullptr) << "the Java test classes are compiled";
        harness = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (!callBool("hasActivity", "()Z")) {
            ASSERT_TRUE(callBool("attachNewActivity", "()Z"));
        }
        takeFaults();
        const int before = callInt("webViewCount");
        // The library's load installed the back end with the class it found.
        backend = eng::WebViewBackend::create();
        ASSERT_NE(backend, nullptr);
        ASSERT_TRUE(awaitIdle());
        ASSERT_EQ(callInt("webViewCount"), before + 1) << "create made a platform view on the main thread";
        eng::WebViewEvents ev;
        ev.shouldStartLoading = [this](const std::string& u) {
            askedOn.push_back(std::this_thread::get_id());
            asked.push_back(u);
            return u.find("outside") == std::string::npos;
        };
        ev.didFinishLoading = [this](const std::string& u) { finished.push_back(u); };
        ev.didFailLoading = [this](const std::string& u) { failed.push_back(u); };
        backend->setEvents(ev);
        madeRecord = record();
    }
    void TearDown() override {
        backend.reset();
        if (env && harness) {
            EXPECT_TRUE(awaitIdle());
            EXPECT_EQ(takeFaults(), Strings{}) << "nothing Android would refuse";
            env->DeleteGlobalRef(harness);
        }
        if (env) {
            const std::string out = testjvm::takeJvmOutput();
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        }
    }

    jmethodID method(const char* name, const char* sig) {
        jmethodID m = env->GetStaticMethodID(harness, name, sig);
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
    bool callBool(const char* name, const char* sig) {
        const bool r = env->CallStaticBooleanMethod(harness, method(name, sig));
        return !zelto::jni::clearException(env, name) && r;
    }
    int callInt(const char* name) {
        const int r = env->CallStaticIntMethod(harness, method(name, "()I"));
        return zelto::jni::clearException(env, name) ? -1 : r;
    }
    void callVoid(const char* name) {
        env->CallStaticVoidMethod(harness, method(name, "()V"));
        EXPECT_FALSE(zelto::jni::clearException(env, name));
    }
    Strings strings(const char* name) {
        auto arr = static_cast<jobjectArray>(env->CallStaticObjectMethod(harness, method(name, "()[Ljava/lang/String;")));
        EXPECT_FALSE(zelto::jni::clearException(env, name));
        Strings out;
        for (jsize i = 0; arr && i < env->GetArrayLength(arr); ++i) {
            auto s = static_cast<jstring>(env->GetObjectArrayElement(arr, i));
            out.push_back(zelto::jni::fromJString(env, s));
            env->DeleteLocalRef(s);
        }
        if (arr) env->DeleteLocalRef(arr);
        return out;
    }
    // What the app's class did on the platform views since the last call.
    Strings record() { return strings("takeRecord"); }
    Strings takeFaults() { return strings("takeFaults"); }
    std::string viewState() {
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(harness, method("viewState", "()Ljava/lang/String;")));
        EXPECT_FALSE(zelto::jni::clearException(env, "viewState"));
        std::string out = zelto::jni::fromJString(env, s);
        env->DeleteLocalRef(s);
        return out;
    }
    void tapLink(const std::string& url, bool mainFrame) {
        jstring j = zelto::jni::toJString(env, url);
        env->CallStaticVoidMethod(harness, method("tapLink", "(Ljava/lang/String;Z)V"), j,
                                  mainFrame ? JNI_TRUE : JNI_FALSE);
        EXPECT_FALSE(zelto::jni::clearException(env, "tapLink"));
        env->DeleteLocalRef(j);
    }
    void failResource(const std::string& url, const char* how = "failResource") {
        jstring j = zelto::jni::toJString(env, url);
        env->CallStaticVoidMethod(harness, method(how, "(Ljava/lang/String;)V"), j);
        EXPECT_FALSE(zelto::jni::clearException(env, how));
        env->DeleteLocalRef(j);
    }
    void badCertificateResource(const std::string& url) { failResource(url, "badCertificateResource"); }
    bool awaitIdle(jlong ms = 3000) {
        const bool idle = env->CallStaticBooleanMethod(harness, method("awaitIdle", "(J)Z"), ms);
        return !zelto::jni::clearException(env, "awaitIdle") && idle;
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
    // Frames until the main thread has nothing left to do and every event is delivered. The
    // main thread may be waiting for an answer from a frame, so it is never waited for long.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(pumpUntil([&] { return awaitIdle(10); }));
            backend->pump();
        }
    }

    JNIEnv* env = nullptr;
    jclass harness = nullptr;
    std::unique_ptr<eng::WebViewBackend> backend;
    Strings madeRecord; // what making the view called on it
    Strings asked, finished, failed;
    std::vector<std::thread::id> askedOn;
};

TEST_F(JniWebViewTest, TheMainThreadAsksAndTheGameThreadAnswersFromItsFrames) {
    backend->loadURL("https://store.example/a");
    EXPECT_TRUE(asked.empty()) << "nothing of the game runs inside the call";
    ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(asked, Strings{"https://store.example/a"});
    EXPECT_EQ(askedOn.at(0), std::this_thread::get_id()) << "answered on the game thread";
    EXPECT_EQ(finished, Strings{"https://store.example/a"});
    EXPECT_EQ(record(), Strings{"loadUrl https://store.example/a"});

    // An address the game refuses is not loaded, neither by load nor by a link of the page.
    backend->loadURL("https://outside.example/1");
    tapLink("https://outside.example/2", true);
    ASSERT_TRUE(pumpUntil([&] { return asked.size() == 3; }));
    settle();
    EXPECT_EQ(record(), Strings{"link https://outside.example/2 (page) kept"});
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_FALSE(backend->canGoBack());

    // An allowed link loads; history walks back without asking again (the page was allowed).
    tapLink("https://store.example/b", true);
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 2; }));
    EXPECT_TRUE(backend->canGoBack());
    backend->goBack();
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished.back(), "https://store.example/a");
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_FALSE(backend->canGoBack());
    backend->goBack(); // nothing left to go back to: ignored
    settle();
    EXPECT_EQ(finished.size(), 3u);
    EXPECT_EQ(record(), (Strings{"link https://store.example/b (page) followed", "goBack"}));
    EXPECT_TRUE(failed.empty());
}

TEST_F(JniWebViewTest, OnlyNavigationsOfThePageAreAskedAboutFramesLoadInPlace) {
    backend->loadURL("https://store.example/a");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    record();
    asked.clear();
    struct Case {
        const char* url;
        bool mainFrame;
        bool askedAbout;
        const char* platform; // what the platform view did with the link
    };
    const Case cases[] = {
        {"https://store.example/b", true, true, "followed"},
        {"https://outside.example/c", true, true, "kept"},
        // A video or payment frame inside the page: never the game's question, never the browser.
        {"https://outside.example/frame", false, false, "followed"},
        {"https://store.example/frame", false, false, "followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        asked.clear();
        tapLink(c.url, c.mainFrame);
        settle();
        EXPECT_EQ(asked, c.askedAbout ? Strings{c.url} : Strings{});
        const Strings rec = record();
        ASSERT_FALSE(rec.empty());
        EXPECT_EQ(rec.front(), std::string("link ") + c.url + (c.mainFrame ? " (page) " : " (frame) ") + c.platform);
    }
    EXPECT_EQ(finished, (Strings{"https://store.example/a", "https://store.example/b"}))
        << "a frame's load is no page of the view";
}

TEST_F(JniWebViewTest, OnlyAFailedPageIsReportedOnceAndItsErrorPageIsNoFinishedPage) {
    // Older platform views report the error after the page started, newer ones before; a
    // certificate that is not trusted is refused and fails the page, which the platform would
    // otherwise finish empty.
    for (const char* url : {"https://store.example/fail", "https://store.example/fail-early",
                            "https://store.example/bad-cert"}) {
        SCOPED_TRACE(url);
        failed.clear();
        finished.clear();
        backend->loadURL(url);
        ASSERT_TRUE(pumpUntil([&] { return !failed.empty(); }));
        settle();
        EXPECT_EQ(failed, Strings{url});
        EXPECT_TRUE(finished.empty());
    }
    // A page that loads after a failure finishes again; a picture or frame of it that fails
    // is not a failed page.
    failed.clear();
    backend->loadURL("https://store.example/a");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    failResource("https://cdn.example/picture.png");
    badCertificateResource("https://cdn.example/bad-cert/picture.png");
    settle();
    EXPECT_TRUE(failed.empty());
    // Reloading the page loads it again.
    backend->reload();
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished.back(), "https://store.example/a");
}

TEST_F(JniWebViewTest, TheViewLiesWhereTheNodeLiesHiddenUntilShownAndPagesSeeNothingOfTheApp) {
    EXPECT_EQ(viewState(), "0,0 -1x-1 invisible in-window") << "made hidden, over the activity's content";
    backend->setScreenRect(0, 40, 1280, 603);
    backend->setSize(1280, 603, 1.25);
    backend->setVisible(true);
    ASSERT_TRUE(awaitIdle());
    EXPECT_EQ(viewState(), "0,40 1280x603 visible in-window");
    backend->setVisible(false);
    backend->stopLoading();
    ASSERT_TRUE(awaitIdle());
    EXPECT_EQ(viewState(), "0,40 1280x603 invisible in-window") << "hidden, not gone: it keeps loading";
    EXPECT_EQ(record(), Strings{"stopLoading"});
    const Strings expected = {
        "javaScript=true", // ordinary web pages; no interface into the app is added
        "fileAccess=false",
        "contentAccess=false",
        "fileAccessFromFileURLs=false",
        "universalAccessFromFileURLs=false",
        "geolocation=false",
        "domStorage=false",
        "database=false",
        "saveFormData=false",
        "mixedContentNeverAllowed=true",
        "multipleWindows=false", // window.open navigates this view, through the game's question
        "scriptOpensWindows=false",
        "wideViewPort=true", // pages fit the view's width
        "overviewMode=true",
        "thirdPartyCookies=false",
    };
    EXPECT_EQ(strings("settings"), expected);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    EXPECT_FALSE(backend->takeFrame(w, h, px)) << "the platform view draws the page itself";

    // The app going to the background pauses the page; removal takes the view out of the
    // window before destroying it (TearDown checks for faults).
    ASSERT_TRUE(callBool("pauseAndResume", "()Z"));
    backend.reset();
    ASSERT_TRUE(awaitIdle());
    EXPECT_EQ(record(), (Strings{"onPause", "onResume", "stopLoading", "destroy"}));
    EXPECT_EQ(viewState(), "0,40 1280x603 invisible removed destroyed");
    for (const std::string& call : madeRecord) EXPECT_EQ(call.rfind("addJavascriptInterface", 0), std::string::npos);
}

TEST_F(JniWebViewTest, AQuestionNobodyAnswersInTimeIsRefusedAndNeverReachesTheGame) {
    tapLink("https://store.example/late", true);
    // No frames for longer than the timeout (the game is paused).
    std::this_thread::sleep_for(zelto::jni::kAnswerTimeout + std::chrono::milliseconds(300));
    ASSERT_TRUE(awaitIdle());
    EXPECT_EQ(record(), Strings{"link https://store.example/late (page) kept"});
    for (int i = 0; i < 5; ++i) backend->pump();
    EXPECT_TRUE(asked.empty()) << "a decided navigation is not asked about later";
    EXPECT_TRUE(finished.empty());
}

TEST_F(JniWebViewTest, RemovingTheViewReleasesAWaitingMainThreadAtOnceAndNothingFollows) {
    backend->loadURL("https://store.example/gone");
    // Let the main thread start waiting, then remove the view without answering.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    backend.reset();
    ASSERT_TRUE(awaitIdle());
    EXPECT_LT(Clock::now() - start, zelto::jni::kAnswerTimeout) << "not held until the timeout";
    EXPECT_EQ(record(), (Strings{"stopLoading", "destroy"})) << "the refused address was never loaded";
    EXPECT_EQ(viewState(), "0,0 -1x-1 invisible removed destroyed");
    EXPECT_TRUE(asked.empty());
}

TEST_F(JniWebViewTest, ARendererThatDiesTakesOnlyThePageWithIt) {
    backend->loadURL("https://store.example/a");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    record();
    callVoid("killRenderer");
    ASSERT_TRUE(pumpUntil([&] { return failed.size() == 1; })) << "the page is reported as failed";
    EXPECT_EQ(failed.back(), "https://store.example/a");
    EXPECT_EQ(viewState(), "0,0 -1x-1 invisible removed destroyed");
    EXPECT_FALSE(backend->canGoBack());
    // Loads and reloads on the dead view fail too, so the game shows its message; calls that
    // need no answer do nothing.
    backend->loadURL("https://store.example/b");
    backend->reload();
    backend->setVisible(true);
    backend->setScreenRect(1, 2, 3, 4);
    backend->goBack();
    ASSERT_TRUE(pumpUntil([&] { return failed.size() == 3; }));
    EXPECT_EQ(failed, (Strings{"https://store.example/a", "https://store.example/b", "https://store.example/a"}));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(record(), (Strings{"stopLoading", "destroy"}));
}

// A file the page offers goes to the class's download listener, which refuses it (without one,
// the platform would choose); alert, confirm, prompt and the question before leaving are answered
// at once (no, empty; leave) and shown to nobody (TearDown fails on a dialog the platform shows).
TEST_F(JniWebViewTest, NothingAPageOffersIsSavedAndItsScriptDialogsAreAnsweredAtOnce) {
    backend->loadURL("https://store.example/a");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    record();
    failResource("https://store.example/offer.bin", "download");
    for (const char* kind : {"alert", "confirm", "prompt", "beforeunload"}) failResource(kind, "scriptDialog");
    settle();
    EXPECT_EQ(record(), (Strings{"download https://store.example/offer.bin handed to the listener", "js alert confirm",
                                 "js confirm cancel", "js prompt confirm ", "js beforeunload confirm"}));
    EXPECT_EQ(takeFaults(), Strings{});
    EXPECT_EQ(finished.size(), 1u) << "the page stays as it was";
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(JniWebViewTest, ViewsGoWithTheActivityAndNoneIsMadeWithout) {
    backend->loadURL("https://store.example/a");
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
    ASSERT_TRUE(callBool("detachActivity", "()Z"));
    EXPECT_EQ(viewState(), "0,0 -1x-1 invisible removed destroyed");
    EXPECT_FALSE(backend->canGoBack());
    backend->loadURL("https://store.example/b"); // the game's later calls do nothing
    settle();
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(eng::WebViewBackend::create(), nullptr) << "no activity, no view: the node reports failed loads";

    ASSERT_TRUE(callBool("attachNewActivity", "()Z"));
    auto again = eng::WebViewBackend::create();
    ASSERT_NE(again, nullptr);
    again.reset();
    EXPECT_TRUE(awaitIdle());
}

} // namespace