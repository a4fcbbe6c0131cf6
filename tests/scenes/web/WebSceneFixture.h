#pragma once
// What the web scenes' tests share: the scene fixture with the desktop host, the real desktop web
// view (WebKitGTK, on the virtual display of VirtualDisplay.cpp) and a loopback HTTP server that
// every service address points at; the native message box and the system browser seen through
// their records; real-time stepping (the web engine works in its own process); a row of links on
// a page and the world points to tap them.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/backend/HostCallLog.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/events/KeyCode.h"
#include "engine/platform/PlatformServices.h"
#include "engine/web/WebView.h"
#include "engine/web/gtk/GtkWebViewBackend.h"
#include "host/desktop/DesktopHost.h"
#include "net/LoopbackHttpServer.h"
#include "scenes/harness/GateKeys.h"
#include "scenes/workshop/SceneFixture.h"

namespace webscenetest {

class WebSceneTest : public scenetest::SceneTest {
protected:
    static constexpr int kLinkTop = 200, kLinkWidth = 150, kLinkHeight = 100;

    void SetUp() override {
        SceneTest::SetUp();
        zelto::desktop::DesktopHostSettings hs;
        hs.packageName = "com.example.robots";
        host = new zelto::desktop::DesktopHost(hs);
        zelto::host::setHostBackend(std::unique_ptr<zelto::host::HostBackend>(host));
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
        host = nullptr;
    }

    // The parental gate open over the scene, if any.
    static TKB0700_DialogParentalGate* gate() { return scenes::openGate(); }
    // Answers the open gate's challenge in order, once it takes digits.
    void passGate() {
        TKB0700_DialogParentalGate* g = gate();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(realUntil([g] { return scenes::gateTakesDigits(g); }, 5));
        const int digits[3] = {g->challenge[0], g->challenge[1], g->challenge[2]};
        for (int d : digits) {
            eng::MenuButton* key = scenes::gateDigitKey(g, d);
            ASSERT_NE(key, nullptr) << d;
            tap(key);
        }
    }

    // Answers a request to the loopback server (on the server's threads).
    virtual void serve(const testnet::HttpRequestSeen& r, testnet::Connection& c) = 0;
    static const char* htmlHeader() { return "Content-Type: text/html\r\n"; }

    // Another site: the same server under another host name.
    std::string otherSite() const { return "http://localhost:" + std::to_string(port); }

    // Frames of the page's own site (`own` + "/widget") and of another site (`other` + "/ad", which
    // moves itself on once loaded); once the page has loaded it adds one of each more ("/late-...").
    std::string framesHtml(const std::string& own, const std::string& other) const {
        const std::string style = " style='position:absolute;border:0;top:350px;width:300px;height:150px;left:";
        return "<iframe src='" + own + "/widget'" + style + "0'></iframe>"
               "<iframe src='" + otherSite() + other + "/ad'" + style + "320px'></iframe>"
               "<script>addEventListener('load', function() { setTimeout(function() {"
               " ['" + own + "/late-widget', '" + otherSite() + other + "/late-ad'].forEach(function(src) {"
               " var f = document.createElement('iframe'); f.src = src; document.body.appendChild(f); });"
               " }, 100); });</script>";
    }

    // Links side by side, each kLinkWidth x kLinkHeight CSS pixels, kLinkTop below the page's top.
    static std::string linkRow(const std::vector<std::string>& hrefs) {
        std::string out;
        int left = 0;
        for (const std::string& href : hrefs) {
            out += "<a href='" + href + "' style='position:absolute;top:" + std::to_string(kLinkTop) +
                   "px;left:" + std::to_string(left) + "px;width:" + std::to_string(kLinkWidth) +
                   "px;height:" + std::to_string(kLinkHeight) + "px;background:#1e88e5'></a>";
            left += kLinkWidth + 10;
        }
        return out;
    }
    // The world point of link i of linkRow on a page whose top edge lies at world y pageTop, in a
    // view that starts at world x 0 and scales the page to fit (one CSS pixel is one design point).
    static eng::Vec2 linkAt(int i, float pageTop) {
        return eng::Vec2(i * (kLinkWidth + 10) + kLinkWidth / 2.0f, pageTop - kLinkTop - kLinkHeight / 2.0f);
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

    static void backKey() {
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    }
    // The addresses handed to the system browser since the last call (the host's openURL).
    static std::vector<std::string> openedInBrowser() {
        std::vector<std::string> out;
        for (auto& r : zelto::host::HostCallLog::take())
            if (r.method == "openURL") out.push_back(std::get<std::string>(r.args.at(0)));
        return out;
    }
    // Waits for the system browser to be handed something, then a little longer for anything
    // handed after it; everything handed over in that time.
    std::vector<std::string> awaitOpenedInBrowser() {
        std::vector<std::string> opened;
        auto collect = [&] {
            auto more = openedInBrowser();
            opened.insert(opened.end(), more.begin(), more.end());
            return !opened.empty();
        };
        if (!realUntil(collect, 10)) return opened;
        realSeconds(0.3);
        collect();
        return opened;
    }
    // The server had a request for the path under the host name ("127.0.0.1" or "localhost").
    bool served(const std::string& path, const std::string& hostName = "127.0.0.1") const {
        return timesServed(path, hostName) > 0;
    }
    int timesServed(const std::string& path, const std::string& hostName = "127.0.0.1") const {
        int n = 0;
        for (const auto& r : server->requests()) {
            auto h = r.headers.find("host");
            n += r.path == path && h != r.headers.end() && h->second == hostName + ":" + std::to_string(port);
        }
        return n;
    }

    zelto::desktop::DesktopHost* host = nullptr; // owned by the host bridge
    std::unique_ptr<testnet::LoopbackHttpServer> server;
    // Kept apart from the server: a request still being answered while the server goes reads it.
    std::atomic<int> port{0};
    int deadPort = 0;
    std::vector<std::string> boxes; // the native message boxes asked for, "title|text"
};

} // namespace webscenetest
