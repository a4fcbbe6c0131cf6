// The web view node: loading, the three handlers, link policy, history, touches and pictures, frames
// inside a page, on WebKitGTK with pages from loopback servers; and the node without a browser
// engine.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/web/WebView.h"
#include "engine/web/gtk/GtkWebViewBackend.h"
#include "net/LoopbackHttpServer.h"

namespace {

using namespace eng;

// Page A: orange, with a blue link to page B in its top left 300 x 200 pixels and a green link to
// another site beside it. Page B: plain green.
const char* kPageA =
    "<html><body style='margin:0;background:#ff6600'>"
    "<a href='/b' style='position:absolute;left:0;top:0;width:300px;height:200px;background:#0000ff'></a>"
    "<a href='http://outside.invalid/x' style='position:absolute;left:400px;top:0;width:300px;height:200px;"
    "background:#00ff00'></a></body></html>";
const char* kPageB = "<html><body style='margin:0;background:#00aa00'>B</body></html>";

// A page with frames (/framed on the site, 127.0.0.1) that draw on pages of another site (the
// other server, named localhost). Along the top, 90 x 150 links: 0 to the other site, 1 to a site
// that cannot be reached, 2 redirected by the server to the other site, 3 redirected within the
// site, 4 a new window on the site, 5 an address the browser engine cannot show. Below, from the
// left: the site's own frame (yellow, one link to the other site), the other site's frame (purple
// once it has moved itself on; its top half a link aimed at the page, its bottom half one that
// opens a window; it has a frame of its own and tries a window unasked), a frame the server
// redirects to the other site (cyan); and a frame of the other site the page adds after it has
// loaded.
constexpr int kLinkW = 90, kLinkH = 150, kFrameTop = 250;
std::string framedPage(const std::string& other) {
    const char* hrefs[] = {"/b",          "http://outside.invalid/x", "/redirect-out",
                           "/redirect-in", "/b",                       "mailto:shop@example.com"};
    std::string body = "<html><body style='margin:0;background:#ff6600'>";
    for (int i = 0; i < 6; ++i) {
        const std::string href = i == 0 ? other + hrefs[i] : hrefs[i];
        body += "<a href='" + href + "'" + (i == 4 ? " target='_blank'" : "") +
                " style='position:absolute;top:0;left:" + std::to_string(i * 100) + "px;width:" +
                std::to_string(kLinkW) + "px;height:" + std::to_string(kLinkH) + "px;background:#0000ff'></a>";
    }
    const std::string frame = "style='position:absolute;border:0;top:" + std::to_string(kFrameTop) + "px;height:200px;";
    body += "<iframe src='/inner' " + frame + "left:0;width:250px'></iframe>";
    body += "<iframe src='" + other + "/ad' " + frame + "left:300px;width:250px'></iframe>";
    body += "<iframe src='/frame-redirect' " + frame + "left:600px;width:150px'></iframe>";
    body += "<script>addEventListener('load', function() { setTimeout(function() {"
            " var f = document.createElement('iframe'); f.src = '" + other + "/late';"
            " document.body.appendChild(f); }, 100); });</script></body></html>";
    return body;
}
std::string otherSitePage(const std::string& path) {
    const std::string html = "<html><body style='margin:0;background:";
    if (path == "/ad") return html + "#888888'><script>location.replace('/ad?moved');</script></body></html>";
    if (path == "/ad?moved")
        return html + "#800080'>"
               "<a href='/top' target='_top' style='position:absolute;left:0;top:0;width:250px;height:100px'></a>"
               "<a href='/win' target='_blank' style='position:absolute;left:0;top:100px;width:250px;height:100px'></a>"
               "<iframe src='/nested' style='width:1px;height:1px;border:0'></iframe>"
               "<script>window.open('/popup');</script></body></html>";
    if (path == "/landing") return html + "#00ffff'></body></html>";
    return html + "#ffffff'>" + path + "</body></html>";
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        scene = Scene::create();
        scene->retain();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(1.0f / 60);
        installGtkWebViewBackend();
        other = std::make_unique<testnet::LoopbackHttpServer>([](const testnet::HttpRequestSeen& r, testnet::Connection& c) {
            if (r.path == "/file")
                c.respond(200, std::string(4096, 'x'),
                          "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"offer.bin\"\r\n");
            else
                c.respond(200, otherSitePage(r.path), "Content-Type: text/html\r\n");
        });
        otherSite = "http://localhost:" + std::to_string(other->port());
        server = std::make_unique<testnet::LoopbackHttpServer>([this](const testnet::HttpRequestSeen& r, testnet::Connection& c) {
            const std::string html = "Content-Type: text/html\r\n";
            if (r.path == "/a") c.respond(200, kPageA, html);
            else if (r.path == "/framed") c.respond(200, framedPage(otherSite), html);
            else if (r.path == "/inner")
                c.respond(200, "<html><body style='margin:0'><a href='" + otherSite +
                                   "/moved' style='position:absolute;left:0;top:0;width:250px;height:200px;"
                                   "background:#ffff00'></a></body></html>", html);
            else if (r.path == "/redirect-out") c.respond(302, "", "Location: " + otherSite + "/b2\r\n");
            else if (r.path == "/frame-redirect") c.respond(302, "", "Location: " + otherSite + "/landing\r\n");
            else if (r.path == "/redirect-in") c.respond(302, "", "Location: /b\r\n");
            else if (r.path == "/slowframe")
                c.respond(200, "<html><body><iframe src='/slow'></iframe></body></html>", html);
            else if (r.path == "/slow") {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                c.respond(200, kPageB, html);
            }
            else if (r.path == "/b") c.respond(200, kPageB, html);
            else if (r.path == "/dl-link")
                c.respond(200, "<html><body style='margin:0;background:#ff6600'><a href='/offer-own.bin' "
                               "download='offer-own.bin' style='position:absolute;left:0;top:0;width:300px;"
                               "height:200px;background:#0000ff'></a></body></html>", html);
            else if (r.path == "/dl-script")
                c.respond(200, "<html><body style='margin:0;background:#ff6600'><script>"
                               "addEventListener('load', function() { var a = document.createElement('a');"
                               " a.href = '/offer-own.bin'; a.download = 'offer-own.bin';"
                               " document.body.appendChild(a); a.click(); });</script></body></html>", html);
            else if (r.path == "/offer-own.bin")
                c.respond(200, std::string(4096, 'y'),
                          "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                          "filename=\"offer-own.bin\"\r\n");
            else if (r.path == "/offer-page")
                c.respond(200, "<html><body style='margin:0;background:#ff00ff'>offered</body></html>",
                          "Content-Type: text/html\r\nContent-Disposition: attachment; filename=\"offer-page.html\"\r\n");
            else if (r.path == "/dialogs")
                // Asks the three script dialogs while it loads; green when they answered no and
                // empty at once, blue when they answered anything else.
                c.respond(200, "<html><body style='margin:0;background:#ff0000'><script>"
                               "alert('hello'); var c = confirm('sure?'); var p = prompt('name?', 'x');"
                               " document.body.style.background = (c === false && p === '') ? '#00ff00' : '#0000ff';"
                               "</script><img src='/b' style='width:1px;height:1px'></body></html>", html);
            else if (r.path == "/offering")
                c.respond(200, "<html><body style='margin:0;background:#ff6600'><iframe src='" + otherSite +
                                   "/file'></iframe></body></html>", html);
            else c.respond(404, "<html><body>missing</body></html>", html);
        });
    }
    void TearDown() override {
        scene->release();
        Director::reset();
        WebViewBackend::setFactory(nullptr);
        server.reset();
        other.reset();
    }
    WebView* addView() {
        auto* v = WebView::create();
        v->setContentSize(Size(800, 600));
        v->setPosition(0, 0);
        scene->addChild(v);
        return v;
    }
    // Steps frames in real time (the browser works in its own process) until `done` holds.
    template <class F> bool until(F done, double seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Director::getInstance()->stepFrame(1.0f / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void frames(double seconds) {
        until([] { return false; }, seconds);
    }
    // The colour of the page picture at page pixel (x, y) from the top left.
    static Color4B pixel(WebView* v, int x, int y) {
        Renderer r;
        v->draw(r, Affine());
        for (auto& cmd : r.commands()) {
            if (!cmd.texture) continue;
            if (x >= cmd.texture->getPixelsWide() || y >= cmd.texture->getPixelsHigh()) break;
            const auto& px = cmd.texture->getPixels();
            size_t i = (static_cast<size_t>(y) * cmd.texture->getPixelsWide() + x) * 4;
            return Color4B(px[i], px[i + 1], px[i + 2], px[i + 3]);
        }
        return Color4B(0, 0, 0, 0);
    }
    size_t requestsFor(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server->requests()) n += r.path == path;
        return n;
    }
    static bool same(Color4B a, Color4B b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
    static void tap(Vec2 at, bool cancel = false) {
        EventDispatcher::instance().dispatchTouch(TouchPhase::BEGAN, 1, at);
        EventDispatcher::instance().dispatchTouch(cancel ? TouchPhase::CANCELLED : TouchPhase::ENDED, 1, at);
    }

    // The page of /framed with all its frames drawn: the own frame, the other site's after it has
    // moved on, the redirected one; and the frame the page adds afterwards asked for.
    bool framedShown(WebView* v, const std::vector<std::string>& finished) {
        return until([&] {
            return !finished.empty() && same(pixel(v, 125, kFrameTop + 100), Color4B(255, 255, 0, 255)) &&
                   same(pixel(v, 425, kFrameTop + 100), Color4B(128, 0, 128, 255)) &&
                   same(pixel(v, 675, kFrameTop + 100), Color4B(0, 255, 255, 255)) && otherSaw("/late");
        });
    }
    bool otherSaw(const std::string& path) const {
        for (const auto& r : other->requests())
            if (r.path == path) return true;
        return false;
    }
    // A tap at page pixel (x, y) of an 800 x 600 view at the origin.
    static void tapPage(int x, int y) { tap(Vec2(static_cast<float>(x), static_cast<float>(600 - y))); }
    bool ownSite(const std::string& url) const { return url.rfind("http://127.0.0.1:", 0) == 0; }

    Scene* scene = nullptr;
    std::unique_ptr<testnet::LoopbackHttpServer> other;
    std::string otherSite; // the other server's address, by another host name
    std::unique_ptr<testnet::LoopbackHttpServer> server;
};

// A home folder of its own whose download folder is "dl" (the browser engine's default would save
// an offered file there, or in the home folder itself), and the files offered pages left in it.
struct DownloadFolder {
    std::filesystem::path home, downloads;
    DownloadFolder() {
        char tmpl[] = "/tmp/webview-downloads-XXXXXX";
        if (!mkdtemp(tmpl)) ADD_FAILURE() << "no scratch folder";
        home = tmpl;
        downloads = home / "dl";
        std::filesystem::create_directories(downloads);
        std::ofstream(home / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
    }
    ~DownloadFolder() { std::filesystem::remove_all(home); }
    // Files in the download folder, and files named like an offer anywhere in the home folder.
    std::vector<std::string> saved() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home))
            if (e.is_regular_file() &&
                (e.path().parent_path() == downloads || e.path().filename().string().find("offer") != std::string::npos))
                out.push_back(e.path().string());
        return out;
    }
};

