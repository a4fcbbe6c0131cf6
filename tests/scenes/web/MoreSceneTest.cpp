// The more-apps scene on the real web view: the maker's brand page from a loopback server (host
// 127.0.0.1) in both languages, with links to the page's exit address, to another site's address
// that carries it, to another page of the maker's site, to another site, to a page that cannot be
// reached and to links the server redirects to another site or to the exit address; brand pages
// that redirect at once to the exit address or to another site, one with frames of its own site
// and of another one, and one that cannot be reached. The loader, the exit through the curtain to
// the robot menu, the system browser with a fresh scene, the message box and the back key.
#include "Classes/shell/KidsCategory.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Classes/frames/TKB0700_SceneMore.h"
#include "Classes/frames/TKB0700_SceneTokoZelto.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "scenes/web/WebSceneFixture.h"

using namespace webscenetest;
using eng::Vec2;

namespace {

class MoreSceneTest : public WebSceneTest {
protected:
    enum class FirstPage { Links, Slow, Framed, RedirectsToExit, RedirectsElsewhere };

    std::string exitAddress() const { return server->url("/brand/done"); }
    // The links of the brand page, left to right.
    std::vector<std::string> links() const {
        return {"/brand/done",                                  // 0: the exit address
                otherSite() + "/apps/go?next=" + exitAddress(), // 1: another site's address carrying it
                "/brand/robots",                                // 2: another page of the maker's site
                otherSite() + "/apps/robots",                   // 3: another site
                "/brand/redirect-out",                          // 4: redirected to another site
                "http://127.0.0.1:" + std::to_string(deadPort) + "/brand/gone", // 5: unreachable
                "/brand/finish"};                               // 6: redirected to the exit address
    }
    void serve(const testnet::HttpRequestSeen& r, testnet::Connection& c) override {
        const std::string html = htmlHeader();
        if (r.path.rfind("/brand?lang=", 0) == 0) {
            const FirstPage kind = firstPage;
            if (kind == FirstPage::RedirectsToExit) {
                c.respond(302, "", "Location: /brand/done?from=start\r\n");
                return;
            }
            if (kind == FirstPage::RedirectsElsewhere) {
                c.respond(302, "", "Location: " + otherSite() + "/apps/landing\r\n");
                return;
            }
            if (kind == FirstPage::Slow) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            c.respond(200, "<html><body style='margin:0;background:#e1bee7'>" + linkRow(links()) +
                               (kind == FirstPage::Framed ? framesHtml("/brand", "/apps") : "") + "</body></html>", html);
        } else if (r.path == "/brand/finish") {
            c.respond(302, "", "Location: /brand/done\r\n");
        } else if (r.path == "/brand/redirect-out") {
            c.respond(302, "", "Location: " + otherSite() + "/apps/elsewhere\r\n");
        } else if (r.path == "/apps/ad") {
            c.respond(200, "<html><body><script>setTimeout(function() { location.href = '/apps/ad?next'; }, 100);"
                           "</script></body></html>", html);
        } else if (r.path.rfind("/brand/", 0) == 0 || r.path.rfind("/apps/", 0) == 0) {
            c.respond(200, "<html><body style='background:#fff9c4'>" + r.path + "</body></html>", html);
        } else {
            c.respond(404, "<html><body>missing</body></html>", html);
        }
    }

    static TKB0700_SceneMore* more() { return layer<TKB0700_SceneMore>(); }
    TKB0700_SceneMore* openMore(int language = LANG_EN) {
        GlobalVar::setLanguage(language);
        GlobalVar::getLanguage();
        run(TKB0700_SceneMore::scene());
        return more();
    }
    bool shown(TKB0700_SceneMore* s) {
        return realUntil([s] { return s->pageLoaded && s->webView && s->webView->hasPicture(); });
    }
    // The view fills the screen: the page's top edge is the top of the visible area.
    static Vec2 linkAt(int i) {
        return WebSceneTest::linkAt(i, eng::Director::getInstance()->getVisibleSize().height);
    }
    bool leaving() { return more() && std::get<bool>(member("leaving")); }
    bool reachesMenu() {
        return realUntil([] { return runningClass() == "TKB0700_SceneMenu"; }, 5);
    }
    // The sounds the audio engine started since the last call, and the ids it stopped.
    struct Audio {
        std::vector<std::string> started;
        std::vector<int> stopped;
    };
    static Audio audio() {
        Audio a;
        for (auto& r : eng::AudioEngine::getBackend()->takeRecords()) {
            if (r.op == "stop") a.stopped.push_back(r.id);
            if (r.op != "play2d") continue;
            std::string p = r.path;
            if (p.rfind(ZeltoRes::respath, 0) == 0) p = p.substr(ZeltoRes::respath.size());
            a.started.push_back(p);
        }
        return a;
    }
    static int count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<int>(std::count(v.begin(), v.end(), s));
    }
    static bool stoppedId(const Audio& a, int id) {
        return std::find(a.stopped.begin(), a.stopped.end(), id) != a.stopped.end();
    }

