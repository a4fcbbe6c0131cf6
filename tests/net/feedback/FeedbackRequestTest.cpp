// The feedback request as a real HTTP server on the loopback interface receives it: every field
// decodes back to exactly what was given, as one value of its own key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes/app/GameApp.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"
#include "host/desktop/DesktopHost.h"
#include "net/NetTestSupport.h"
#include "zelto_settings/BuildSettings.h"

namespace fs = std::filesystem;
using testnet::HttpRequestSeen;
using testnet::LoopbackHttpServer;

namespace {

// Accepts both cases of hex digit; -1 marks anything else, which decode() treats as a broken
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Strict percent-decoding: a '+' stays a '+', a broken escape fails the test.
std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the string: "%41" passes at i = 0 because 2 < 3, while "%4"
        // gives -1 without reading past the end.
        int hi = i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        EXPECT_TRUE(hi >= 0 && lo >= 0) << "broken escape in " << s;
        // EXPECT_TRUE records the failure but does not stop, so the text decoded so far is
        // returned here.
        if (hi < 0 || lo < 0) return out;
        // For "%2F" this is 2 * 16 + 15 = 47, a slash. Skipping two more characters, plus the
        // loop's own step, moves past the whole escape.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

using Query = std::vector<std::pair<std::string, std::string>>;

// The path's query split as a server does: at '&', then at the first '='.
Query parseQuery(const std::string& target, std::string* path) {
    size_t q = target.find('?');
    *path = target.substr(0, q);
    Query out;
    if (q == std::string::npos) return out;
    std::string rest = target.substr(q + 1);
    // A raw '#' would begin a fragment, so one inside a field has to arrive escaped.
    EXPECT_EQ(rest.find('#'), std::string::npos);
    size_t start = 0;
    // The bound includes the end of the string so that a trailing '&' counts: "a=1&" gives the
    // pair a, 1 and then a pair of empty strings, which the comparison would notice.
    while (start <= rest.size()) {
        size_t amp = rest.find('&', start);
        std::string part = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = part.find('=');
        // Splitting comes before decoding, so an escaped '&' or '=' inside a value cannot divide
        // it. A part without '=' becomes a key with an empty value.
        out.emplace_back(decode(part.substr(0, eq)), eq == std::string::npos ? "" : decode(part.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

struct Form {
    const char* what;
    int rating;
    std::string name, email, review;
};

// The values hold what an address treats specially. "%41" must arrive as those three characters:
// escaping that left its '%' alone would turn it into "A". "%zz" would likewise become a broken
// escape.
const Form kForms[] = {
    {"plain", 3, "Ann", "ann@mail.com", "Nice game"},
    {"separators", 1, "A&B=C", "x#y@mail.com", "a+b=c&d=e#f?g/h"},
    {"spaces and percent", 2, "  two  spaces ", "100%@mail.com", "50% off %41 %zz"},
    {"letters outside ASCII", 5, "J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC", "j\xC3\xBC@mail.de",
     "\xF0\x9F\x98\x80 sehr gut"},
    {"line breaks and quotes", 4, "O'Neil \"Jr\"", "a@b.c", "line1\nline2\r\ttab;semi,comma"},
    {"empty suggestion and name", 0, "", "", ""},
};

// Gives each test its own store folder, a desktop host with fixed device values, a log capture and
// a server that answers 200 to everything, with the feedback service pointed at that server.
class FeedbackRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameApp::installRoutes();
        // The process id and test name keep test processes running side by side out of each
        // other's folder.
        dir = fs::temp_directory_path() /
              ("zelto_feedback_net_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The store path is set before ZeltoUserData::init(), so that the user data works on the
        // scratch store.
        eng::UserDefault::setStorePath((dir / "store.sqlite").string());
        eng::UserDefault::destroyInstance();
        ZeltoUserData::init();
        zelto::desktop::DesktopHostSettings hs;
        hs.packageName = "com.example.robots";
        // The device values and the version below contain '&', '=', '+' and spaces too, so
        // escaping is tested on fields the player does not type.
        hs.deviceModel = "Pixel 7 Pro & Co";
        hs.osVersion = "14 (beta=1)";
        zelto::host::setHostBackend(std::make_unique<zelto::desktop::DesktopHost>(hs));
        eng::Application::setVersion("2.3.4+build 5");
        GlobalVar::setLanguage(LANG_IN);
        GlobalVar::getLanguage();
        // The hook captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        logHook = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
        server = std::make_unique<LoopbackHttpServer>(
            [](const HttpRequestSeen&, testnet::Connection& c) { c.respond(200, "ok"); });
        ASSERT_TRUE(FeedbackSystem::setServiceBaseForTests(server->url("")));
    }
    // Undoes the setup in an order that matters: the client goes before the server it may still be
    // talking to, and the user store is released before its folder is deleted.
    void TearDown() override {
        FeedbackSystem::setServiceBaseForTests("");
        eng::removeLogHook(logHook);
        eng::network::HttpClient::destroyInstance();
        server.reset();
        zelto::host::setHostBackend(nullptr);
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath("");
        fs::remove_all(dir);
    }

    // The request the server saw for a form, with its fields in order.
    void expectReceived(const HttpRequestSeen& req, const Form& f) {
        EXPECT_EQ(req.method, "GET");
        std::string path;
        Query q = parseQuery(req.path, &path);
        EXPECT_EQ(path, "/v1/feedback");
        // An ordered list rather than a map, so the comparison also catches a changed order, a
        // repeated key or an extra one. An unescaped name "A&B=C" would arrive as two pairs, name
        // = A and B = C.
        const Query expected = {
            {"app_package", "com.example.robots"},
            {"app_version", "2.3.4+build 5"},
            {"app_language", "IN"},
            {"device_model", "Pixel 7 Pro & Co"},
            {"device_series", "-"},
            {"device_language", "IN"},
            {"platform", "android"},
            {"os_version", "14 (beta=1)"},
            {"rating", std::to_string(f.rating)},
            {"name", f.name},
            {"email", f.email},
            {"review", f.review},
        };
        EXPECT_EQ(q, expected);
    }
    void expectNothingTypedLogged(const Form& f) {
        for (const std::string& l : logLines) {
            for (const std::string* typed : {&f.name, &f.email, &f.review}) {
                // An empty string is found in every line and one or two letters could turn up by
                // chance, so only longer values are looked for.
                if (typed->size() >= 3) {
                    EXPECT_EQ(l.find(*typed), std::string::npos) << l;
                }
            }
        }
    }

    fs::path dir;
    std::unique_ptr<LoopbackHttpServer> server;
    std::vector<std::string> logLines;
    int logHook = -1;
};

} // namespace

TEST_F(FeedbackRequestTest, EveryFieldArrivesAsOneValueOfItsKey) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.what);
        // The server keeps its record across the loop, so each form waits for one request more
        // than before and then looks at the last one.
        size_t before = server->requestCount();
        ASSERT_TRUE(FeedbackSystem::sendFeedback(FeedbackSystem::collectRequest(f.rating, f.name, f.email, f.review)));
        ASSERT_TRUE(testnet::pumpUntil([&] { return server->requestCount() == before + 1; }));
        expectReceived(server->requests().back(), f);
        expectNothingTypedLogged(f);
    }
    // Sent and forgotten: nothing waits for an answer.
    ASSERT_TRUE(testnet::pumpUntil([] { return eng::network::HttpClient::getInstance()->pendingCount() == 0; }));
}

