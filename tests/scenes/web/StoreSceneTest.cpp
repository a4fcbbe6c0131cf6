// The store scene on the real web view: pages from a loopback server that stand for the store's
// site (host 127.0.0.1), with links inside it, to other sites and look-alike hosts, and to a
// store page that cannot be reached; store pages with frames of the store and of other sites. The
// link policy, history and the back key, the failed load (the native message box, asked for
// through the platform services), reload and close.
#include "Classes/shell/KidsCategory.h"
#include <atomic>
#include <chrono>
#include <thread>

#include "Classes/frames/TKB0700_SceneTokoZelto.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "scenes/web/WebSceneFixture.h"

using namespace webscenetest;
using eng::Vec2;

namespace {

class StoreTest : public WebSceneTest {
protected:
    // The links of the first page, left to right, each 150 x 100 CSS pixels at the same height.
    std::vector<std::string> links() const {
        return {"/merch/page2",
                "http://localhost:" + std::to_string(port) + "/merch/page2",
                "http://127.0.0.1.evil.test/",
                "http://evilstore.example/",
                "http://evil.example/?x=127.0.0.1",
                "http://127.0.0.1:" + std::to_string(deadPort) + "/merch/gone"};
    }
    // With framedPages, the first page has a seventh link, which the server redirects to another
    // site, and frames: the store's own and another site's, which moves itself on once loaded;
    // once the page has loaded it adds one of each more. The second page has another site's frame.
    std::vector<std::string> framedLinks() const {
        auto l = links();
        l.push_back("/merch/redirect-out");
        return l;
    }
    void serve(const testnet::HttpRequestSeen& r, testnet::Connection& c) override {
        const std::string html = htmlHeader();
        if (r.path.rfind("/merch/com.example.robots/android", 0) == 0) {
            if (slowFirstPage) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            c.respond(200, "<html><body style='margin:0;background:#ffe0b2'>" +
                               linkRow(framedPages ? framedLinks() : links()) + (framedPages ? framesHtml("/merch", "/merch") : "") +
                               "</body></html>", html);
        } else if (r.path == "/merch/page2") {
            const std::string frame = framedPages ? "<iframe src='" + otherSite() + "/merch/page2-ad'></iframe>" : "";
            c.respond(200, "<html><body style='background:#c8e6c9'>page two" + frame + "</body></html>", html);
        } else if (r.path == "/merch/ad") {
            c.respond(200, "<html><body><script>setTimeout(function() { location.href = '/merch/ad?next'; }, 100);"
                           "</script></body></html>", html);
        } else if (r.path == "/merch/redirect-out") {
            c.respond(302, "", "Location: " + otherSite() + "/merch/elsewhere\r\n");
        } else if (r.path.rfind("/merch/", 0) == 0 && r.path != "/merch/gone") {
            c.respond(200, "<html><body style='background:#fff9c4'>" + r.path + "</body></html>", html);
        } else {
            c.respond(404, "<html><body>missing</body></html>", html);
        }
    }

    static TKB0700_SceneTokoZelto* store() { return layer<TKB0700_SceneTokoZelto>(); }
    TKB0700_SceneTokoZelto* openStore() {
        run(TKB0700_SceneTokoZelto::scene());
        return store();
    }
    bool shown(TKB0700_SceneTokoZelto* s) {
        return realUntil([s] { return s->pageLoaded && s->webView && s->webView->hasPicture(); });
    }
    // The page's top edge lies at world y 643, under the header.
    static Vec2 linkAt(int i) { return WebSceneTest::linkAt(i, 643); }
    static std::string shownUrl(TKB0700_SceneTokoZelto* s) { return s->webView ? s->webView->getURL() : ""; }