// What the handlers heard, and how many calls came on another thread than the game's (the one
// that steps the frames); the browser engine runs on a thread of its own.
struct Recorder {
    std::vector<std::string> asked, finished, failed;
    std::thread::id game = std::this_thread::get_id();
    int elsewhere = 0;
    void attach(WebView* v, std::function<bool(const std::string&)> policy = nullptr) {
        v->setOnShouldStartLoading([this, policy](WebView*, const std::string& u) {
            note();
            asked.push_back(u);
            return policy ? policy(u) : true;
        });
        v->setOnDidFinishLoading([this](WebView*, const std::string& u) {
            note();
            finished.push_back(u);
        });
        v->setOnDidFailLoading([this](WebView*, const std::string& u) {
            note();
            failed.push_back(u);
        });
    }
    void note() {
        if (std::this_thread::get_id() != game) ++elsewhere;
    }
    size_t heard() const { return asked.size() + finished.size() + failed.size(); }
};

TEST_F(WebViewTest, LoadsAPageAndDrawsItWhereTheNodeLies) {
    auto* v = addView();
    ASSERT_TRUE(v->hasBackend()) << "the browser engine starts on the virtual display";
    Recorder rec;
    rec.attach(v);
    v->loadURL(server->url("/a"));
    EXPECT_TRUE(rec.asked.empty()) << "handlers run from the frame loop, not from inside loadURL";
    ASSERT_TRUE(until([&] { return !rec.finished.empty() && v->hasPicture(); }));
    EXPECT_EQ(rec.finished[0], server->url("/a"));
    EXPECT_EQ(v->getURL(), server->url("/a"));
    EXPECT_EQ(rec.asked.at(0), server->url("/a"));
    // Pictures follow the page as it paints: the orange page with its blue link shows.
    EXPECT_TRUE(until([&] { return same(pixel(v, 600, 500), Color4B(255, 102, 0, 255)); })) << "orange page";
    EXPECT_TRUE(same(pixel(v, 100, 100), Color4B(0, 0, 255, 255))) << "blue link in the top left";
    EXPECT_FALSE(v->canGoBack());
    EXPECT_EQ(rec.elsewhere, 0) << "handlers run on the game thread";
}