TEST_F(FeedbackRequestTest, TheFormSendsWhatWasTyped) {
    // The real form over a running scene, without pictures: the fields and the send path work all
    // the same (the send button is tapped through its callback).
    eng::Director::reset();
    eng::Scene* scene = eng::Scene::create();
    eng::Layer* layer = eng::Layer::create();
    layer->setTag(1);
    scene->addChild(layer);
    eng::Director::getInstance()->runWithScene(scene);
    // E-mail addresses the form accepts; names and suggestions with separators and UTF-8.
    const Form typed[] = {
        {"separators", 2, "A&B=C #1", "anna_bell@mail.co.id", "a+b=c&d=e#f?g/h 100%"},
        {"letters outside ASCII", 5, "J\xC3\xBCrgen \xE6\x97\xA5", "j.u@mail.de", "\xF0\x9F\x98\x80 sehr gut, ja"},
    };
    for (const Form& f : typed) {
        SCOPED_TRACE(f.what);
        // The rating is set through this static count, before the dialog is shown, instead of by
        // tapping stars.
        TKB0700_DialogFeedback::STAR_COUNT = f.rating;
        ZeltoGUI::showDialog(layer, DLG_FEEDBACK, true, false);
        auto* form = dynamic_cast<TKB0700_DialogFeedback*>(ZeltoGUI::_currDialog.get());
        // The cast gives null when no dialog or one of another type is current; the test stops
        // here rather than use it.
        ASSERT_NE(form, nullptr);
        // Twenty frames are a third of a second of scene time for the dialog to open before text
        // goes into its fields.
        for (int i = 0; i < 20; ++i) eng::Director::getInstance()->stepFrame(1.0f / 60);
        form->nameField->insertText(f.name);
        form->emailField->insertText(f.email);
        form->suggestionField->insertText(f.review);
        // Read just before the tap, so the wait below ends on the request this tap causes.
        size_t before = server->requestCount();
        form->ButtonKirimCallback(form);
        ASSERT_TRUE(form->isClosing());
        ASSERT_TRUE(testnet::pumpUntil([&] {
            // pumpUntil() runs only the frame hooks itself; stepping the director here keeps the
            // scene moving during the wait.
            eng::Director::getInstance()->stepFrame(1.0f / 60);
            return server->requestCount() == before + 1;
        }));
        expectReceived(server->requests().back(), f);
        // Forty frames, about 0.67 seconds of scene time, let the dialog finish closing. The check
        // below then makes sure the next form starts with no dialog open.
        for (int i = 0; i < 40; ++i) eng::Director::getInstance()->stepFrame(1.0f / 60);
        ZeltoGUI::hideMessageOverlay();
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    }
    // The dialog state is reset before the director, and the pool is drained last, so the scene
    // built here is not carried into later tests.
    ZeltoGUI::resetState();
    eng::Director::reset();
    eng::AutoreleasePool::instance().drain();
}

