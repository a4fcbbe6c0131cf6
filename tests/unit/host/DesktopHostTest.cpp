/*
 * Checks the desktop host from the game's side: settings text becomes facts, GlobalVar and the
 * other host calls are answered from those facts, and the call log shows what was asked and
 * answered. Tests that need a host install one over a scratch folder, make a call as the game
 * would, then compare the drained log with the expected text. The back end, the children's
 * category, the call log, the file reader and the director are process-wide, so a test sets or
 * clears what it depends on first, and the fixture detaches the back end and resets the category
 * afterwards. The last tests cover sound length, exit, and pause and resume.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "Classes/host/CreativeWrapperListener.h"
#include "Classes/host/HostBridge.h"
#include "Classes/host/backend/UrlOpener.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "HostTestSupport.h"
#include "unit/audio/OggTestFiles.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "unit/host/support/AudioHookRecorder.h"
#include "zelto_settings/BuildSettings.h"

using namespace hosttest;
using zelto::desktop::DesktopHost;
using zelto::desktop::DesktopHostSettings;

namespace {

// The host calls as the plain game makes them (children's category off); the category's refusals
// have their own test below.
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override { KidsCategory::setEnabled(false); }
    // Runs before the fixture's members are destroyed, so the back end is detached while the
    // scratch folder object still exists, and the next test starts without this one's host.
    void TearDown() override {
        zelto::host::setHostBackend(nullptr);
        KidsCategory::reset();
    }
    ScratchDir dir;
};

TEST_F(DesktopHostTest, SettingsLinesSetTheFactsAndBadLinesChangeNothing) {
    // The check is a function rather than an expected struct, so a row names only the fields its
    // text is meant to change.
    struct Case {
        const char* text;
        std::function<bool(const DesktopHostSettings&)> holds;
    };
    // Besides plain pairs, the rows cover spaces around the equals sign, a carriage return before
    // the newline, a last line without a newline, and yes, 1 and off as switch values. A number
    // must be valid as a whole and fit: 12abc is not read as 12, and 99999999999, too large for a
    // 32-bit int, leaves 0.
    const Case cases[] = {
        {"package_name = com.example.x\n", [](auto& s) { return s.packageName == "com.example.x"; }},
        {"version=2.3.4\r\n", [](auto& s) { return s.version == "2.3.4"; }},
        {"device_model=Tab S9\nos_version=Android 14", [](auto& s) { return s.deviceModel == "Tab S9" && s.osVersion == "Android 14"; }},
        {"language=IN", [](auto& s) { return s.languageCode == "IN"; }},
        {"tablet=yes\nhms=1\nnetwork=off", [](auto& s) { return s.tablet && s.hmsAvailable && !s.networkUp; }},
        {"capability=1", [](auto& s) { return s.capabilityCode == 1; }},
        {"# comment\n\n   \ncapability=2", [](auto& s) { return s.capabilityCode == 2; }},
        // Bad values and unknown keys leave the defaults.
        {"tablet=maybe\ncapability=12abc\ncolour=blue\nnetwork", [](auto& s) {
             // The bare word network has no equals sign, so it must not count as switching the
             // network off; networkUp keeps its default of true.
             return !s.tablet && s.capabilityCode == 0 && s.networkUp;
         }},
        {"capability=99999999999", [](auto& s) { return s.capabilityCode == 0; }},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so a value left by an earlier text cannot make a later
        // check pass.
        DesktopHostSettings s;
        zelto::desktop::applySettingsText(c.text, s);
        EXPECT_TRUE(c.holds(s)) << c.text;
    }
    // Untouched settings pin the defaults that the bad-value rows fall back to.
    DesktopHostSettings d;
    EXPECT_EQ(d.packageName, "com.zeltostudio.robot");
    EXPECT_EQ(d.version, "1.0.0");
    EXPECT_EQ(d.languageCode, "EN");
    EXPECT_TRUE(d.networkUp);
}

TEST_F(DesktopHostTest, InstallReadsTheWritableFolderFileThenTheGivenFileThenTheEnvironment) {
    // Has to come before the install, which looks for host_settings.txt in the writable folder.
    eng::FileUtils::getInstance()->setWritablePath(dir.dir());
    {
        // The sources overlap on purpose. Both files give a version, only the first gives package
        // and language, and the second switches the network off while the environment switches it
        // on, so each result below tells which source won.
        FILE* f = std::fopen(dir.file("host_settings.txt").c_str(), "w");
        std::fputs("package_name=from.writable\nversion=9.9\nlanguage=IN\n", f);
        std::fclose(f);
        f = std::fopen(dir.file("extra.txt").c_str(), "w");
        std::fputs("version=3.1.4\nnetwork=0\n", f);
        std::fclose(f);
    }
    ::setenv("ZELTO_HOST_NETWORK", "1", 1);
    ::setenv("ZELTO_HOST_TABLET", "true", 1);
    // The environment is read during this call, so the variables are set just before it and
    // removed right after, which keeps them out of later installs in the same process.
    DesktopHost* host = zelto::desktop::installDesktopHost(dir.file("extra.txt"));
    ::unsetenv("ZELTO_HOST_NETWORK");
    ::unsetenv("ZELTO_HOST_TABLET");
    ASSERT_NE(host, nullptr);
    // Later sources replace single keys, not the whole set: the package survives from the first
    // file, version 9.9 gives way to 3.1.4, and network=0 gives way to the environment's 1.
    EXPECT_EQ(host->settings().packageName, "from.writable");
    EXPECT_EQ(host->settings().version, "3.1.4");
    // The install also passes the version on to the engine, so both places must agree.
    EXPECT_EQ(eng::Application::getVersion(), "3.1.4");
    EXPECT_TRUE(host->settings().networkUp);
    EXPECT_TRUE(host->settings().tablet);
    EXPECT_EQ(host->analyticsPath(), dir.file("analytics.jsonl"));
    EXPECT_TRUE(GlobalVar::isEqualLanguageCode("IN"));
}

TEST_F(DesktopHostTest, GlobalVarHostWrappersAnswerFromTheSettingsAndAreRecorded) {
    DesktopHostSettings s;
    s.packageName = "com.zeltostudio.robot";
    s.deviceModel = "Desk";
    s.osVersion = "Linux 6";
    s.languageCode = "ZH_rHK";
    s.tablet = true;
    s.hmsAvailable = true;
    s.capabilityCode = 1;
    s.networkUp = false;
    DesktopHost* host = installHost(dir, s);
    // Taken from the build settings, so the expected links follow whatever store address is
    // configured.
    const std::string store = zelto::settings::storeWebUrl();
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> recorded;
    };
    // Each row lists the complete log of one call in order, so an extra, missing or reordered host
    // call fails. Sharing first asks for the package name to build its link, and the opened
    // address is logged ahead of the share itself. In the other-app row the link carries & and =
    // as %26 and %3D, which keeps the package a single id value, while the method's own record
    // shows the raw argument.
    const Case cases[] = {
        {"language match ignores case", [] { GlobalVar::isEqualLanguageCode("zh_rhk"); },
         {"CreativeWrapper.isEqualLanguageCode(zh_rhk)=true"}},
        {"language other", [] { GlobalVar::isEqualLanguageCode("EN"); }, {"CreativeWrapper.isEqualLanguageCode(EN)=false"}},
        {"package", [] { GlobalVar::jniGetPackageName(); }, {"CreativeWrapper.getPackageName()=com.zeltostudio.robot"}},
        {"network down", [] { GlobalVar::jniHasInternet(); }, {"CreativeWrapper.hasInternetAccess()=false"}},
        {"capability", [] { GlobalVar::jniGetDeviceCapabilityCode(); }, {"CreativeWrapper.getDeviceCapabilityCode()=1"}},
        {"model", [] { GlobalVar::jniGetDeviceModel(); }, {"CreativeWrapper.getDeviceModel()=Desk"}},
        {"os", [] { GlobalVar::jniGetDeviceOSVersion(); }, {"CreativeWrapper.getDeviceOSVersion()=Linux 6"}},
        {"tablet", [] { GlobalVar::jniIsTablet(); }, {"CreativeWrapper.isTablet()=true"}},
        {"hms", [] { GlobalVar::isHMSServiceAvailable(); }, {"CreativeWrapper.isHMSServiceAvailable()=true"}},
        {"share", [] { GlobalVar::jniShareApp(); },
         {"CreativeWrapper.getPackageName()=com.zeltostudio.robot",
          "system.openURL(" + store + "/store/apps/details?id=com.zeltostudio.robot)=recorded",
          "CreativeWrapper.shareText(" + store + "/store/apps/details?id=com.zeltostudio.robot)="}},
        {"rate", [] { GlobalVar::jniShowRate(); },
         {"system.openURL(" + store + "/store/apps/details?id=com.zeltostudio.robot)=recorded",
          "CreativeWrapper.showRate()="}},
        {"other app, package encoded", [] { GlobalVar::jniOpenOtherApps("com.x&y=z"); },
         {"system.openURL(" + store + "/store/apps/details?id=com.x%26y%3Dz)=recorded",
          "CreativeWrapper.openOtherApp(com.x&y=z)="}},
        {"ad facade is recorded",
         [] {
             // These return nothing, so their records end at the equals sign; the app-open ad is
             // logged under its own wrapper name.
             ZeltoAds::showBanner();
             ZeltoAds::changeBannerToBottom();
             ZeltoAds::showAppOpenAdIfReady();
         },
         {"AdsWrapper.showBanner()=", "AdsWrapper.changeBannerToBottom()=", "AppOpenAdWrapper.showAdIfAvailable()="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(takeCalls(), c.recorded);
    }
    // The answer was false in the network row above; changing the installed host must show at
    // once, without a new install.
    host->setNetworkUp(true);
    EXPECT_TRUE(GlobalVar::jniHasInternet());
}

TEST_F(DesktopHostTest, OnlyWebAddressesAreHandedToTheSystem) {
    struct Case {
        std::string url;
        std::string result;
    };
    // The scheme is matched without regard to case, and a web scheme alone is not enough: an
    // address with a space in it is refused too. Refused addresses are still logged, with their
    // result.
    const Case cases[] = {
        {"https://example.com/page?q=1", "recorded"},
        {"HTTP://EXAMPLE.COM/", "recorded"},
        {"file:///etc/passwd", "refused"},
        {"javascript:alert(1)", "refused"},
        {"intent://scan/#Intent;end", "refused"},
        {"https://example.com/a b", "refused"},
        {"", "refused"},
    };
    zelto::host::HostCallLog::clear();
    for (const auto& c : cases) {
        GlobalVar::jniShowUrl(c.url);
        EXPECT_EQ(takeCalls(), std::vector<std::string>{"system.openURL(" + c.url + ")=" + c.result}) << c.url;
    }
}

// In the children's category every host call that leaves the game (a page, a store page, the
// share sheet, mail, another app, a social or games service) reaches the host only from inside a
// way out that the parental gate let through; otherwise it is logged and nothing is called.
TEST_F(DesktopHostTest, WayOutsReachTheHostOnlyThroughThePassedGate) {
    DesktopHostSettings s;
    s.packageName = "com.zeltostudio.robot";
    installHost(dir, s);
    struct Case {
        const char* hostCall;
        std::function<void()> call;
        const char* method; // the host method recorded when it goes
    };
    const Case cases[] = {
        {"openURL", [] { GlobalVar::jniShowUrl("https://example.com/"); }, "openURL"},
        {"shareText", [] { GlobalVar::jniShareApp(); }, "shareText"},
        {"showRate", [] { GlobalVar::jniShowRate(); }, "showRate"},
        {"openOtherApp", [] { GlobalVar::jniOpenOtherApps("com.other.app"); }, "openOtherApp"},
        {"showMore", [] { showMore(); }, "showMore"},
        {"showMail", [] { showMail("a@example.com", "s", "b"); }, "showMail"},
        {"share", [] { shareFB("text"); }, "share"},
        {"login", [] { loginFB(); }, "login"},
        {"openLeaderboard", [] { GPGOpenLeaderboard("board"); }, "openLeaderboard"},
    };
    // Taking the records empties the log, so a second use returns only what was called since the
    // first.
    auto methods = [] {
        std::vector<std::string> out;
        for (auto& r : zelto::host::HostCallLog::take()) out.push_back(r.method);
        return out;
    };
    std::vector<std::string> lines;
    int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
    for (bool on : {true, false}) {
        KidsCategory::setEnabled(on);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.hostCall) + (on ? " (category on)" : " (category off)"));
            zelto::host::HostCallLog::clear();
            lines.clear();
            c.call();
            auto called = methods();
            // Looks for the method among the records instead of comparing the whole list, because
            // one call may log several; sharing, for instance, also logs the package query and the
            // opened link.
            const bool reached = std::find(called.begin(), called.end(), c.method) != called.end();
            EXPECT_EQ(reached, !on);
            if (on) {
                // One refusal gives exactly one line, even for calls that would go on to make
                // further host calls. The assertion also guards the access to lines[0] below.
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find(std::string("refused ") + c.hostCall), std::string::npos) << lines[0];
                // What the refused call would have opened is not logged.
                EXPECT_EQ(lines[0].find("example.com"), std::string::npos);
            }
            KidsCategory::setEnabled(on);
            // The same call run as a passed way out must reach the host with the category on as
            // well as off.
            KidsCategory::runPassed(c.call);
            called = methods();
            EXPECT_NE(std::find(called.begin(), called.end(), c.method), called.end()) << "through the gate";
        }
    }
    eng::removeLogHook(hook);
}

// Neutral means an empty string, false or zero by return type, so callers need no check for a back
// end.
TEST_F(DesktopHostTest, WithoutABackEndEveryCallIsNeutralAndStillRecorded) {
    zelto::host::setHostBackend(nullptr);
    zelto::host::HostCallLog::clear();
    EXPECT_EQ(GlobalVar::jniGetPackageName(), "");
    EXPECT_FALSE(GlobalVar::jniHasInternet());
    EXPECT_EQ(GlobalVar::jniGetDeviceCapabilityCode(), 0);
    EXPECT_EQ(hostGetSoundDuration("sfx/touch.ogg"), 0.0f);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"CreativeWrapper.getPackageName()=",
                                                     "CreativeWrapper.hasInternetAccess()=false",
                                                     "CreativeWrapper.getDeviceCapabilityCode()=0",
                                                     "CreativeWrapper.getSoundDuration(sfx/touch.ogg)=0"}));
}

TEST_F(DesktopHostTest, TheCallLogKeepsTheNewestRecordsWhenNobodyDrainsIt) {
    zelto::host::setHostBackend(nullptr);
    zelto::host::HostCallLog::clear();
    const size_t extra = 10;
    // Numbers the toasts from 0, ten more than the log holds, so 0 to 9 are pushed out and the
    // oldest one kept carries the text 10.
    for (size_t i = 0; i < zelto::host::HostCallLog::kCapacity + extra; ++i) displayToast(std::to_string(i).c_str());
    EXPECT_EQ(zelto::host::HostCallLog::dropped(), extra);
    auto recs = zelto::host::HostCallLog::take();
    ASSERT_EQ(recs.size(), zelto::host::HostCallLog::kCapacity);
    EXPECT_EQ(std::get<std::string>(recs.front().args[0]), std::to_string(extra));
    // Taking the records also sets the dropped count back to zero.
    EXPECT_EQ(zelto::host::HostCallLog::dropped(), 0u);
    EXPECT_TRUE(zelto::host::HostCallLog::take().empty());
}

// Reads files through a replaceable reader, as the encrypted-resource reader does: stored bytes
// are XOR-ed, and only this reader can give back the real sound.
class XorFileUtils : public eng::FileUtils {
public:
    // XOR with the same byte undoes itself, so this one loop restores what the test scrambled with
    // 0x5A.
    eng::Data getDataFromFile(const std::string& filename) override {
        eng::Data d = eng::FileUtils::getDataFromFile(filename);
        for (auto& b : d) b ^= 0x5A;
        return d;
    }
};

TEST_F(DesktopHostTest, SoundDurationIsMeasuredFromTheOggFileThroughTheFileReader) {
    installHost(dir);
    const std::vector<uint8_t> tone = testaudio::encodeTone(1.5, 22050);
    ASSERT_FALSE(tone.empty());
    {
        FILE* f = std::fopen(dir.file("tone.ogg").c_str(), "wb");
        std::fwrite(tone.data(), 1, tone.size(), f);
        std::fclose(f);
        f = std::fopen(dir.file("not_ogg.ogg").c_str(), "wb");
        std::fputs("this is no vorbis stream at all", f);
        std::fclose(f);
    }
    // The tolerance allows a hundredth of a second around the encoded 1.5; a missing file and one
    // that is not Vorbis both give exactly 0.
    EXPECT_NEAR(hostGetSoundDuration(dir.file("tone.ogg")), 1.5f, 0.01f);
    EXPECT_EQ(hostGetSoundDuration(dir.file("missing.ogg")), 0.0f);
    EXPECT_EQ(hostGetSoundDuration(dir.file("not_ogg.ogg")), 0.0f);

    std::vector<uint8_t> scrambled = tone;
    for (auto& c : scrambled) c ^= 0x5A;
    FILE* f = std::fopen(dir.file("enc.ogg").c_str(), "wb");
    std::fwrite(scrambled.data(), 1, scrambled.size(), f);
    std::fclose(f);
    // With the ordinary reader the scrambled bytes are no sound. That makes the 1.5 seconds
    // measured below, from the same path, proof that the bytes come through the replaceable reader
    // and that the earlier 0 was not kept.
    EXPECT_EQ(hostGetSoundDuration(dir.file("enc.ogg")), 0.0f);
    eng::FileUtils::setDelegate(new XorFileUtils());
    EXPECT_NEAR(hostGetSoundDuration(dir.file("enc.ogg")), 1.5f, 0.01f);
    // Drops the replaced reader, which would otherwise go on XOR-ing files read by later tests.
    eng::FileUtils::destroyInstance();
}

TEST_F(DesktopHostTest, ExitEndsTheAudioManagerBeforeTheEngine) {
    // A new director is not ended yet, so the recorded "engine running" can only mean that the
    // audio end came first. The reset at the close keeps the ended director from later tests.
    eng::Director::reset();
    hoststandin::audioCalls().clear();
    GlobalVar::jniExitApp();
    EXPECT_EQ(hoststandin::audioCalls(), std::vector<std::string>{"end(engine running)"});
    EXPECT_TRUE(eng::Director::getInstance()->isEnded());
    eng::Director::reset();
}

TEST_F(DesktopHostTest, ListenerPausesAndResumesTheFrameLoopAndSound) {
    eng::Director::reset();
    // Fetched after the reset, so it is the same director that the listener acts on.
    auto* d = eng::Director::getInstance();
    hoststandin::audioCalls().clear();
    CreativeWrapperListener::onAppPaused();
    EXPECT_FALSE(d->isAnimating());
    CreativeWrapperListener::onAppResumed();
    EXPECT_TRUE(d->isAnimating());
    EXPECT_EQ(hoststandin::audioCalls(), (std::vector<std::string>{"pauseAll", "resumeAll"}));

    std::vector<std::string> lines;
    int id = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
    // An empty path is still reported; the line then stops after the colon and space.
    CreativeWrapperListener::onCopyFileToSDSuccess("");
    // Removed before the checks, because ASSERT_EQ may return early and the hook refers to the
    // local lines.
    eng::removeLogHook(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ZELTOLOG | Screenshot Captured: ");
    eng::Director::reset();
}

} // namespace