TEST_F(WebViewTest, ARefusedLinkStaysOnThePageAndAnAllowedOneNavigatesWithHistory) {
    auto* v = addView();
    Recorder rec;
    std::string outside = "http://outside.invalid/x";
    rec.attach(v, [&](const std::string& u) { return u != outside; });
    v->loadURL(server->url("/a"));
    ASSERT_TRUE(until([&] { return !rec.finished.empty() && same(pixel(v, 600, 500), Color4B(255, 102, 0, 255)); }));
    // The green link to another site: asked about, refused, the page stays.
    tap(Vec2(550, 500));
    ASSERT_TRUE(until([&] { return rec.asked.size() >= 2; }, 10));
    EXPECT_EQ(rec.asked.back(), outside);
    frames(0.5);
    EXPECT_EQ(rec.finished.size(), 1u);
    EXPECT_EQ(v->getURL(), server->url("/a"));
    EXPECT_TRUE(rec.failed.empty()) << "a refused address is not a failed load";
    // The blue link inside: allowed, page B loads and history can walk back.
    tap(Vec2(150, 500));
    ASSERT_TRUE(until([&] { return rec.finished.size() >= 2; }));
    EXPECT_EQ(rec.finished.back(), server->url("/b"));
    EXPECT_TRUE(v->canGoBack());
    v->goBack();
    ASSERT_TRUE(until([&] { return rec.finished.size() >= 3; }));
    EXPECT_EQ(rec.finished.back(), server->url("/a"));
    EXPECT_FALSE(v->canGoBack());
    EXPECT_EQ(rec.elsewhere, 0) << "handlers run on the game thread";
}

