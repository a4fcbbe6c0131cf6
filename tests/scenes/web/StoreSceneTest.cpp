// The store scene on the real web view: pages from a loopback server that stand for the store's
// site (host 127.0.0.1), with links inside it, to other sites and look-alike hosts, and to a
// store page that cannot be reached; store pages with frames of the store and of other sites. The
// link policy, history and the back key, the failed load (the native message box, asked for
// through the platform services), reload and close.
#include <atomic>
#include <chrono>
#include <thread>

#include "Classes/frames/TKB0700_SceneMore.h"
#include "Classes/frames/TKB0700_SceneTokoZelto.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/backend/HostCallLog.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/events/KeyCode.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "engine/web/WebView.h"
#include "engine/web/gtk/GtkWebViewBackend.h"
#include "host/desktop/DesktopHost.h"
#include "net/LoopbackHttpServer.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::Vec2;

namespace {

constexpr int kLinkTop = 200, kLinkWidth = 150, kLinkHeight = 100;

class StoreTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        zelto::desktop::DesktopHostSettings hs;
        hs.packageName = "com.example.robots";
        zelto::host::setHostBackend(std::make_unique<zelto::desktop::DesktopHost>(hs));
        eng::installGtkWebViewBackend();
        deadPort = testnet::LoopbackHttpServer::unusedPort();
        server = std::make_unique<testnet::LoopbackHttpServer>(
            [this](const testnet::HttpRequestSeen& r, testnet::Connection& c) { serve(r, c); });
        port = server->port();
        ASSERT_TRUE(ServiceAddress::setLoopbackOverride("http://127.0.0.1:" + std::to_string(port)));
        eng::setMessageBoxObserver([this](const std::string& t, const std::string& m) { boxes.push_back(t + "|" + m); });
        zelto::host::HostCallLog::clear();
    }
    void TearDown() override {
        eng::setMessageBoxObserver(nullptr);
        SceneTest::TearDown();
        server.reset();
        ServiceAddress::clearOverride();
        eng::WebViewBackend::setFactory(nullptr);
        zelto::host::setHostBackend(nullptr);
    }

    // The links of the first page, left to right, each 150 x 100 CSS pixels at the same height.
    std::vector<std::string> links() const {
        return {"/merch/page2",
                "http://localhost:" + std::to_string(port) + "/merch/page2",
                "http://127.0.0.1.evil.test/",
                "http://evilstore.example/",
                "http://evil.example/?x=127.0.0.1",
                "http://127.0.0.1:" + std::to_string(deadPort) + "/merch/gone"};
    }
    // Another site: the same server under another host name.
    std::string otherSite() const { return "http://localhost:" + std::to_string(port); }
    // With framedPages, the first page has a seventh link, which the server redirects to another
    // site, and frames: the store's own and another site's, which moves itself on once loaded;
    // once the page has loaded it adds one of each more. The second page has another site's frame.
    std::vector<std::string> framedLinks() const {
        auto l = links();
        l.push_back("/merch/redirect-out");
        return l;
    }
    std::string framesHtml() const {
        const std::string style = " style='position:absolute;border:0;top:350px;width:300px;height:150px;left:";
        return "<iframe src='/merch/widget'" + style + "0'></iframe>"
               "<iframe src='" + otherSite() + "/merch/ad'" + style + "320px'></iframe>"
               "<script>addEventListener('load', function() { setTimeout(function() {"
               " ['/merch/late-widget', '" + otherSite() + "/merch/late-ad'].forEach(function(src) {"
               " var f = document.createElement('iframe'); f.src = src; document.body.appendChild(f); });"
               " }, 100); });</script>";
    }
    void serve(const testnet::HttpRequestSeen& r, testnet::Connection& c) {
        const std::string html = "Content-Type: text/html\r\n";
        if (r.path.rfind("/merch/com.example.robots/android", 0) == 0) {
            if (slowFirstPage) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            std::string body = "<html><body style='margin:0;background:#ffe0b2'>";
            int left = 0;
            for (const std::string& href : framedPages ? framedLinks() : links()) {
                body += "<a href='" + href + "' style='position:absolute;top:" + std::to_string(kLinkTop) +
                        "px;left:" + std::to_string(left) + "px;width:" + std::to_string(kLinkWidth) +
                        "px;height:" + std::to_string(kLinkHeight) + "px;background:#1e88e5'></a>";
                left += kLinkWidth + 10;
            }
            c.respond(200, body + (framedPages ? framesHtml() : "") + "</body></html>", html);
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

    // The web engine works in its own process: frames are stepped in real time.
    bool realUntil(const std::function<bool()>& done, double limit = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return done();
    }
    void realSeconds(double s) { realUntil([] { return false; }, s); }

    static TKB0700_SceneTokoZelto* store() { return layer<TKB0700_SceneTokoZelto>(); }
    TKB0700_SceneTokoZelto* openStore() {
        run(TKB0700_SceneTokoZelto::scene());
        return store();
    }
    bool shown(TKB0700_SceneTokoZelto* s) {
        return realUntil([s] { return s->pageLoaded && s->webView && s->webView->hasPicture(); });
    }
    // The world point of link i: the page's top edge lies at world y 643, one CSS pixel is one
    // design point (the page is scaled to fit) and the view starts at world x 0.
    static Vec2 linkAt(int i) {
        return Vec2(i * (kLinkWidth + 10) + kLinkWidth / 2.0f, 643 - kLinkTop - kLinkHeight / 2.0f);
    }
    static void backKey() {
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    }
    static std::vector<std::string> openedInBrowser() {
        std::vector<std::string> out;
        for (auto& r : zelto::host::HostCallLog::take())
            if (r.method == "openURL") out.push_back(std::get<std::string>(r.args.at(0)));
        return out;
    }
    static std::string shownUrl(TKB0700_SceneTokoZelto* s) { return s->webView ? s->webView->getURL() : ""; }
    // The server had a request for the path under the host name ("127.0.0.1" or "localhost").
    bool served(const std::string& path, const std::string& host) const {
        for (const auto& r : server->requests()) {
            auto h = r.headers.find("host");
            if (r.path == path && h != r.headers.end() && h->second == host + ":" + std::to_string(port)) return true;
        }
        return false;
    }

    std::unique_ptr<testnet::LoopbackHttpServer> server;
    // Kept apart from the server: a request still being answered while the server goes reads it.
    std::atomic<int> port{0};
    int deadPort = 0;
    std::atomic<bool> slowFirstPage{false};
    std::atomic<bool> framedPages{false};
    std::vector<std::string> boxes;
};

TEST_F(StoreTest, TheFirstPageShowsAfterTheLoaderThenOnlyTheStoresOwnHostStaysInside) {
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
        std::vector<std::string> opened;
        ASSERT_TRUE(realUntil([&] {
            auto more = openedInBrowser();
            opened.insert(opened.end(), more.begin(), more.end());
            return !opened.empty();
        }, 10));
        EXPECT_EQ(opened, (std::vector<std::string>{hrefs[i]}));
        realSeconds(0.3);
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

TEST_F(StoreTest, FramesOfStorePagesLoadInPlaceAndNeverReachTheSystemBrowser) {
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
        std::vector<std::string> opened;
        ASSERT_TRUE(realUntil([&] {
            auto more = openedInBrowser();
            opened.insert(opened.end(), more.begin(), more.end());
            return !opened.empty();
        }, 10));
        realSeconds(0.3);
        const auto later = openedInBrowser();
        opened.insert(opened.end(), later.begin(), later.end());
        EXPECT_EQ(opened, (std::vector<std::string>{opens}));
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
