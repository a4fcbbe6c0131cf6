/*
 * Drives the C++ host bridge against a real Java VM and checks both ends: what the C++ caller gets
 * back and which Java calls were recorded, in which order. The fixture empties that record and
 * disarms forced exceptions before each test, so a test sees only its own calls. Later tests cover
 * the failure paths (throwing methods, missing classes, unfit signatures), threads the VM does not
 * know, and leaked references. The callback tests go the other way, from Java into the director
 * and audio, first on the test's own thread and then from a second one, where the effect must wait
 * for stepFrame. The last test checks the string conversions alone and needs no VM.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/host/CreativeWrapperListener.h"
#include "Classes/host/HostBridge.h"
#include "Classes/host/backend/HostCallLog.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/shell/KidsCategory.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/shell/GlobalVar.h"
#include "TestJvm.h"
#include "engine/base/GameThread.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "host/jni/JniSupport.h"
#include "unit/host/support/AudioHookRecorder.h"
#include "zelto_settings/BuildSettings.h"

using testjvm::takeJavaCalls;

namespace {

// These overloads turn results into strings so that one table can hold calls of different return
// types. Do not pass a string literal: a const char* converts to bool and would yield "true".
std::string text(bool b) { return b ? "true" : "false"; }
std::string text(int i) { return std::to_string(i); }
// std::to_string prints six decimals, so 13.25f becomes "13.250000"; expected values should go
// through this function too instead of being typed by hand.
std::string text(float f) { return std::to_string(f); }

// Collects the engine's log lines while alive.
class LogCapture {
public:
    // The hook keeps this object's address, so a LogCapture must stay where it was built and not
    // be copied or moved. Members are built in declaration order, lines before id_, so the vector
    // exists by the time the hook can fire.
    LogCapture() : id_(eng::addLogHook([this](const std::string& l) { lines.push_back(l); })) {}
    ~LogCapture() { eng::removeLogHook(id_); }
    // Counts lines that contain the part, not occurrences: a line holding it twice adds one.
    int count(const std::string& part) const {
        int n = 0;
        for (auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    // Filled by whichever thread logs, without a lock, so a test that logs from another thread has
    // to join it before counting.
    std::vector<std::string> lines;

private:
    int id_;
};

// Every call as the plain game makes it (children's category off: the category's refusals are
// the bridge's own, tested with the desktop host).
class JniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        KidsCategory::setEnabled(false);
        REQUIRE_JVM();
        // Taking the record also empties it, which drops calls left over from an earlier test.
        takeJavaCalls();
        testjvm::setThrowOn("");
        zelto::host::HostCallLog::clear();
    }
    void TearDown() override {
        KidsCategory::reset();
        // gtest runs TearDown even if SetUp ended early, so the VM may not exist here; the armed
        // exception is cleared only when it does.
        if (testjvm::vm()) testjvm::setThrowOn("");
    }
};

// One row of the call table: call runs the bridge function and gives its result as text, with an
// empty string for functions that return nothing. javaCalls must match exactly, in order and
// number, so an extra Java call fails the row as surely as a missing one.
struct CallCase {
    const char* what;
    std::function<std::string()> call;
    std::vector<std::string> javaCalls;
    std::string result;
};

TEST_F(JniHostTest, EveryHostCallReachesItsStaticMethodWithItsArgumentsAndResult) {
    // Read from the build settings so that the expected share text follows the configured store
    // address. Sharing makes two Java calls, because the package name is fetched first and then
    // placed in the link.
    const std::string store = zelto::settings::storeWebUrl();
    const CallCase cases[] = {
        {"isEqualLanguageCode match", [] { return text(GlobalVar::isEqualLanguageCode("EN")); },
         {"CreativeWrapper.isEqualLanguageCode(EN)"}, "true"},
        {"isEqualLanguageCode other", [] { return text(GlobalVar::isEqualLanguageCode("ZH_rHK")); },
         {"CreativeWrapper.isEqualLanguageCode(ZH_rHK)"}, "false"},
        {"isEqualLanguageCode non-ASCII", [] { return text(GlobalVar::isEqualLanguageCode("\xC3\xA9\xF0\x9F\x98\x80")); },
         {"CreativeWrapper.isEqualLanguageCode(\\u00e9\\ud83d\\ude00)"}, "false"},
        {"jniGetPackageName", [] { return GlobalVar::jniGetPackageName(); }, {"CreativeWrapper.getPackageName()"},
         "com.zeltostudio.robot.test"},
        {"jniHasInternet", [] { return text(GlobalVar::jniHasInternet()); }, {"CreativeWrapper.hasInternetAccess()"},
         "true"},
        {"jniGetDeviceCapabilityCode", [] { return text(GlobalVar::jniGetDeviceCapabilityCode()); },
         {"CreativeWrapper.getDeviceCapabilityCode()"}, "7"},
        {"jniGetDeviceModel (UTF-16 to UTF-8)", [] { return GlobalVar::jniGetDeviceModel(); },
         {"CreativeWrapper.getDeviceModel()"}, "Pixel \xF0\x9F\x98\x80 \xC3\xBC"},
        {"jniGetDeviceOSVersion", [] { return GlobalVar::jniGetDeviceOSVersion(); },
         {"CreativeWrapper.getDeviceOSVersion()"}, "14"},
        {"jniIsTablet", [] { return text(GlobalVar::jniIsTablet()); }, {"CreativeWrapper.isTablet()"}, "true"},
        {"jniOpenOtherApps", [] { GlobalVar::jniOpenOtherApps("com.other.app"); return std::string(); },
         {"CreativeWrapper.openOtherApp(com.other.app)"}, ""},
        {"jniShareApp", [] { GlobalVar::jniShareApp(); return std::string(); },
         {"CreativeWrapper.getPackageName()",
          "CreativeWrapper.shareText(" + store + "/store/apps/details?id=com.zeltostudio.robot.test)"}, ""},
        {"jniShowRate", [] { GlobalVar::jniShowRate(); return std::string(); }, {"CreativeWrapper.showRate()"}, ""},
        {"isHMSServiceAvailable", [] { return text(GlobalVar::isHMSServiceAvailable()); },
         {"CreativeWrapper.isHMSServiceAvailable()"}, "true"},
        {"getSoundDuration", [] { return text(hostGetSoundDuration("sfx/touch.ogg")); },
         {"CreativeWrapper.getSoundDuration(sfx/touch.ogg)"}, text(13.25f)},
        {"addParameter text", [] { ZeltoAnalytics::addParameter("action_trigger", "dialog_exit"); return std::string(); },
         {"FirebaseWrapper.addParameter(action_trigger,dialog_exit)"}, ""},
        {"addParameter number", [] { ZeltoAnalytics::addParameter("rate_star", 4); return std::string(); },
         {"FirebaseWrapper.addParameter(rate_star,int:4)"}, ""},
        {"logEvent", [] { ZeltoAnalytics::logEvent("exit_app"); return std::string(); },
         {"FirebaseWrapper.logEvent(v4_exit_app)"}, ""},
        // Exported bridge functions the game does not reach.
        {"getUUID", [] { return getUUID(); }, {"CreativeWrapper.getUUID()"}, "uuid-1"},
        {"getCountry", [] { return getCountry(); }, {"CreativeWrapper.getCountry()"}, "ID"},
        {"getDeviceBrand", [] { return getDeviceBrand(); }, {"CreativeWrapper.getDeviceBrand()"}, "brand"},
        {"getDeviceSerial", [] { return getDeviceSerial(); }, {"CreativeWrapper.getDeviceSerial()"}, "serial"},
        {"getVersionSDK", [] { return text(getVersionSDK()); }, {"CreativeWrapper.getVersionSDK()"}, "34"},
        {"getAvailableMemory negative", [] { return text(getAvailableMemory()); },
         {"CreativeWrapper.getAvailableMemory()"}, "-5"},
        {"isAppInstalled", [] { return text(isAppInstalled("yes.app")); }, {"CreativeWrapper.isAppInstalled(yes.app)"},
         "true"},
        {"getStringFromURL null result", [] { return getStringFromURL("http://x/"); },
         {"CreativeWrapper.getStringFromURL(http://x/)"}, ""},
        {"displayToast null argument", [] { displayToast(nullptr); return std::string(); },
         {"CreativeWrapper.displayToast()"}, ""},
        {"showMore", [] { showMore(); return std::string(); }, {"CreativeWrapper.showMore()"}, ""},
        {"showMail", [] { showMail("a@b.c", "subj", "body"); return std::string(); },
         {"CreativeWrapper.showMail(a@b.c,subj,body)"}, ""},
        {"loading dialog", [] { showLoadingDialog(); hideLoadingDialog(); return std::string(); },
         {"CreativeWrapper.showLoadingDialog()", "CreativeWrapper.hideLoadingDialog()"}, ""},
        {"notifications", [] { clearAllNotification(); updateNotification("T", "M", 30); return std::string(); },
         {"CreativeWrapper.clearAllNotification()", "CreativeWrapper.updateNotification(T,M,30)"}, ""},
        {"showDialogUpdate", [] { showDialogUpdate(); return std::string(); }, {"CreativeWrapper.showDialogUpdate()"}, ""},
        {"copyScreenshot", [] { copyScreenshot("/tmp/s.png"); return std::string(); },
         {"CreativeWrapper.copyScreenshot(/tmp/s.png)"}, ""},
        {"exitApp", [] { exitApp(); return std::string(); }, {"CreativeWrapper.exitApp()"}, ""},
        {"logScreen/logAction", [] { logScreen("s"); logAction("a"); return std::string(); },
         {"FirebaseWrapper.logScreen(s)", "FirebaseWrapper.logAction(a)"}, ""},
        {"ad facade",
         [] {
             // None of these returns a value, so the row rests on the recorded calls alone. The
             // last one lands in AppOpenAdWrapper, not in AdsWrapper like the others.
             ZeltoAds::hideBanner();
             ZeltoAds::showBanner();
             ZeltoAds::changeBannerToTop();
             ZeltoAds::changeBannerToBottom();
             ZeltoAds::showInterstitial();
             ZeltoAds::showAppOpenAdIfReady();
             return std::string();
         },
         {"AdsWrapper.hideBanner()", "AdsWrapper.showBanner()", "AdsWrapper.changeBannerToTop()",
          "AdsWrapper.changeBannerToBottom()", "AdsWrapper.showInterstitial()", "AppOpenAdWrapper.showAdIfAvailable()"},
         ""},
        {"other ad calls",
         [] {
             showCrossPromotion();
             showInterstitialID();
             showInterstitialEN();
             showInterstitialVideo();
             showRewardVideo();
             showCloseAds();
             showCloseAdsMust();
             showTriggeredAds();
             return std::string();
         },
         {"AdsWrapper.showCrossPromotion()", "AdsWrapper.showInterstitialID()", "AdsWrapper.showInterstitialEN()",
          "AdsWrapper.showInterstitialVideo()", "AdsWrapper.showRewardVideo()", "AdsWrapper.showCloseAds()",
          "AdsWrapper.showCloseAdsMust()", "AdsWrapper.showTriggeredAds()"},
         ""},
        {"ad queries",
         [] {
             // Each query is appended in its own statement, which fixes the order of the Java
             // calls; inside one long + expression the compiler could choose the order and the
             // recorded list might differ. The answers true, false, true, true join to
             // "truefalsetruetrue".
             std::string r = text(isInterstitialVideoAvailable());
             r += text(isRewardVideoAvailable());
             r += text(isTriggeredAdsReady());
             return r + text(isBannerLoaded());
         },
         {"AdsWrapper.isInterstitialVideoAvailable()", "AdsWrapper.isRewardVideoAvailable()",
          "AdsWrapper.isTriggeredAdsReady()", "AdsWrapper.isBannerLoaded()"},
         "truefalsetruetrue"},
        {"play games", [] {
             // The submit adds nothing to the text; the four queries after it give "true", "Budi",
             // "1234567" and "false", which join to the expected string.
             GPGSubmitScore("board", 99);
             std::string r = text(isGPGSignedIn());
             r += GPGGetPlayerName();
             r += text(GPGGetScore());
             return r + text(GPGIsScoreLoaded());
         },
         {"GPGWrapper.submitScore(board,99)", "GPGWrapper.isSignedIn()", "GPGWrapper.getPlayerName()",
          "GPGWrapper.getScore()", "GPGWrapper.isScoreLoaded()"},
         "trueBudi1234567false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The call has to come before takeJavaCalls below, which then returns just this row's
        // calls and leaves the record empty for the next row.
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(takeJavaCalls(), c.javaCalls);
    }
    EXPECT_EQ(testjvm::env()->ExceptionCheck(), JNI_FALSE);
}

// Arms one Java method at a time to throw, then checks that the C++ caller gets an empty string,
// false or zero, that no exception stays pending, and that one log line carries the exception's
// message.
TEST_F(JniHostTest, AThrowingHostMethodYieldsTheNeutralResultAndIsLogged) {
    struct Case {
        // The name given to setThrowOn, either a bare method name or one with its class in front,
        // as in the last row.
        const char* method;
        std::function<std::string()> call;
        std::string neutral;
    };
    // For showRate and logEvent the empty string comes from the lambda itself, so those rows prove
    // only the logging and the cleared exception.
    const Case cases[] = {
        {"getPackageName", [] { return GlobalVar::jniGetPackageName(); }, ""},
        {"hasInternetAccess", [] { return text(GlobalVar::jniHasInternet()); }, "false"},
        {"getDeviceCapabilityCode", [] { return text(GlobalVar::jniGetDeviceCapabilityCode()); }, "0"},
        {"getSoundDuration", [] { return text(hostGetSoundDuration("sfx/a.ogg")); }, text(0.0f)},
        {"showRate", [] { GlobalVar::jniShowRate(); return std::string(); }, ""},
        {"FirebaseWrapper.logEvent", [] { ZeltoAnalytics::logEvent("x"); return std::string(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // A fresh capture for each row starts the count at zero; one shared by all rows would
        // reach 2 on the second row and fail the check for exactly 1.
        LogCapture log;
        testjvm::setThrowOn(c.method);
        EXPECT_EQ(c.call(), c.neutral);
        // JNI forbids most calls while an exception is pending, so one left behind would upset
        // whatever native code runs next on this thread.
        EXPECT_EQ(testjvm::env()->ExceptionCheck(), JNI_FALSE) << "exception left pending";
        EXPECT_EQ(log.count("told to throw"), 1);
        // Disarm before the next row, and before the final call after the loop, which expects a
        // normal answer.
        testjvm::setThrowOn("");
        takeJavaCalls();
    }
    // The bridge goes on working after the exceptions.
    EXPECT_EQ(GlobalVar::jniGetPackageName(), "com.zeltostudio.robot.test");
}

// Repeats each bad call three times and still expects a single log line for it, so a bridge that
// logged every attempt would show 3 where 1 is wanted.
TEST_F(JniHostTest, MissingClassesMethodsAndUnfitSignaturesAreLoggedOnceAndSkipped) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        showBannerAdmob();  // a known class this host lacks (reported when the library loaded)
        zelto::host::callVoid("com/zeltostudio/library/NoSuchWrapper", "show", "()V");
        zelto::host::callBool(zelto::host::kCreativeWrapper, "noSuchMethod", "()Z");
        // A signature that does not fit the arguments must never reach the VM.
        EXPECT_EQ(zelto::host::callInt(zelto::host::kCreativeWrapper, "getVersionSDK", "(I)I", {std::string("x")}), 0);
        // Here the arguments fit, as there are none, but the signature promises a boolean while
        // callInt wants an int; the return type alone must be enough to refuse it.
        EXPECT_EQ(zelto::host::callInt(zelto::host::kCreativeWrapper, "getVersionSDK", "()Z"), 0);
    }
    // Zero, because that class was already reported before this capture began.
    EXPECT_EQ(log.count("AdmobWrapper not found"), 0);
    EXPECT_EQ(log.count("NoSuchWrapper not found"), 1);
    EXPECT_EQ(log.count("noSuchMethod()Z not found"), 1);
    EXPECT_EQ(log.count("getVersionSDK(I)I does not fit"), 1);
    EXPECT_EQ(log.count("getVersionSDK()Z does not fit"), 1);
    EXPECT_TRUE(takeJavaCalls().empty());
    EXPECT_EQ(testjvm::env()->ExceptionCheck(), JNI_FALSE);
    // The refused signatures must not spoil later use of the same method: with its proper
    // signature it still answers 34.
    EXPECT_EQ(getVersionSDK(), 34);
}

// Makes two bridge calls from a plain std::thread and expects the same answers as on the test's
// thread.
TEST_F(JniHostTest, ACallFromAThreadTheVmDoesNotKnowAttachesIt) {
    std::string model;
    int sdk = 0;
    // Starts as JNI_OK, a value the check below rejects, so the test cannot pass unless the thread
    // really asked the VM.
    jint before = JNI_OK;
    std::thread t([&] {
        JNIEnv* e = nullptr;
        // GetEnv reports the thread's state without attaching it, so it must come before the first
        // bridge call; afterwards the thread would already be known to the VM.
        before = testjvm::vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
        model = GlobalVar::jniGetDeviceModel();
        sdk = getVersionSDK();
    });
    t.join();
    EXPECT_EQ(before, JNI_EDETACHED);
    EXPECT_EQ(model, "Pixel \xF0\x9F\x98\x80 \xC3\xBC");
    EXPECT_EQ(sdk, 34);
    EXPECT_EQ(takeJavaCalls(), (std::vector<std::string>{"CreativeWrapper.getDeviceModel()",
                                                         "CreativeWrapper.getVersionSDK()"}));
}

TEST_F(JniHostTest, CallsKeepNoReferenceToTheirArgumentsOrResults) {
    JNIEnv* e = testjvm::env();
    jclass cw = testjvm::creativeWrapper();
    jmethodID live = e->GetStaticMethodID(cw, "liveHandedOut", "()I");
    // This first count is thrown away; the verdict is the second one, after the loop.
    e->CallStaticIntMethod(cw, live);
    // All within one native frame: a reference the bridge forgot to delete would keep its
    // string reachable until the frame ends, so the collection could not clear it.
    ASSERT_EQ(e->PushLocalFrame(16), JNI_OK);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(zelto::host::callString(zelto::host::kCreativeWrapper, "freshText",
                                          "(Ljava/lang/String;)Ljava/lang/String;", {std::string("abc")}),
                  "abc!");
    }
    // Has to come before PopLocalFrame: popping frees every local reference made in the frame, so
    // a leak would no longer show.
    EXPECT_EQ(e->CallStaticIntMethod(cw, live), 0);
    e->PopLocalFrame(nullptr);
}

// Fires the Java callbacks on the test's own thread, where they take effect before the call
// returns and no frame has to be stepped.
TEST_F(JniHostTest, HostCallbacksFromJavaPauseResumeAndReportTheScreenshot) {
    CreativeWrapperListener::install(); // as the application does
    JNIEnv* e = testjvm::env();
    jclass cw = testjvm::creativeWrapper();
    // ASSERT inside a lambda returns from the lambda only, so after a failure here the test goes
    // on to its next line.
    auto fire = [&](const char* name) {
        e->CallStaticVoidMethod(cw, e->GetStaticMethodID(cw, name, "()V"));
        ASSERT_EQ(e->ExceptionCheck(), JNI_FALSE) << name;
    };
    auto* director = eng::Director::getInstance();
    // The director must be running first, or the check that the pause stopped it would prove
    // nothing.
    director->startAnimation();
    hoststandin::audioCalls().clear();

    fire("firePaused");
    EXPECT_FALSE(director->isAnimating());
    EXPECT_EQ(hoststandin::audioCalls(), std::vector<std::string>{"pauseAll"});
    fire("fireResumed");
    EXPECT_TRUE(director->isAnimating());
    // audioCalls is not emptied by reading it, so the list still holds the earlier "pauseAll" in
    // front of the new entry.
    EXPECT_EQ(hoststandin::audioCalls(), (std::vector<std::string>{"pauseAll", "resumeAll"}));

    for (const char* path : {"/sdcard/Pictures/shot 1.png", ""}) {
        // The capture must be renewed for each path. The empty path searches for the bare
        // "Screenshot Captured: ", which would also match the first path's line and give 2 instead
        // of 1.
        LogCapture log;
        jstring s = e->NewStringUTF(path);
        e->CallStaticVoidMethod(cw, e->GetStaticMethodID(cw, "fireScreenshot", "(Ljava/lang/String;)V"), s);
        e->DeleteLocalRef(s);
        ASSERT_EQ(e->ExceptionCheck(), JNI_FALSE);
        EXPECT_EQ(log.count(std::string("Screenshot Captured: ") + path), 1) << path;
    }
}

// Fires the same callbacks from a second Java thread and checks that nothing happens until
// stepFrame runs on the test's thread.
TEST_F(JniHostTest, HostCallbacksFromAnotherJavaThreadRunOnTheGameThreadAtTheNextFrame) {
    // Any call into the director or the audio manager off the game thread fails the test.
    std::vector<std::string> violations;
    std::mutex violationsMutex;
    // The handler may run on either thread, hence the mutex. It refers to locals of this test, so
    // the previous handler has to be put back before they go out of scope.
    auto previous = eng::GameThread::setViolationHandler([&](const char* what) {
        std::lock_guard<std::mutex> lock(violationsMutex);
        violations.push_back(what);
    });
    CreativeWrapperListener::install(); // as the application does
    auto* director = eng::Director::getInstance();
    director->startAnimation();
    hoststandin::audioCalls().clear();
    // This reference is used on the threads started below. A JNI local reference is valid only on
    // the thread that made it, so creativeWrapper() has to hand out a global one.
    jclass cw = testjvm::creativeWrapper();
    LogCapture log;
    // Android's UI thread: a Java thread other than the game's, reporting through Java.
    auto fromUiThread = [&](const char* method, const char* sig, const char* arg) {
        std::thread t([&] {
            JNIEnv* e = zelto::jni::currentEnv();
            ASSERT_TRUE(e);
            jmethodID m = e->GetStaticMethodID(cw, method, sig);
            if (arg) {
                jstring s = e->NewStringUTF(arg);
                e->CallStaticVoidMethod(cw, m, s);
                e->DeleteLocalRef(s);
            } else {
                e->CallStaticVoidMethod(cw, m);
            }
            EXPECT_EQ(e->ExceptionCheck(), JNI_FALSE) << method;
        });
        // Joining makes the checks that follow certain: the callback has fully returned, so an
        // unchanged director means the work was put off, not that it is still on its way.
        t.join();
    };

    fromUiThread("firePaused", "()V", nullptr);
    EXPECT_TRUE(director->isAnimating()) << "acted on the host's thread";
    EXPECT_TRUE(hoststandin::audioCalls().empty());
    // The pause takes effect inside this step, on the thread that calls it.
    director->stepFrame(1.0f / 60);
    EXPECT_FALSE(director->isAnimating());
    EXPECT_EQ(hoststandin::audioCalls(), std::vector<std::string>{"pauseAll"});

    // While the frame loop is stopped: the resume still reaches the game at its next tick,
    // and the screenshot's message comes from the game thread with the text read in time.
    fromUiThread("fireResumed", "()V", nullptr);
    // By now the string's local reference is deleted and its thread has ended before the message
    // is logged, so the text must have been copied out during the callback.
    fromUiThread("fireScreenshot", "(Ljava/lang/String;)V", "/sdcard/Pictures/shot 2.png");
    EXPECT_EQ(log.count("Screenshot Captured"), 0);
    // One step must deliver both waiting callbacks, even though the director is not animating when
    // it begins.
    director->stepFrame(1.0f / 60);
    EXPECT_TRUE(director->isAnimating());
    EXPECT_EQ(hoststandin::audioCalls(), (std::vector<std::string>{"pauseAll", "resumeAll"}));
    EXPECT_EQ(log.count("Screenshot Captured: /sdcard/Pictures/shot 2.png"), 1);

    eng::GameThread::setViolationHandler(previous);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(violations.empty()) << violations.front();
}

// Uses TEST without the fixture, since the conversions are plain functions and run without a VM.
TEST(JniStrings, ConversionReplacesIllFormedInputAndRoundTripsTheRest) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // Each byte that cannot be part of a valid sequence becomes its own U+FFFD, so the three bytes
    // of an encoded surrogate give three. The literal "a\xFF" "b" is split because a hex escape
    // would otherwise swallow the b. The NUL row passes its length explicitly, as the string would
    // otherwise end after the a.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xBC", u"\u00fc"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF" "b", u"a\uFFFDb"},             // stray byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xE2\x82", u"\uFFFD\uFFFD"},            // cut sequence
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zelto::jni::utf8ToUtf16(c.utf8), c.utf16);
    }
    // The emoji is stored as the surrogate pair D83D DE00, which must be joined into one four-byte
    // sequence, not written as two three-byte ones.
    EXPECT_EQ(zelto::jni::utf16ToUtf8(u"\U0001F600\u00fc"), "\xF0\x9F\x98\x80\xC3\xBC");
    // A high surrogate with no partner has no valid UTF-8 form and becomes EF BF BD, the encoding
    // of U+FFFD.
    EXPECT_EQ(zelto::jni::utf16ToUtf8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");
}

} // namespace