TEST_F(FeedbackRequestTest, OnlyHttpsOrATestLoopbackAddressCarriesIt) {
    struct Case {
        const char* base;
        bool accepted;
    };
    const Case cases[] = {
        {"https://feedback.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost", true},
        {"http://[::1]:1234", true},
        {"http://example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.1@example.com", false},
        {"http://127.0.0.1:80x", false},
        {"http://127.0.0.1:", false},
        {"ftp://127.0.0.1", false},
        {"file:///tmp/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(FeedbackSystem::setServiceBaseForTests(c.base), c.accepted);
    }
    // Without a test address plain HTTP is never used, not even the loopback one.
    ASSERT_TRUE(FeedbackSystem::setServiceBaseForTests(""));
    // isAllowedBase() is the stricter rule: it refuses loopback addresses of the kind the test
    // setter has just accepted.
    EXPECT_FALSE(FeedbackSystem::isAllowedBase(server->url("")));
    EXPECT_FALSE(FeedbackSystem::isAllowedBase("http://127.0.0.1:18082"));
    EXPECT_FALSE(FeedbackSystem::isAllowedBase("https://"));
    EXPECT_TRUE(FeedbackSystem::isAllowedBase("https://feedback.example.com"));
    // The address comes from the build settings, so the refusal to send can be tested only when
    // that address is not an allowed one.
    if (!FeedbackSystem::isAllowedBase(zelto::settings::feedbackServiceUrl())) {
        EXPECT_FALSE(FeedbackSystem::sendFeedback(FeedbackSystem::collectRequest(3, "Ann", "a@b.c", "text")));
        // A request that must not happen cannot be waited for, so the frame hooks run for a short
        // fixed time before the count is checked.
        testnet::pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(server->requestCount(), 0u);
        bool said = false;
        for (auto& l : logLines) said |= l.find("not sent") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

TEST_F(FeedbackRequestTest, ARedirectToPlainHttpIsNotFollowed) {
    // The form's fields travel in the address: a redirect must not hand them to a plain-HTTP
    // server (the https service's answer could be forged or misconfigured).
    LoopbackHttpServer elsewhere([](const HttpRequestSeen&, testnet::Connection& c) { c.respond(200, "got it"); });
    LoopbackHttpServer redirecting([&](const HttpRequestSeen& req, testnet::Connection& c) {
        // Passes on the full path with its query, so a client that followed the redirect would
        // deliver the fields to the other server and be counted there.
        c.respond(302, "", "Location: " + elsewhere.url(req.path) + "\r\n");
    });
    ASSERT_TRUE(FeedbackSystem::setServiceBaseForTests(redirecting.url("")));
    ASSERT_TRUE(FeedbackSystem::sendFeedback(FeedbackSystem::collectRequest(4, "Ann", "ann@mail.com", "Nice game")));
    // Once nothing is pending the client has finished with the request, so the counts below are
    // not taken too early.
    ASSERT_TRUE(testnet::pumpUntil([] { return eng::network::HttpClient::getInstance()->pendingCount() == 0; }));
    EXPECT_EQ(redirecting.requestCount(), 1u);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    bool said = false;
    // Both words must be in the same line, so an unrelated failure message does not satisfy the
    // check.
    for (auto& l : logLines) said |= l.find("HttpClient:") != std::string::npos && l.find("failed") != std::string::npos;
    EXPECT_TRUE(said);
    // The name Ann has no character that needs escaping, so it would show up even if the address
    // were logged in its escaped form.
    expectNothingTypedLogged({"", 4, "Ann", "ann@mail.com", "Nice game"});
}