    std::atomic<bool> slowFirstPage{false};
    std::atomic<bool> framedPages{false};
};

TEST_F(StoreTest, TheFirstPageShowsAfterTheLoaderThenOnlyTheStoresOwnHostStaysInside) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    TKB0700_SceneTokoZelto* s = openStore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->webView->hasBackend()) << "the browser engine starts on the virtual display";
    EXPECT_EQ(s->address, server->url("/merch/com.example.robots/android?lang=en"));
    EXPECT_FALSE(s->webView->isVisible()) << "before the first page only the loader";
    EXPECT_TRUE(s->loader->isVisible());
    ASSERT_TRUE(shown(s));
    EXPECT_TRUE(s->webView->isVisible());
    EXPECT_FALSE(s->loader->isVisible());
    EXPECT_FALSE(s->firstLoad);
    const std::string first = shownUrl(s);
    openedInBrowser();

    // Every address off the store's host goes to the system browser; the page stays.
    const auto hrefs = links();
    for (int i : {1, 2, 3, 4}) {
        SCOPED_TRACE(hrefs[i]);
        tap(linkAt(i));
        EXPECT_EQ(awaitOpenedInBrowser(), (std::vector<std::string>{hrefs[i]}));
        EXPECT_EQ(shownUrl(s), first);
        EXPECT_TRUE(s->webView->isVisible());
        EXPECT_FALSE(s->loader->isVisible());
    }

    // A link inside the store loads behind the loader, and the back key walks back through it.
    tap(linkAt(0));
    ASSERT_TRUE(realUntil([&] { return shownUrl(s) == server->url("/merch/page2"); }));
    EXPECT_TRUE(openedInBrowser().empty());
    ASSERT_TRUE(realUntil([&] { return s->webView->isVisible(); }));
    EXPECT_TRUE(s->webView->canGoBack());
    backKey();
    ASSERT_TRUE(realUntil([&] { return shownUrl(s) == first && s->webView->isVisible(); }));
    EXPECT_EQ(runningClass(), "TKB0700_SceneTokoZelto");
    EXPECT_EQ(countLines("ZELTOLOG : B"), 1);
    // No history left: the back key leaves for the settings scene.
    backKey();
    EXPECT_TRUE(s->frozen);
    EXPECT_EQ(s->webView, nullptr) << "the web view goes at once";
    ASSERT_TRUE(realUntil([] { return runningClass() == "TKB0700_SceneSettings"; }, 3));
    EXPECT_TRUE(boxes.empty());
}

// In the children's category another site goes to the system browser only through the parental
// gate: the page is hidden while the gate asks (the web view lies over the scene), a closed gate
// brings it back with nothing opened, a passed one opens the address and the page stays.
TEST_F(StoreTest, InTheChildrensCategoryAnotherSiteWaitsForTheParentalGate) {
    KidsCategory::setEnabled(true);
    TKB0700_SceneTokoZelto* s = openStore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(shown(s));
    const std::string first = shownUrl(s);
    const auto hrefs = links();
    openedInBrowser();

    tap(linkAt(3));
    ASSERT_TRUE(realUntil([] { return gate() != nullptr; }, 10));
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
    EXPECT_FALSE(s->webView->isVisible()) << "hidden while the gate asks";
    realSeconds(0.7);
    EXPECT_TRUE(openedInBrowser().empty());
    // The back key is the gate's: it closes the gate, the store stays.
    backKey();
    ASSERT_TRUE(realUntil([&] { return gate() == nullptr && s->webView->isVisible(); }, 5));
    EXPECT_EQ(runningClass(), "TKB0700_SceneTokoZelto");
    EXPECT_FALSE(s->frozen);
    EXPECT_EQ(shownUrl(s), first);
    EXPECT_TRUE(openedInBrowser().empty());

    realSeconds(0.6);
    tap(linkAt(3));
    ASSERT_TRUE(realUntil([] { return gate() != nullptr; }, 10));
    passGate();
    EXPECT_EQ(awaitOpenedInBrowser(), (std::vector<std::string>{hrefs[3]}));
    ASSERT_TRUE(realUntil([&] { return gate() == nullptr && s->webView->isVisible(); }, 5));
    EXPECT_EQ(shownUrl(s), first);
    EXPECT_EQ(runningClass(), "TKB0700_SceneTokoZelto");
}

