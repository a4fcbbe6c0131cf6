/*
 * Exercises the shared HttpClient against a loopback server: what a callback receives, which
 * limits and redirect rules apply, and who holds a request at each stage. A request is created,
 * handed to the client and released by the test, and its callback runs later while the test pumps.
 * Most tests record the result in an Outcome on their own stack. The client is a singleton, so the
 * fixture destroys it after each test to give the next one a fresh state.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/base/Log.h"
#include "engine/network/CurlMulti.h"
#include "engine/network/HttpClient.h"
#include "net/NetTestSupport.h"

using eng::network::HttpClient;
using eng::network::HttpRequest;
using eng::network::HttpResponse;
using namespace testnet;

namespace {

// The code starts at -1 so that a callback that never ran differs from a failed connection, which
// reports 0.
struct Outcome {
    bool called = false;
    bool succeed = false;
    long code = -1;
    std::string body;
    std::string error;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Also drops requests a test left pending, whose callbacks refer to locals that are gone by
    // now; destruction must not call them.
    void TearDown() override { HttpClient::destroyInstance(); }

    // Sends a request with a callback that records the outcome; releases our reference at once.
    HttpRequest* send(const std::string& url, Outcome& out, HttpRequest::Type type = HttpRequest::Type::GET,
                      const std::string& body = "", std::vector<std::string> headers = {}) {
        auto* req = new HttpRequest();
        req->setUrl(url);
        req->setRequestType(type);
        req->setRequestData(body);
        req->setHeaders(headers);
        // The outcome is captured by reference and must stay alive until the callback has run or
        // the client is destroyed. Body and error are copied, as the response is not kept beyond
        // the callback.
        req->setResponseCallback([&out](HttpClient*, HttpResponse* r) {
            out.called = true;
            out.succeed = r->isSucceed();
            out.code = r->getResponseCode();
            out.body.assign(r->getResponseData()->begin(), r->getResponseData()->end());
            out.error = r->getErrorBuffer();
            out.thread = std::this_thread::get_id();
        });
        HttpClient::getInstance()->send(req);
        // The client holds its own reference from send() on. The returned pointer is therefore not
        // owned by the caller, who must retain it at once to use it after the request is done.
        req->release();
        return req;
    }

    LoopbackHttpServer server{standardRoutes};
};

TEST_F(HttpClientTest, GetOutcomes) {
    struct Case {
        const char* name;
        std::string url;
        bool succeed;
        long code;
        std::string body;  // expected body (exact)
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::unusedPort()) + "/ok";
    // The code is that of the last answer received, even if the request failed: 302 for a refused
    // redirect, 200 for a body that broke off, 0 when there was no answer. A cut body keeps the
    // 100 bytes that arrived, while one over the limit is dropped entirely.
    const Case cases[] = {
        {"success", server.url("/ok"), true, 200, "hello world"},
        {"not found keeps the body", server.url("/missing"), false, 404, "not here"},
        {"redirect to plain http is refused", server.url("/redirect"), false, 302, ""},
        {"redirect to a file: URL is refused", server.url("/redirect-file"), false, 302, ""},
        {"an endless body is cut at the size limit", server.url("/endless"), false, 200, ""},
        {"a body announced over the limit is refused unread", server.url("/announce-huge"), false, 200, ""},
        {"connection refused", refused, false, 0, ""},
        {"cut body", server.url("/cut"), false, 200, patternBody(100, 'c')},
    };
    // Sized before the first send, because the callbacks hold references to the elements and
    // growing the vector would move them.
    std::vector<Outcome> outs(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) send(cases[i].url, outs[i]);
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::getInstance()->pendingCount() == 0; }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(outs[i].called);
        EXPECT_EQ(outs[i].succeed, cases[i].succeed);
        EXPECT_EQ(outs[i].code, cases[i].code);
        EXPECT_EQ(outs[i].body, cases[i].body);
        // The error text must be empty exactly when the request succeeded.
        EXPECT_EQ(outs[i].error.empty(), cases[i].succeed) << outs[i].error;
        // Callbacks have to run on the thread that pumps, so they need no locking.
        EXPECT_EQ(outs[i].thread, std::this_thread::get_id());
    }
}

TEST_F(HttpClientTest, RedirectsLeadOnlyToHttpsUnlessPlainHttpIsAllowedForLoopbackTests) {
    Outcome toHttps, toHttp;
    send(server.url("/redirect-https"), toHttps);
    // On for just the second send. The first request must keep the strict rule and the second the
    // relaxed one, although both are pumped after the switch is off again.
    eng::network::CurlMulti::setPlainHttpRedirectsAllowed(true);
    send(server.url("/redirect"), toHttp);
    eng::network::CurlMulti::setPlainHttpRedirectsAllowed(false);
    ASSERT_TRUE(pumpUntil([&] { return toHttps.called && toHttp.called; }));
    // The https target is followed (nothing listens on port 1, so the connection fails).
    EXPECT_FALSE(toHttps.succeed);
    // Leaves out the first letter so that both "Connect" and "connect" match.
    EXPECT_NE(toHttps.error.find("onnect"), std::string::npos) << toHttps.error;
    EXPECT_TRUE(toHttp.succeed);
    EXPECT_EQ(toHttp.body, "hello world");
}

TEST_F(HttpClientTest, ResponseBodiesAreBoundedAndUnwantedOnesAreNotRead) {
    // With a callback: the body is kept up to the request's limit, and not one byte beyond.
    Outcome fits, over;
    send(server.url("/big"), fits);
    std::vector<std::string> lines;
    // The hook writes to a local vector, so it is removed below before the test can end.
    int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
    {
        auto* req = new HttpRequest();
        req->setUrl(server.url("/big"));
        // The body has 262144 bytes and the limit is 262143, so a single byte too many must fail
        // the request. The expected message quotes this limit.
        req->setMaxResponseSize(256 * 1024 - 1);
        req->setResponseCallback([&over](HttpClient*, HttpResponse* r) {
            over.called = true;
            over.succeed = r->isSucceed();
            over.body.assign(r->getResponseData()->begin(), r->getResponseData()->end());
            over.error = r->getErrorBuffer();
        });
        HttpClient::getInstance()->send(req);
        req->release();
    }
    // Without a callback: an endless answer ends the transfer as soon as its head is in.
    for (int i = 0; i < 3; ++i) {
        auto* req = new HttpRequest();
        req->setUrl(server.url("/endless"));
        HttpClient::getInstance()->send(req);
        req->release();
    }
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::getInstance()->pendingCount() == 0; }));
    eng::removeLogHook(hook);
    EXPECT_TRUE(fits.succeed);
    EXPECT_EQ(fits.body.size(), 256u * 1024);
    EXPECT_FALSE(over.succeed);
    EXPECT_TRUE(over.body.empty());
    EXPECT_EQ(over.error, "response body over 262143 bytes");
    bool logged = false;
    for (auto& l : lines) logged |= l.find("response body over 262143 bytes") != std::string::npos;
    EXPECT_TRUE(logged);
    // One request that fits, one over the limit and three without a callback; none was repeated.
    EXPECT_EQ(server.requestCount(), 5u);
}

// The list includes an empty URL and one with a single slash, so malformed addresses take the same
// path as foreign schemes.
TEST_F(HttpClientTest, OtherSchemesFailOnTheNextPumpNotInsideSend) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "http:/x"}) {
        SCOPED_TRACE(url);
        Outcome out;
        send(url, out);
        EXPECT_FALSE(out.called);
        // One pump must be enough to deliver the failure, as no transfer is involved.
        HttpClient::getInstance()->pump();
        EXPECT_TRUE(out.called);
        EXPECT_FALSE(out.succeed);
        EXPECT_TRUE(out.body.empty());
        EXPECT_FALSE(out.error.empty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    Outcome post, get;
    // The explicit length of 10 keeps the zero byte and the text after it, which a plain C string
    // would cut off. The echo puts "POST|yes|" in front, 9 characters, which gives the 19 compared
    // below.
    send(server.url("/echo"), post, HttpRequest::Type::POST, std::string("a=1&b=\0two", 10), {"X-Test: yes"});
    send(server.url("/echo?q=1"), get);
    ASSERT_TRUE(pumpUntil([&] { return post.called && get.called; }));
    EXPECT_EQ(post.body, std::string("POST|yes|a=1&b=\0two", 19));
    // Without a body or an X-Test header, both fields of the echo stay empty.
    EXPECT_EQ(get.body, "GET||");
}

TEST_F(HttpClientTest, RequestIsHeldUntilDoneAndThenReleased) {
    auto* req = new HttpRequest();
    req->setUrl(server.url("/ok"));
    req->setTag("kept");
    std::string tagSeen;
    req->setResponseCallback([&](HttpClient*, HttpResponse* r) { tagSeen = r->getHttpRequest()->getTag(); });
    req->retain();  // a probe reference, to see the client let go of its own
    HttpClient::getInstance()->send(req);
    req->release();
    // The probe reference accounts for one, so anything above it is held by the client.
    EXPECT_GT(req->getReferenceCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !tagSeen.empty(); }));
    EXPECT_EQ(tagSeen, "kept");
    // The client must have let go by the time the pump that ran the callback returns, leaving just
    // the probe.
    EXPECT_EQ(req->getReferenceCount(), 1u);
    req->release();
}

TEST_F(HttpClientTest, RequestWithoutCallbackIsSentAndForgotten) {
    auto* req = new HttpRequest();
    req->setUrl(server.url("/echo?ping=1"));
    HttpClient::getInstance()->send(req);
    req->release();
    ASSERT_TRUE(pumpUntil([&] { return HttpClient::getInstance()->pendingCount() == 0; }));
    // Stops the test here if nothing arrived, since the next line reads the first entry.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/echo?ping=1");
}

TEST_F(HttpClientTest, ReadTimeoutEndsAStalledRequest) {
    HttpClient::getInstance()->setTimeoutForRead(1);
    Outcome out;
    send(server.url("/stall"), out);
    // Passes a longer wait than the read timeout set above, so that the client's own timeout ends
    // the request first.
    ASSERT_TRUE(pumpUntil([&] { return out.called; }, std::chrono::seconds(8)));
    EXPECT_FALSE(out.succeed);
    EXPECT_NE(out.error.find("timed out"), std::string::npos) << out.error;
}

TEST_F(HttpClientTest, CallbackMaySendTheNextRequest) {
    Outcome second;
    bool firstDone = false;
    auto* req = new HttpRequest();
    req->setUrl(server.url("/ok"));
    req->setResponseCallback([&](HttpClient* c, HttpResponse*) {
        firstDone = true;
        // Sends from inside a running callback, so the client has to accept new work while it is
        // delivering results. The new request must complete like any other.
        send(server.url("/echo"), second);
    });
    HttpClient::getInstance()->send(req);
    req->release();
    ASSERT_TRUE(pumpUntil([&] { return second.called; }));
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(second.body, "GET||");
}

TEST_F(HttpClientTest, DestroyingTheClientDropsPendingRequestsSilently) {
    Outcome stalled, refusedScheme;
    HttpRequest* a = send(server.url("/stall"), stalled);
    a->retain();
    // Waits until the stalled request is at the server, so that the destruction meets one active
    // transfer and, with the ftp request, one failure not yet delivered.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
    send("ftp://x/", refusedScheme);
    HttpClient::destroyInstance();
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(stalled.called);
    EXPECT_FALSE(refusedScheme.called);
    // The retain above is the one reference left, so the client released its own without running
    // the callback.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

TEST_F(HttpClientTest, CallbackMayDestroyTheClient) {
    Outcome other;
    // Still open when the other callback destroys the client, so it must be dropped without a
    // report.
    send(server.url("/stall"), other);
    bool called = false;
    auto* req = new HttpRequest();
    req->setUrl(server.url("/ok"));
    req->setResponseCallback([&](HttpClient*, HttpResponse* r) {
        called = true;
        HttpClient::destroyInstance();
        EXPECT_TRUE(r->isSucceed());  // the response outlives the client until the callback returns
    });
    HttpClient::getInstance()->send(req);
    req->release();
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    pumpFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(other.called);
    EXPECT_EQ(HttpClient::getInstance()->pendingCount(), 0u);  // a fresh client
}

// Nothing is pumped before the check, so observers have to be told inside send() itself. The
// second request goes out after the removal and must not be seen.
TEST_F(HttpClientTest, SendObserversSeeEveryRequest) {
    std::vector<std::string> seen;
    int id = HttpClient::getInstance()->addSendObserver([&](const HttpRequest& r) { seen.push_back(r.getUrl()); });
    Outcome a, b;
    send(server.url("/ok"), a);
    HttpClient::getInstance()->removeSendObserver(id);
    send(server.url("/ok?2"), b);
    EXPECT_EQ(seen, std::vector<std::string>{server.url("/ok")});
}

} // namespace
