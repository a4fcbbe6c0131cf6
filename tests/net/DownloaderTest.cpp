/*
 * Runs Downloader against a loopback HTTP server and checks both the reported results and the
 * files left on disk. Tasks are created first and make progress while the test pumps; the
 * callbacks set by watch() append to reports, which the tests wait on and then search by
 * identifier. Because results arrive in no fixed order, tests with several tasks look them up
 * instead of relying on positions. Directory listings are compared as well, so a leftover
 * temporary file fails a test.
 */
#include <gtest/gtest.h>

#include <thread>

#include <curl/curl.h>

#include "engine/network/CurlMulti.h"
#include "engine/network/Downloader.h"
#include "net/NetTestSupport.h"

using eng::network::Downloader;
using eng::network::DownloadTask;
using namespace testnet;

namespace {

struct Report {
    std::string identifier;
    bool ok = false;
    int code = 0;
    int internal = 0;
    std::string desc;
};

// Members are destroyed from the bottom up, so a downloader that still has transfers goes before
// the scratch directory and the server it uses.
class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { watch(*downloader); }

    // Kept apart from SetUp so that a test which replaces the downloader can attach the same
    // recording callbacks to the new one.
    void watch(Downloader& d) {
        d.onFileTaskSuccess = [this](const DownloadTask& t) { reports.push_back({t.identifier, true, 0, 0, ""}); };
        d.onTaskError = [this](const DownloadTask& t, int code, int internal, const std::string& desc) {
            reports.push_back({t.identifier, false, code, internal, desc});
        };
    }
    bool waitReports(size_t n) {
        return pumpUntil([&] { return reports.size() >= n; });
    }
    // Gives the first match, or null if that task has not reported. The pointer goes into the
    // vector, so the next report may invalidate it.
    const Report* reportFor(const std::string& id) const {
        for (auto& r : reports)
            if (r.identifier == id) return &r;
        return nullptr;
    }

    LoopbackHttpServer server{standardRoutes};
    ScratchDir dir;
    std::unique_ptr<Downloader> downloader = std::make_unique<Downloader>();
    std::vector<Report> reports;
};

TEST_F(DownloaderTest, SuccessfulDownloadsLandUnderTheirNameOnly) {
    struct Case {
        const char* id;
        std::string route;
        std::string file;
        std::string body;
    };
    const Case cases[] = {
        {"plain", "/ok", "plain.txt", "hello world"},
        {"large", "/big", "large.bin", patternBody(256 * 1024, 'b')},
        {"overwrites", "/file/7", "existing.txt", "body of 7" + patternBody(3000, '7')},
        {"new folders", "/ok", "sub/deeper/nested.txt", "hello world"},
    };
    // Gives the "overwrites" case an existing target, which the finished download must replace.
    writeFile(dir.file("existing.txt"), "an older version");
    for (auto& c : cases) downloader->createDownloadFileTask(server.url(c.route), dir.file(c.file), c.id);
    ASSERT_TRUE(waitReports(std::size(cases)));
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Report* r = reportFor(c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->ok) << r->desc;
        EXPECT_EQ(readFile(dir.file(c.file)), c.body);
    }
    // The listing names "sub" but not the files inside it. Comparing the whole list also shows
    // that no temporary file stayed beside the results.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"existing.txt", "large.bin", "plain.txt", "sub"}));
    EXPECT_EQ(downloader->runningTasks(), 0u);
}