TEST_F(WebViewTest, FramesInsideAPageLoadInPlaceAndAreNeverAskedAbout) {
    auto* v = addView();
    Recorder rec;
    rec.attach(v, [&](const std::string& u) { return ownSite(u); });
    v->loadURL(server->url("/framed"));
    ASSERT_TRUE(framedShown(v, rec.finished)) << "every frame shows its page, the other site's too";
    frames(0.5);
    EXPECT_EQ(rec.asked, (std::vector<std::string>{server->url("/framed")})) << "only the page itself";
    EXPECT_EQ(rec.finished, (std::vector<std::string>{server->url("/framed")}));
    EXPECT_TRUE(rec.failed.empty());
    for (const char* path : {"/ad", "/ad?moved", "/nested", "/landing", "/late"}) EXPECT_TRUE(otherSaw(path)) << path;
    EXPECT_FALSE(otherSaw("/popup")) << "a frame's window opened without a tap is not opened";
    EXPECT_EQ(rec.elsewhere, 0) << "handlers run on the game thread";
}

TEST_F(WebViewTest, AFileAFrameOffersIsNeitherShownNorSaved) {
    // The browser engine's own default would save it in the user's download folder unasked.
    DownloadFolder folder;
    auto* v = addView();
    Recorder rec;
    rec.attach(v, [&](const std::string& u) { return ownSite(u); });
    v->loadURL(server->url("/offering"));
    ASSERT_TRUE(until([&] { return !rec.finished.empty() && otherSaw("/file"); }));
    frames(1.0);
    EXPECT_EQ(rec.asked, (std::vector<std::string>{server->url("/offering")}));
    EXPECT_TRUE(rec.failed.empty());
    EXPECT_EQ(folder.saved(), std::vector<std::string>{});
}

