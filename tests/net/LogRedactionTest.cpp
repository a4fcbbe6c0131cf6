// Request addresses may carry keys in their query (the content service's pings do): what the
// network code logs must never contain them.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/network/CurlMulti.h"
#include "engine/network/Downloader.h"
#include "engine/network/HttpClient.h"
#include "net/NetTestSupport.h"

using eng::network::CurlMulti;
using namespace testnet;

namespace {

TEST(LogRedaction, AddressesLoseQueryFragmentAndCredentials) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"https://api.example/api/app_open?key=SECRET&platform=android", "https://api.example/api/app_open"},
        {"http://h/p#frag?x", "http://h/p"},
        {"http://user:SECRET@h:8080/p?q", "http://h:8080/p"},
        {"http://user:SECRET@h", "http://h"},
        {"ftp://h/x", "ftp://h/x"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(CurlMulti::redactedUrl(c.in), c.out) << c.in;
}

TEST(LogRedaction, FailedTransfersLogNoSecrets) {
    std::vector<std::string> lines;
    // The hook writes into the local vector by reference, so it must be removed before that vector
    // goes out of scope.
    int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
    LoopbackHttpServer server(standardRoutes);
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::unusedPort());
    ScratchDir dir;

    int done = 0;
    for (const std::string& url : {refused + "/api/app_open?key=SECRET1", std::string("ftp://h/?key=SECRET2"),
                                   server.url("/missing?key=SECRET3")}) {
        auto* req = new eng::network::HttpRequest();
        req->setUrl(url);
        req->setResponseCallback([&](eng::network::HttpClient*, eng::network::HttpResponse*) { ++done; });
        eng::network::HttpClient::getInstance()->send(req);
        // Drops the reference held here; the request has already been handed to the client.
        req->release();
    }
    eng::network::Downloader downloader;
    downloader.onTaskError = [&](const eng::network::DownloadTask&, int, int, const std::string&) { ++done; };
    downloader.createDownloadFileTask(refused + "/x?key=SECRET4", dir.file("a"));
    downloader.createDownloadFileTask("file:///x?key=SECRET5", dir.file("b"));
    downloader.createDownloadFileTask(server.url("/missing?key=SECRET6"), dir.file("c"));
    // Three HTTP requests and three downloads each add one to the count, so 6 means that every
    // transfer has reported back.
    ASSERT_TRUE(pumpUntil([&] { return done == 6; }));
    eng::removeLogHook(hook);
    eng::network::HttpClient::destroyInstance();

    // Without a lower bound the loop below would pass on an empty log and prove nothing.
    EXPECT_GE(lines.size(), 4u);  // the failures are logged...
    for (auto& l : lines) EXPECT_EQ(l.find("SECRET"), std::string::npos) << l;  // ...without the keys
}

} // namespace