// Covers HTTP errors, broken transfers, refused redirects and size limits in one batch, all
// running at the same time.
TEST_F(DownloaderTest, FailuresLeaveNeitherAPartialNorATemporaryFile) {
    struct Case {
        const char* id;
        std::string url;
        int code;
        int internal;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::unusedPort()) + "/ok";
    // The meaning of the internal code depends on the error kind: for ERROR_HTTP it is the HTTP
    // status, such as 404, and for the network and size errors it is a curl result code.
    const Case cases[] = {
        {"not found", server.url("/missing"), Downloader::ERROR_HTTP, 404},
        {"refused", refused, Downloader::ERROR_NETWORK, CURLE_COULDNT_CONNECT},
        {"cut mid-body", server.url("/cut"), Downloader::ERROR_NETWORK, CURLE_PARTIAL_FILE},
        {"redirect to file:", server.url("/redirect-file"), Downloader::ERROR_NETWORK, CURLE_UNSUPPORTED_PROTOCOL},
        {"redirect to http", server.url("/redirect"), Downloader::ERROR_NETWORK, CURLE_UNSUPPORTED_PROTOCOL},
        {"over the size limit", server.url("/big"), Downloader::ERROR_TOO_LARGE, CURLE_FILESIZE_EXCEEDED},
        {"endless body", server.url("/endless"), Downloader::ERROR_TOO_LARGE, CURLE_FILESIZE_EXCEEDED},
        {"announced over the limit", server.url("/announce-huge"), Downloader::ERROR_TOO_LARGE,
         CURLE_FILESIZE_EXCEEDED},
    };
    EXPECT_EQ(downloader->getMaxFileSize(), Downloader::kDefaultMaxFileSize);
    // 128 KiB is half of the 256 KiB that /big serves, so that download must fail here although it
    // succeeds under the default limit. The default is checked first because this call replaces
    // it.
    downloader->setMaxFileSize(128 * 1024);
    // Each target already holds an older complete file, which a failure must leave intact.
    for (auto& c : cases) {
        std::string path = dir.file(std::string(c.id) + ".dat");
        writeFile(path, "previous");
        downloader->createDownloadFileTask(c.url, path, c.id);
    }
    ASSERT_TRUE(waitReports(std::size(cases)));
    std::vector<std::string> expectedEntries;
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Report* r = reportFor(c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->internal, c.internal);
        EXPECT_FALSE(r->desc.empty());
        EXPECT_EQ(readFile(dir.file(std::string(c.id) + ".dat")), "previous");
        expectedEntries.push_back(std::string(c.id) + ".dat");
    }
    // The cases are not in alphabetical order, but the directory listing is expected sorted.
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(dir.entries(), expectedEntries);
}

TEST_F(DownloaderTest, RedirectsToPlainHttpAreFollowedOnlyWhenAllowedForLoopbackTests) {
    // The switch is static and thus shared by all downloaders, so it is on just while the task is
    // created. The transfer is pumped after it is off again and must still follow the redirect,
    // which means the setting has to be taken at creation.
    eng::network::CurlMulti::setPlainHttpRedirectsAllowed(true);
    downloader->createDownloadFileTask(server.url("/redirect"), dir.file("redirected.txt"), "redirected");
    eng::network::CurlMulti::setPlainHttpRedirectsAllowed(false);
    ASSERT_TRUE(waitReports(1));
    EXPECT_TRUE(reports[0].ok) << reports[0].desc;
    EXPECT_EQ(readFile(dir.file("redirected.txt")), "hello world");
}