// Nothing a page offers is saved, however it offers it, and the page shown stays as it was: a
// link with the download attribute tapped, or clicked by the page's own script; a file sent as an
// attachment; a page sent as an attachment (not shown either). Downloads would go to the user's
// download folder (the home folder where none is set).
TEST_F(WebViewTest, NothingAPageOffersIsSavedHoweverItIsOffered) {
    DownloadFolder folder;
    struct Case {
        const char* what;
        const char* page;  // loaded first (empty: none)
        const char* load;  // then loaded by the game (empty: none)
        bool tapLink;      // then the link in the top left tapped
        const char* offer; // the address that offers the file
    };
    const Case cases[] = {
        {"a download link tapped", "/dl-link", "", true, "/offer-own.bin"},
        {"a download link clicked by the page's script", "/dl-script", "", false, "/offer-own.bin"},
        {"a file sent as an attachment", "/a", "/offer-own.bin", false, "/offer-own.bin"},
        {"a page sent as an attachment", "/a", "/offer-page", false, "/offer-page"},
    };
    int refusedDownloads = 0;
    const int hook = addLogHook([&](const std::string& l) { refusedDownloads += l.find("download was refused") != std::string::npos; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refusedDownloads = 0;
        const size_t before = requestsFor(c.offer);
        auto* v = addView();
        Recorder rec;
        rec.attach(v);
        v->loadURL(server->url(c.page));
        ASSERT_TRUE(until([&] { return !rec.finished.empty() && v->hasPicture(); }));
        if (*c.load) v->loadURL(server->url(c.load));
        if (c.tapLink) {
            ASSERT_TRUE(until([&] { return same(pixel(v, 100, 100), Color4B(0, 0, 255, 255)); }));
            tapPage(100, 100);
        }
        // Offered: the file was asked for, or its download was stopped before it was.
        EXPECT_TRUE(until([&] { return requestsFor(c.offer) > before || refusedDownloads > 0; }, 10))
            << "the page did offer it";
        frames(1.0);
        EXPECT_EQ(folder.saved(), std::vector<std::string>{});
        EXPECT_EQ(v->getURL(), server->url(c.page)) << "the page shown stays";
        EXPECT_FALSE(same(pixel(v, 400, 400), Color4B(255, 0, 255, 255))) << "an offered page is not shown";
        EXPECT_TRUE(rec.failed.empty());
        v->removeFromParent();
        for (const std::string& f : folder.saved()) std::filesystem::remove(f);
    }
    removeLogHook(hook);
}

// alert, confirm and prompt while the page loads: answered at once (no, empty), nothing shown,
// and the load finishes.
TEST_F(WebViewTest, ScriptDialogsAreAnsweredAtOnceAndNeverHoldTheLoad) {
    auto* v = addView();
    Recorder rec;
    rec.attach(v);
    v->loadURL(server->url("/dialogs"));
    ASSERT_TRUE(until([&] { return !rec.finished.empty(); }, 10)) << "the load finishes";
    EXPECT_EQ(rec.finished[0], server->url("/dialogs"));
    EXPECT_TRUE(until([&] { return same(pixel(v, 400, 300), Color4B(0, 255, 0, 255)); }, 10))
        << "confirm answered no and prompt empty";
    EXPECT_TRUE(rec.failed.empty());
}

TEST_F(WebViewTest, NavigationsOfThePageAreAskedAboutOnceAndFramesNavigateInPlace) {
    // The game allows only the site's own addresses. Each case taps /framed freshly loaded.
    struct Case {
        const char* name;
        int x, y; // the tap, in page pixels
        std::function<std::vector<std::string>()> asked;
        std::string endsAt;    // the page path it finishes at; empty: the page stays
        std::string otherSees; // a request the other site must have had (a frame moving on)
    };
    const auto link = [](int i) { return i * 100 + kLinkW / 2; };
    const int frameMid = kFrameTop + 100;
    const Case cases[] = {
        {"a link of the page to another site", link(0), 75, [&] { return std::vector<std::string>{otherSite + "/b"}; },
         "", ""},
        {"a link of the page to a site that cannot be reached", link(1), 75,
         [] { return std::vector<std::string>{"http://outside.invalid/x"}; }, "", ""},
        {"a link of the page the server redirects to another site: asked with where it ends", link(2), 75,
         [&] { return std::vector<std::string>{otherSite + "/b2"}; }, "", ""},
        {"a link of the page the server redirects within the site", link(3), 75,
         [&] { return std::vector<std::string>{server->url("/b")}; }, "/b", ""},
        {"a link of the page opening a window on the site: loaded here", link(4), 75,
         [&] { return std::vector<std::string>{server->url("/b")}; }, "/b", ""},
        {"a link of the page to an address the engine cannot show: no error page", link(5), 75,
         [] { return std::vector<std::string>{"mailto:shop@example.com"}; }, "", ""},
        {"a link inside the site's frame to another site: the frame moves on", 125, frameMid,
         [] { return std::vector<std::string>{}; }, "", "/moved"},
        {"a link inside the other site's frame aimed at the page", 425, kFrameTop + 50,
         [&] { return std::vector<std::string>{otherSite + "/top"}; }, "", ""},
        {"a link inside the other site's frame opening a window", 425, kFrameTop + 150,
         [&] { return std::vector<std::string>{otherSite + "/win"}; }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* v = addView();
        Recorder rec;
        rec.attach(v, [&](const std::string& u) { return ownSite(u); });
        v->loadURL(server->url("/framed"));
        ASSERT_TRUE(framedShown(v, rec.finished));
        rec.asked.clear();
        tapPage(c.x, c.y);
        const std::vector<std::string> asked = c.asked();
        ASSERT_TRUE(until([&] {
            return rec.asked.size() >= asked.size() &&
                   (c.endsAt.empty() || rec.finished.back() == server->url(c.endsAt)) &&
                   (c.otherSees.empty() || otherSaw(c.otherSees));
        }, 10));
        frames(0.5);
        EXPECT_EQ(rec.asked, asked);
        EXPECT_TRUE(rec.failed.empty()) << "a refused address is not a failed load";
        if (c.endsAt.empty()) {
            EXPECT_EQ(rec.finished.size(), 1u) << "the page stays and reports no other load";
            EXPECT_EQ(v->getURL(), server->url("/framed"));
            EXPECT_TRUE(same(pixel(v, 600, 200), Color4B(255, 102, 0, 255))) << "the page is still drawn";
        } else {
            EXPECT_EQ(v->getURL(), server->url(c.endsAt));
        }
        v->removeFromParent();
    }
    EXPECT_FALSE(otherSaw("/win")) << "a refused window is not loaded here";
}

TEST_F(WebViewTest, ACancelledTouchClicksNothingAndAHiddenViewTakesNoTouches) {
    auto* v = addView();
    Recorder rec;
    rec.attach(v);
    v->loadURL(server->url("/a"));
    ASSERT_TRUE(until([&] { return !rec.finished.empty() && same(pixel(v, 600, 500), Color4B(255, 102, 0, 255)); }));
    tap(Vec2(150, 500), /*cancel=*/true);
    v->setVisible(false);
    tap(Vec2(150, 500));
    frames(1.0);
    EXPECT_EQ(rec.asked.size(), 1u) << "neither touch followed the link";
    EXPECT_EQ(v->getURL(), server->url("/a"));
}

TEST_F(WebViewTest, AnUnreachableServerIsAFailedLoad) {
    auto* v = addView();
    Recorder rec;
    rec.attach(v);
    std::string dead = "http://127.0.0.1:" + std::to_string(testnet::LoopbackHttpServer::unusedPort()) + "/a";
    v->loadURL(dead);
    ASSERT_TRUE(until([&] { return !rec.failed.empty(); }));
    EXPECT_EQ(rec.asked, (std::vector<std::string>{dead})) << "asked about before it is reported";
    EXPECT_EQ(rec.failed[0], dead);
    EXPECT_TRUE(rec.finished.empty());
    EXPECT_EQ(rec.elsewhere, 0) << "handlers run on the game thread";
    // The view still works afterwards.
    v->reload();
    v->loadURL(server->url("/a"));
    EXPECT_TRUE(until([&] { return !rec.finished.empty(); }));
}

// A page whose certificate is not trusted (self-signed, served by `openssl s_server`) is a failed
// load: nothing of it shows, and it is never let through.
TEST_F(WebViewTest, APageWhoseCertificateIsNotTrustedIsAFailedLoad) {
    char tmpl[] = "/tmp/webview-tls-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, cert = dir + "/cert.pem", key = dir + "/key.pem";
    const std::string made = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                             " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(made.c_str()), 0) << "openssl makes a self-signed certificate";
    const int port = testnet::LoopbackHttpServer::unusedPort();
    const std::string accept = "127.0.0.1:" + std::to_string(port);
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        // Only async-signal-safe calls between fork and exec (other threads may hold locks).
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
               key.c_str(), "-www", "-quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
    // Wait until the server takes connections.
    ASSERT_TRUE(until([&] { return testnet::LoopbackHttpServer::accepts(port); }, 10));
    auto* v = addView();
    Recorder rec;
    rec.attach(v);
    v->loadURL(url);
    const bool failed = until([&] { return !rec.failed.empty() || !rec.finished.empty(); });
    frames(0.3);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(failed);
    EXPECT_EQ(rec.failed, std::vector<std::string>{url});
    EXPECT_TRUE(rec.finished.empty()) << "an untrusted page is no finished page";
}

TEST_F(WebViewTest, ANodeRemovedWhileItsPageLoadsHearsNothingMore) {
    Recorder rec;
    {
        auto* v = addView();
        rec.attach(v);
        v->loadURL(server->url("/a"));
        v->removeFromParent();
    }
    frames(1.5);
    EXPECT_TRUE(rec.finished.empty());
    EXPECT_TRUE(rec.failed.empty());
}

TEST_F(WebViewTest, CallsMadeBeforeThePageIsBuiltAreKeptInTheirOrder) {
    // Everything in the frame that makes the view, before the browser thread has built its page:
    // the size, two loads (the second wins), hidden and shown again.
    auto* v = WebView::create();
    v->setContentSize(Size(400, 300));
    Recorder rec;
    rec.attach(v);
    v->loadURL(server->url("/b"));
    v->loadURL(server->url("/a"));
    v->setVisible(false);
    v->setVisible(true);
    scene->addChild(v);
    ASSERT_TRUE(until([&] { return !rec.finished.empty() && same(pixel(v, 350, 250), Color4B(255, 102, 0, 255)); }));
    EXPECT_EQ(rec.finished.back(), server->url("/a"));
    Renderer r;
    v->draw(r, Affine());
    ASSERT_FALSE(r.commands().empty());
    EXPECT_EQ(r.commands()[0].texture->getPixelsWide(), 400) << "the page has the size set first";
    EXPECT_EQ(r.commands()[0].texture->getPixelsHigh(), 300);
}

TEST_F(WebViewTest, DestroyingAViewAtAnyPointOfALoadNeitherHangsNorCrashesNorCallsItsHandlers) {
    struct Case {
        const char* name;
        std::function<void(WebView*)> before; // runs on the view, then the view goes
    };
    const auto loadA = [&](WebView* v) {
        v->loadURL(server->url("/a"));
        ASSERT_TRUE(until([&] { return v->hasPicture() && !v->getURL().empty(); }));
    };
    const Case cases[] = {
        {"right after the load was asked for", [&](WebView* v) { v->loadURL(server->url("/a")); }},
        {"with the first navigation waiting for the game's answer",
         [&](WebView* v) {
             v->loadURL(server->url("/a"));
             std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no frame: nobody answers
         }},
        {"while the server has not answered yet",
         [&](WebView* v) {
             v->loadURL(server->url("/slow"));
             frames(0.4);
         }},
        {"with a link's navigation waiting for the game's answer",
         [&](WebView* v) {
             loadA(v);
             tap(Vec2(150, 500));
             std::this_thread::sleep_for(std::chrono::milliseconds(500));
         }},
        {"with a picture being taken", [&](WebView* v) {
             loadA(v);
             v->setVisible(false);
             v->setVisible(true);
         }},
        {"with a frame of the page still loading",
         [&](WebView* v) {
             v->loadURL(server->url("/slowframe"));
             ASSERT_TRUE(until([&] { return requestsFor("/slow") > 0; }));
         }},
        {"with a window the page opens waiting for the game's answer",
         [&](WebView* v) {
             v->loadURL(server->url("/framed"));
             ASSERT_TRUE(until([&] { return v->hasPicture() && !v->getURL().empty(); }));
             tapPage(4 * 100 + kLinkW / 2, 75);
             std::this_thread::sleep_for(std::chrono::milliseconds(500));
         }},
        {"with a page that failed before its response waiting for the game's answer",
         [&](WebView* v) {
             v->loadURL("http://127.0.0.1:" + std::to_string(testnet::LoopbackHttpServer::unusedPort()) + "/a");
             std::this_thread::sleep_for(std::chrono::milliseconds(800));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        auto* v = addView();
        rec.attach(v);
        c.before(v);
        const size_t heard = rec.heard();
        v->removeFromParent(); // the scene held the only reference
        frames(0.3);
        EXPECT_EQ(rec.heard(), heard) << "a destroyed view hears nothing more";
    }
    // The browser thread still serves views made afterwards.
    auto* v = addView();
    Recorder rec;
    rec.attach(v);
    v->loadURL(server->url("/b"));
    ASSERT_TRUE(until([&] { return !rec.finished.empty() && v->hasPicture(); }));
    EXPECT_EQ(rec.finished[0], server->url("/b"));
}

TEST_F(WebViewTest, WithoutABrowserEngineEveryLoadFailsOnTheNextFrame) {
    WebViewBackend::setFactory(nullptr);
    auto* v = addView();
    EXPECT_FALSE(v->hasBackend());
    Recorder rec;
    rec.attach(v);
    v->loadURL("https://store.example/");
    EXPECT_TRUE(rec.failed.empty()) << "not from inside the call";
    Director::getInstance()->stepFrame(1.0f / 60);
    ASSERT_EQ(rec.failed.size(), 1u);
    EXPECT_EQ(rec.failed[0], "https://store.example/");
    EXPECT_FALSE(v->canGoBack());
}

} // namespace