    std::atomic<FirstPage> firstPage{FirstPage::Links};
};

TEST_F(MoreSceneTest, TheBrandPageInTheLanguageShowsAfterTheLoaderInAFullScreenView) {
    firstPage = FirstPage::Slow;
    const struct {
        int language;
        const char* query;
    } cases[] = {{LANG_EN, "?lang=en"}, {LANG_IN, "?lang=id"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        host->takeAnalytics();
        zelto::host::HostCallLog::clear();
        TKB0700_SceneMore* s = openMore(c.language);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->webView->hasBackend()) << "the browser engine starts on the virtual display";
        EXPECT_EQ(s->address, server->url(std::string("/brand") + c.query));
        EXPECT_EQ(s->exitAddress, exitAddress());

        bool screen = false;
        for (const auto& e : host->takeAnalytics())
            if (e.event == "v4_scn_more_apps")
                for (const auto& [k, v] : e.params)
                    screen |= k == "item_category" && std::get<std::string>(v) == "screen";
        EXPECT_TRUE(screen) << "the screen is reported";
        bool bannerHidden = false;
        for (const auto& r : zelto::host::HostCallLog::take())
            bannerHidden |= r.method == "hideBanner" && r.classPath == zelto::host::kAdsWrapper;
        EXPECT_TRUE(bannerHidden);

        const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
        EXPECT_FLOAT_EQ(s->webView->getPositionX(), visible.width / 2);
        EXPECT_FLOAT_EQ(s->webView->getPositionY(), visible.height / 2);
        EXPECT_FLOAT_EQ(s->webView->getContentSize().width, visible.width);
        EXPECT_FLOAT_EQ(s->webView->getContentSize().height, visible.height);
        EXPECT_FLOAT_EQ(s->webView->getAnchorPoint().x, 0.5f);
        EXPECT_FLOAT_EQ(s->webView->getAnchorPoint().y, 0.5f);
        auto* white = dynamic_cast<eng::ColorLayer*>(s->getChildren().at(0));
        ASSERT_NE(white, nullptr) << "a white layer under everything";
        EXPECT_EQ(white->getColor(), eng::Color3B::white());
        EXPECT_EQ(white->getOpacity(), 255);

        // While the page is on its way: the loader spins, the view is hidden.
        const float turned = s->loader->getRotation();
        frames(10);
        EXPECT_NE(s->loader->getRotation(), turned);
        EXPECT_TRUE(s->loader->isVisible());
        EXPECT_FALSE(s->webView->isVisible());
        EXPECT_FALSE(s->pageLoaded);

        ASSERT_TRUE(shown(s));
        EXPECT_TRUE(s->webView->isVisible());
        EXPECT_FALSE(s->loader->isVisible());
        EXPECT_EQ(s->webView->getURL(), s->address);
        EXPECT_EQ(timesServed(std::string("/brand") + c.query), 1);
        EXPECT_TRUE(openedInBrowser().empty());
        EXPECT_EQ(runningClass(), "TKB0700_SceneMore");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MoreSceneTest, AnAddressContainingTheExitAddressLeavesForTheMenu) {
    const auto hrefs = links();
    for (int i : {0, 1, 6}) {
        SCOPED_TRACE(hrefs[i]);
        TKB0700_SceneMore* s = openMore();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(shown(s));
        ASSERT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
        openedInBrowser();
        audio();

        tap(linkAt(i));
        ASSERT_TRUE(realUntil([&] { return leaving(); }, 10));
        EXPECT_EQ(s->webView, nullptr) << "the web view goes at once";
        EXPECT_EQ(find("webView"), nullptr);
        const Audio a = audio();
        EXPECT_EQ(count(a.started, "sfx/touch.ogg"), 1);
        EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
        ASSERT_TRUE(reachesMenu());
        EXPECT_TRUE(openedInBrowser().empty()) << "the exit address is never handed to the system browser";
        realSeconds(0.5); // the menu's curtain opens
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MoreSceneTest, ABrandPageThatRedirectsToTheExitAddressLeavesWithoutShowing) {
    firstPage = FirstPage::RedirectsToExit;
    TKB0700_SceneMore* s = openMore();
    ASSERT_NE(s, nullptr);
    bool viewShown = false;
    ASSERT_TRUE(realUntil([&] {
        if (TKB0700_SceneMore* m = more(); m && m->webView && m->webView->isVisible()) viewShown = true;
        return runningClass() == "TKB0700_SceneMenu";
    }));
    EXPECT_FALSE(viewShown);
    EXPECT_TRUE(served("/brand/done?from=start"));
    EXPECT_TRUE(openedInBrowser().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MoreSceneTest, BeforeAPageHasLoadedARedirectToAnotherSiteLoadsInPlace) {
    firstPage = FirstPage::RedirectsElsewhere;
    TKB0700_SceneMore* s = openMore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(shown(s));
    EXPECT_EQ(s->webView->getURL(), otherSite() + "/apps/landing");
    EXPECT_TRUE(s->webView->isVisible());
    EXPECT_FALSE(s->loader->isVisible());
    realSeconds(0.3);
    EXPECT_TRUE(openedInBrowser().empty());
    EXPECT_EQ(more(), s);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MoreSceneTest, AnyOtherAddressAfterThePageLoadedGoesToTheSystemBrowserAndAFreshScene) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    const auto hrefs = links();
    const std::pair<int, std::string> cases[] = {{2, server->url("/brand/robots")},
                                                 {3, hrefs[3]},
                                                 {4, otherSite() + "/apps/elsewhere"},
                                                 {5, hrefs[5]}};
    for (const auto& [i, opens] : cases) {
        SCOPED_TRACE(hrefs[i]);
        TKB0700_SceneMore* s = openMore();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(shown(s));
        const int brandLoads = timesServed("/brand?lang=en");
        openedInBrowser();
        audio();

        tap(linkAt(i));
        EXPECT_EQ(awaitOpenedInBrowser(), (std::vector<std::string>{opens}));
        // Replaced at once, not through the curtain: no sound, no leaving.
        TKB0700_SceneMore* fresh = more();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, s);
        EXPECT_FALSE(leaving());
        EXPECT_FALSE(ZeltoGUI::shouldShowTransition);
        EXPECT_TRUE(audio().started.empty());
        // The fresh scene loads the brand page again and shows it; nothing more is opened.
        ASSERT_TRUE(shown(fresh));
        EXPECT_EQ(timesServed("/brand?lang=en"), brandLoads + 1);
        EXPECT_TRUE(fresh->webView->isVisible());
        EXPECT_FALSE(fresh->loader->isVisible());
        EXPECT_TRUE(openedInBrowser().empty());
    }
    EXPECT_TRUE(boxes.empty());
}

// In the children's category the maker's other apps are reached only through the parental gate:
// the page hidden while it asks; closed, the page is back and nothing opened; passed, the address
// opens in the system browser and a fresh scene follows.
TEST_F(MoreSceneTest, InTheChildrensCategoryTheOtherAppsWaitForTheParentalGate) {
    KidsCategory::setEnabled(true);
    const auto hrefs = links();
    TKB0700_SceneMore* s = openMore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(shown(s));
    openedInBrowser();
    tap(linkAt(3));
    ASSERT_TRUE(realUntil([] { return gate() != nullptr; }, 10));
    EXPECT_FALSE(s->webView->isVisible());
    realSeconds(0.7);
    EXPECT_TRUE(openedInBrowser().empty());
    backKey();
    ASSERT_TRUE(realUntil([&] { return gate() == nullptr && s->webView && s->webView->isVisible(); }, 5));
    EXPECT_EQ(more(), s) << "the same scene, not left";
    EXPECT_FALSE(leaving());
    EXPECT_TRUE(openedInBrowser().empty());

    realSeconds(0.6);
    tap(linkAt(3));
    ASSERT_TRUE(realUntil([] { return gate() != nullptr; }, 10));
    passGate();
    EXPECT_EQ(awaitOpenedInBrowser(), (std::vector<std::string>{hrefs[3]}));
    ASSERT_TRUE(realUntil([&] { return more() != nullptr && more() != s; }, 5)) << "a fresh scene";
}

TEST_F(MoreSceneTest, FramesOfTheBrandPageLoadInPlaceAndNeverReachTheSystemBrowser) {
    firstPage = FirstPage::Framed;
    TKB0700_SceneMore* s = openMore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(shown(s));
    openedInBrowser();
    // The frames that come after the page has loaded would go to the system browser and replace
    // the scene if they were taken for the page's navigations.
    ASSERT_TRUE(realUntil([&] {
        return served("/brand/late-widget") && served("/apps/late-ad", "localhost") &&
               served("/apps/ad?next", "localhost");
    }));
    EXPECT_TRUE(served("/brand/widget"));
    EXPECT_TRUE(served("/apps/ad", "localhost"));
    realSeconds(0.5);
    EXPECT_TRUE(openedInBrowser().empty());
    EXPECT_EQ(more(), s) << "the scene stays";
    EXPECT_FALSE(leaving());
    EXPECT_EQ(timesServed("/brand?lang=en"), 1);
    EXPECT_TRUE(s->webView->isVisible());
    EXPECT_FALSE(s->loader->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MoreSceneTest, ABrandPageThatCannotBeReachedShowsTheStoresMessageBox) {
    ServiceAddress::clearOverride();
    ASSERT_TRUE(ServiceAddress::setLoopbackOverride("http://127.0.0.1:" + std::to_string(deadPort)));
    TKB0700_SceneMore* s = openMore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(realUntil([&] { return !boxes.empty(); }));
    realSeconds(0.3);
    EXPECT_EQ(boxes, (std::vector<std::string>{std::string(TKB0700_SceneTokoZelto::kFailTitle) + "|" +
                                               TKB0700_SceneTokoZelto::kFailText}));
    EXPECT_EQ(boxes.at(0), "Connection Failed|Could not connect to server.\nCheck your internet connection");
    EXPECT_TRUE(s->loader->isVisible());
    EXPECT_FALSE(s->webView->isVisible());
    EXPECT_FALSE(s->pageLoaded);
    EXPECT_EQ(runningClass(), "TKB0700_SceneMore") << "the scene stays";
    EXPECT_TRUE(openedInBrowser().empty());
    backKey();
    EXPECT_TRUE(reachesMenu());
}

TEST_F(MoreSceneTest, TheBackKeyLeavesOnceStoppingTheSoundsForTheMenu) {
    const struct {
        const char* when;
        FirstPage page;
        bool waitForPage;
    } cases[] = {{"while the brand page loads", FirstPage::Slow, false}, {"once it is shown", FirstPage::Links, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        firstPage = c.page;
        TKB0700_SceneMore* s = openMore();
        ASSERT_NE(s, nullptr);
        if (c.waitForPage) {
            ASSERT_TRUE(shown(s));
        } else {
            realSeconds(0.2);
            ASSERT_FALSE(s->pageLoaded);
        }
        const int music = ZeltoAudio::_musicId;
        ASSERT_NE(music, -1) << "the scene plays a game theme";
        const int effect = ZeltoAudio::playEffect("sfx/bubbling");
        ASSERT_NE(effect, -1);
        audio();

        backKey();
        EXPECT_TRUE(leaving());
        EXPECT_EQ(s->webView, nullptr);
        EXPECT_EQ(find("webView"), nullptr);
        Audio a = audio();
        EXPECT_EQ(count(a.started, "sfx/touch.ogg"), 1);
        EXPECT_EQ(count(a.started, "sfx/run.ogg"), 1) << "the curtains close";
        EXPECT_TRUE(stoppedId(a, music)) << "the music stops";
        EXPECT_TRUE(stoppedId(a, effect)) << "the effects stop";
        EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());

        // A second back key while the curtains close does nothing more.
        frames(2);
        backKey();
        a = audio();
        EXPECT_EQ(count(a.started, "sfx/touch.ogg"), 0);
        EXPECT_EQ(count(a.started, "sfx/run.ogg"), 0);
        ASSERT_TRUE(reachesMenu());
        EXPECT_TRUE(openedInBrowser().empty());
        realSeconds(0.5); // the menu's curtain opens
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