TEST_F(StoreTest, FramesOfStorePagesLoadInPlaceAndNeverReachTheSystemBrowser) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    framedPages = true;
    TKB0700_SceneTokoZelto* s = openStore();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(shown(s));
    openedInBrowser();
    // The frames that come after the page has loaded: the store's own would bring the loader back,
    // another site's would go to the system browser, if they were taken for the page's navigations.
    ASSERT_TRUE(realUntil([&] {
        return served("/merch/late-widget", "127.0.0.1") && served("/merch/late-ad", "localhost") &&
               served("/merch/ad?next", "localhost");
    }));
    EXPECT_TRUE(served("/merch/widget", "127.0.0.1"));
    realSeconds(0.5);
    EXPECT_TRUE(openedInBrowser().empty());
    EXPECT_TRUE(s->webView->isVisible());
    EXPECT_FALSE(s->loader->isVisible());

    // The page's own links off the store still go to the system browser, also one the server
    // redirects off the store (with the address it ends at); the page stays.
    const auto hrefs = framedLinks();
    const std::pair<int, std::string> outside[] = {{1, hrefs[1]}, {6, otherSite() + "/merch/elsewhere"}};
    for (const auto& [i, opens] : outside) {
        SCOPED_TRACE(hrefs[i]);
        tap(linkAt(i));
        EXPECT_EQ(awaitOpenedInBrowser(), (std::vector<std::string>{opens}));
        EXPECT_EQ(shownUrl(s), s->address);
        EXPECT_TRUE(s->webView->isVisible());
        EXPECT_FALSE(s->loader->isVisible());
    }

    // Another page of the store with another site's frame: shown, nothing opened.
    tap(linkAt(0));
    ASSERT_TRUE(realUntil([&] { return shownUrl(s) == server->url("/merch/page2") && s->webView->isVisible(); }));
    ASSERT_TRUE(realUntil([&] { return served("/merch/page2-ad", "localhost"); }));
    realSeconds(0.5);
    EXPECT_TRUE(openedInBrowser().empty());
    EXPECT_TRUE(s->webView->isVisible());
    EXPECT_FALSE(s->loader->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StoreTest, TheBackKeyWhileTheFirstPageLoadsLeavesAtOnce) {
    slowFirstPage = true;
    ZeltoAudio::stopBackgroundMusic();
    CustomVar::idBackgroundMusic = 1;
    TKB0700_SceneTokoZelto* s = openStore();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CustomVar::idBackgroundMusic, 2) << "entering without music starts the other game theme";
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
    realSeconds(0.3);
    ASSERT_TRUE(s->firstLoad);
    backKey();
    EXPECT_TRUE(s->frozen);
    EXPECT_EQ(countLines("ZELTOLOG : A"), 1);
    ASSERT_TRUE(realUntil([] { return runningClass() == "TKB0700_SceneSettings"; }, 3));
}

TEST_F(StoreTest, AFailedLoadShowsTheMessageBoxKeepsTheLoaderAndReloadAndCloseStillWork) {
    TKB0700_SceneTokoZelto* s = openStore();
    ASSERT_TRUE(shown(s));
    // The unreachable page lies on the store's host: allowed, and it fails.
    tap(linkAt(5));
    ASSERT_TRUE(realUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Connection Failed|Could not connect to server.\nCheck your internet connection"}));
    EXPECT_TRUE(s->loader->isVisible());
    EXPECT_FALSE(s->webView->isVisible());
    EXPECT_TRUE(openedInBrowser().empty());
    EXPECT_EQ(runningClass(), "TKB0700_SceneTokoZelto") << "the scene stays";

    // Reload: a fresh store scene at once, which loads the first page again.
    ASSERT_TRUE(s->btnReload);
    tap(centre(s->btnReload));
    frames(2);
    TKB0700_SceneTokoZelto* again = store();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, s);
    ASSERT_TRUE(shown(again));
    // Close: back to the settings scene through the curtain.
    realSeconds(0.8); // the close button has popped in
    tap(centre(again->btnClose));
    EXPECT_FALSE(again->webView->isVisible());
    ASSERT_TRUE(realUntil([] { return runningClass() == "TKB0700_SceneSettings"; }, 3));
}

TEST_F(StoreTest, AStoreThatCannotBeReachedShowsTheMessageBoxAtTheFirstLoad) {
    ServiceAddress::clearOverride();
    ASSERT_TRUE(ServiceAddress::setLoopbackOverride("http://127.0.0.1:" + std::to_string(deadPort)));
    TKB0700_SceneTokoZelto* s = openStore();
    ASSERT_TRUE(realUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.at(0).substr(0, 17), "Connection Failed");
    EXPECT_TRUE(s->loader->isVisible());
    EXPECT_TRUE(s->firstLoad);
    backKey();
    ASSERT_TRUE(realUntil([] { return runningClass() == "TKB0700_SceneSettings"; }, 3));
}

} // namespace