TEST_F(DownloaderTest, TotalTimeoutEndsAStalledDownload) {
    EXPECT_GT(downloader->getTimeouts().connectMs, 0);
    EXPECT_GT(downloader->getTimeouts().totalMs, 0);
    // Replaces the defaults, checked above to be positive, with short limits so that the stalled
    // route ends soon. The empty directory at the end shows that a timeout removes the temporary
    // file too.
    downloader->setTimeouts({1000, 300});
    downloader->createDownloadFileTask(server.url("/stall"), dir.file("stalled.txt"), "stalled");
    ASSERT_TRUE(waitReports(1));
    EXPECT_EQ(reports[0].code, Downloader::ERROR_NETWORK);
    EXPECT_EQ(reports[0].internal, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(dir.entries().empty());
}

// A caller may not be ready for a callback while it is still inside the create call, so even a
// task that cannot start returns an object and reports later.
TEST_F(DownloaderTest, InvalidTasksFailOnTheNextPumpNotInsideCreate) {
    struct Case {
        std::string url;
        std::string file;
    };
    const Case cases[] = {
        {"file:///etc/passwd", "a.txt"}, {"ftp://127.0.0.1/x", "b.txt"}, {"", "c.txt"}, {"HTTP://", "d.txt"},
    };
    for (auto& c : cases) {
        auto task = downloader->createDownloadFileTask(c.url, dir.file(c.file), c.file);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->requestURL, c.url);
    }
    downloader->createDownloadFileTask(server.url("/ok"), "", "no path");
    EXPECT_TRUE(reports.empty());
    // Rejected tasks count as running until their report is delivered: four bad URLs plus the one
    // with an empty path make five.
    EXPECT_EQ(downloader->runningTasks(), std::size(cases) + 1);
    // A single frame must deliver all five reports; nothing is waited for here.
    eng::runFrameHooks(1.0f / 60);
    ASSERT_EQ(reports.size(), std::size(cases) + 1);
    for (auto& r : reports) {
        SCOPED_TRACE(r.identifier);
        EXPECT_EQ(r.code, Downloader::ERROR_INVALID_PARAMS);
    }
    EXPECT_TRUE(dir.entries().empty());
    // The task without a path has a valid URL, so this also proves that the path is checked before
    // any connection is made.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DownloaderTest, TwentyFiveConcurrentDownloadsAllComplete) {
    for (int i = 0; i < 25; ++i)
        downloader->createDownloadFileTask(server.url("/file/" + std::to_string(i)), dir.file("f" + std::to_string(i)),
                                           std::to_string(i));
    EXPECT_EQ(downloader->runningTasks(), 25u);
    ASSERT_TRUE(waitReports(25));
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const Report* r = reportFor(std::to_string(i));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->ok) << r->desc;
        // The filler character is the last digit of the number, so file 17 holds "body of 17"
        // followed by 3000 bytes made from '7'. Bodies mixed up between transfers would not match.
        EXPECT_EQ(readFile(dir.file("f" + std::to_string(i))), "body of " + std::to_string(i) +
                                                                   patternBody(3000, std::to_string(i).back()));
    }
    EXPECT_EQ(dir.entries().size(), 25u);
}

TEST_F(DownloaderTest, DestroyingWithRunningTasksIsQuietAndCleansUp) {
    // Some transfers are connected, the others still wait to be started.
    for (int i = 0; i < 8; ++i) downloader->createDownloadFileTask(server.url("/stall"), dir.file(std::to_string(i)));
    // At least one transfer must have reached the server, otherwise the destruction would be
    // tested on waiting tasks alone.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() >= 1; }));
    downloader->createDownloadFileTask("ftp://x/", dir.file("c"), "c");  // its report is pending
    // Eight and not nine, since the rejected ftp task creates no file.
    EXPECT_EQ(dir.entries().size(), 8u);  // the temporary files
    downloader.reset();
    // A connection made just before the destruction may reach the server thread a moment later;
    // after that, no transfer may start any more.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken after the pause, so a late connection is not mistaken for a transfer started by the
    // pumping below.
    const size_t seenAtDestruction = server.requestCount();
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_EQ(server.requestCount(), seenAtDestruction);
}

// A callback may replace the downloader it belongs to (a slot-reusing caller does exactly
// that); the destroyed downloader's other results are then dropped, the new one works.
TEST_F(DownloaderTest, CallbackMayDestroyItsOwnDownloader) {
    // The new downloader gets the plain callbacks from watch(), not this one, so the report for
    // "next" does not replace the downloader again and the chain ends there.
    downloader->onFileTaskSuccess = [this](const DownloadTask& t) {
        reports.push_back({t.identifier, true, 0, 0, ""});
        downloader = std::make_unique<Downloader>();
        watch(*downloader);
        downloader->createDownloadFileTask(server.url("/file/9"), dir.file("next"), "next");
    };
    downloader->createDownloadFileTask(server.url("/ok"), dir.file("first"), "first");
    downloader->createDownloadFileTask(server.url("/ok"), dir.file("second"), "second");
    ASSERT_TRUE(pumpUntil([&] { return reportFor("next") != nullptr; }));
    EXPECT_TRUE(reportFor("next")->ok);
    EXPECT_EQ(reports.size(), 2u);  // one of first/second, then next
    pumpFor(std::chrono::milliseconds(30));
    // Which of the first two files exists depends on which transfer finished first, so only the
    // absence of temporary names is checked.
    for (auto& e : dir.entries()) EXPECT_EQ(e.find(".part"), std::string::npos) << e;
}

} // namespace
