// The web view node: loading, the three handlers, link policy, history, touches and pictures, on
// WebKitGTK with pages from a loopback server; and the node without a browser engine.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        scene = Scene::create();
        scene->retain();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(1.0f / 60);
        installGtkWebViewBackend();
        server = std::make_unique<testnet::LoopbackHttpServer>([](const testnet::HttpRequestSeen& r, testnet::Connection& c) {
            const std::string html = "Content-Type: text/html\r\n";
            if (r.path == "/a") c.respond(200, kPageA, html);
            else if (r.path == "/slow") {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                c.respond(200, kPageB, html);
            }
            else if (r.path == "/b") c.respond(200, kPageB, html);
            else c.respond(404, "<html><body>missing</body></html>", html);
        });
    }
    void TearDown() override {
        scene->release();
        Director::reset();
        WebViewBackend::setFactory(nullptr);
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
    static bool same(Color4B a, Color4B b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
    static void tap(Vec2 at, bool cancel = false) {
        EventDispatcher::instance().dispatchTouch(TouchPhase::BEGAN, 1, at);
        EventDispatcher::instance().dispatchTouch(cancel ? TouchPhase::CANCELLED : TouchPhase::ENDED, 1, at);
    }

    Scene* scene = nullptr;
    std::unique_ptr<testnet::LoopbackHttpServer> server;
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
    EXPECT_EQ(rec.failed[0], dead);
    EXPECT_TRUE(rec.finished.empty());
    EXPECT_EQ(rec.elsewhere, 0) << "handlers run on the game thread";
    // The view still works afterwards.
    v->reload();
    v->loadURL(server->url("/a"));
    EXPECT_TRUE(until([&] { return !rec.finished.empty(); }));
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
