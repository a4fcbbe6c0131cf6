/*
 * Runs the cross-ads client against a loopback HTTP server and checks what it lists, stores, shows
 * and reports. The client keeps its state in statics and moves on through frame hooks, so a test
 * sets the server's answers in the fixture, starts the client, pumps frames until a condition
 * holds, and then reads the client's statics, the files under the scratch folder and the requests
 * the server saw. Server handlers run beside the test thread, so what both sides touch while the
 * client runs goes through a mutex or an atomic. The fixture resets the client before and after
 * each test because its state outlives the fixture.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "Classes/crossads/CrossAdsList.h"
#include "Classes/crossads/CrossAdsPicture.h"
#include "Classes/crossads/ZeltoCrossAds.h"
#include "Classes/crossads/ZeltoCrossAdsDialog.h"
#include "Classes/host/backend/HostCallLog.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/FrameHooks.h"
#include "engine/base/Log.h"
#include "engine/network/Downloader.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "net/NetTestSupport.h"

using namespace testnet;
namespace fs = std::filesystem;

namespace {

const char* kPackage = "com.zeltostudio.robot";

// The first bytes of a PNG declaring w × h pixels, followed by filler (never decodable).
std::string pngHeaderOnly(uint32_t w, uint32_t h) {
    // The explicit length keeps the NUL bytes, at which a plain C string would end: 8 signature
    // bytes, 4 bytes of chunk length (13) and the 4 letters of IHDR make 16.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores sizes big-endian, so the highest byte goes first: 30000 is 0x7530 and becomes 00
    // 00 75 30.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    // Bit depth 8 and colour type 6 (RGBA), then three zero bytes for compression, filter and
    // interlace, which the length 5 preserves. "CRC!" fills the four checksum bytes, and the
    // filler holds no image data to decode.
    s += std::string("\x08\x06\0\0\0", 5) + "CRC!" + std::string(4000, 'x');
    return s;
}

// Paints a one-colour picture, has SDL_image write it to a temporary file, and returns that file's
// bytes. The process id and the counter in the name keep test processes running side by side, and
// repeated calls in one process, from using the same file.
std::string pngBytes(int w, int h) {
    static int n = 0;
    std::string path = (fs::temp_directory_path() / ("zelto_png_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(n++) + ".png")).string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 90, 255));
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    std::string bytes = readFile(path);
    fs::remove(path);
    return bytes;
}

// Gives each test its own scratch folder and server. The answers are plain fields: a test fills in
// list, listMode or failuresLeft and serve() picks them up at the next request.
class CrossAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->setWritablePath(dir.path().string() + "/");
        ZeltoCrossAds::reset();
        // Set once per test. Tests that call reset() again between cases do not repeat this, so
        // they rely on the address surviving a reset.
        ZeltoCrossAds::setServiceBaseUrl(server.url(""));
        zelto::host::HostCallLog::clear();
    }
    void TearDown() override {
        // Lets handlers still held in the stall route answer, for a test that ended before it
        // released them itself.
        release = true;
        ZeltoCrossAds::reset();
        KidsCategory::reset();
        // Sprites and textures made by the look-ups, as the director's frame would free them.
        eng::AutoreleasePool::instance().drain();
        eng::TextureCache::instance().removeAllTextures();
    }

    // Streams a body without a length until the client goes away.
    static void endless(Connection& c) {
        // Without a Content-Length the client cannot refuse the body from its headers and has to
        // count bytes as they arrive.
        if (!c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        // Sixteen of these 16 KiB chunks are exactly the 262144 bytes allowed for a list, so the
        // seventeenth goes over; for a picture's 2097152 bytes it is the 129th.
        const std::string chunk(16 * 1024, '[');
        // A failed send means the client has hung up; stopping() ends the loop when the server
        // shuts down first.
        while (!c.stopping() && c.send(chunk)) {
        }
    }

    // The list route answers `failuresLeft` times with 500, then with `list` (or, when
    // listMode says so, with an endless body or a redirect to plain http).
    void serve(const HttpRequestSeen& req, Connection& c) {
        const std::string& p = req.path;
        if (p.rfind("/cross/v2/ads_request/", 0) == 0) {
            std::string body, mode;
            {
                // Body and mode are copied under the lock and sent after it is released, so an
                // endless answer does not block a test that wants to set the next list.
                std::lock_guard<std::mutex> lock(mutex);
                if (failuresLeft > 0) {
                    --failuresLeft;
                    return c.respond(500, "busy");
                }
                body = list;
                mode = listMode;
            }
            if (mode == "endless") return endless(c);
            if (mode == "redirect") return c.respond(302, "", "Location: " + server.url("/plain/list") + "\r\n");
            return c.respond(200, body);
        }
        // Answers with the good list on purpose: a client that followed the redirect would take
        // its units, and the case expecting none would fail.
        if (p == "/plain/list") return c.respond(200, list);
        if (p == "/img/broken") return c.respond(200, pngHeaderOnly(6, 4));
        if (p == "/img/not-png") return c.respond(200, "<html><body>502 Bad Gateway, no picture here</body></html>");
        if (p == "/img/huge-dims") return c.respond(200, pngHeaderOnly(30000, 30000));
        // A valid picture with 3 MiB of zeros behind it, so its size is the reason to refuse it,
        // not its header.
        if (p == "/img/heavy") return c.respond(200, picture + std::string(3 * 1024 * 1024, '\0'));
        if (p == "/img/endless") return endless(c);
        // Points at a good picture. Following it would show up as a second request under "/img/",
        // where the case expects one.
        if (p == "/img/redirect") return c.respond(302, "", "Location: " + server.url("/img/a") + "\r\n");
        if (p.rfind("/img/stall/", 0) == 0) {
            // Counts the handlers being held at this moment, which tells a test how many downloads
            // are really running at once.
            ++stalled;
            while (!release && !c.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --stalled;
            return c.respond(200, picture);
        }
        // Catches the remaining picture paths, so it has to stay below the special "/img/" routes;
        // above them it would answer in their place.
        if (p.rfind("/img/", 0) == 0) return c.respond(200, picture);
        if (p.rfind("/cross/v2/ads_view/", 0) == 0) return c.respond(200, "");
        c.respond(404, "");
    }

    // Runs frames of `dt` seconds of game time until `done` holds (or real time runs out).
    bool frames(const std::function<bool()>& done, float dt = 1.0f / 60, int limitMs = 10000) {
        // The limit is real time while dt is game time, so a test can pass minutes of game time in
        // a fraction of a second. The condition is tested before the first frame: if it already
        // holds, no frame runs.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            eng::runFrameHooks(dt);
            // Added after the hooks, so anything a hook records is stamped with the time before
            // its own frame.
            gameTime += dt;
            // Gives the server and download threads time to work between frames. It also bounds
            // the frame count: 300 ms allows at most about 600 frames.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // True when no slot is downloading and nothing waits for one. startAndSettle() asks before the
    // first frame, so the list download must already occupy a slot when initWithPackageName
    // returns; otherwise the wait would end at once.
    bool idle() const {
        for (bool b : ZeltoCrossAds::_isDownloading)
            if (b) return false;
        return ZeltoCrossAds::queuedDownloads() == 0;
    }
    // Starts the client and waits until the list and every picture have been handled.
    void startAndSettle() {
        ZeltoCrossAds::initWithPackageName(kPackage);
        ASSERT_TRUE(frames([&] { return idle(); }));
    }
    // Counts from the start of the test, over all its cases, so a test with several cases
    // subtracts the count it took beforehand. rfind at position 0 is a starts-with check.
    size_t requestsTo(const std::string& prefix) const {
        size_t n = 0;
        for (auto& r : server.requests()) n += r.path.rfind(prefix, 0) == 0;
        return n;
    }
    std::string internal(const std::string& file) const { return (dir.path() / "internal" / file).string(); }
    // An empty image leaves url_image out altogether. The name is inserted unescaped, so callers
    // write JSON escapes themselves: "x\\\\y" in C++ is x\\y in the JSON and is listed as x\y.
    std::string unit(int id, const std::string& name, const std::string& image) const {
        return "{\"id_unit\":" + std::to_string(id) + ",\"name_unit\":\"" + name + "\"" +
               (image.empty() ? "" : ",\"url_image\":\"" + server.url(image) + "\"") + "}";
    }
    // Flattens the units to "id:name" strings, such as "11:exit_ads_en", so that contents and
    // order are compared in one check.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (auto& a : ZeltoCrossAds::adsVector) out.push_back(std::to_string(a.id) + ":" + a.name);
        return out;
    }

    // Held by the list route while it reads list, listMode and failuresLeft.
    std::mutex mutex;
    std::string list;
    std::string listMode;
    int failuresLeft = 0;
    // Built before the server starts and not changed afterwards, so handlers read it without the
    // lock. The 6 x 4 size is what the sprite test expects back.
    std::string picture = pngBytes(6, 4);
    std::atomic<bool> release{false};
    std::atomic<int> stalled{0};
    double gameTime = 0;
    ScratchDir dir;
    // Must stay the last member: it is then constructed after, and destroyed before, the fields
    // its handler uses through the captured this.
    LoopbackHttpServer server{[this](const HttpRequestSeen& r, Connection& c) { serve(r, c); }};
};

TEST_F(CrossAdsTest, TheListAndItsPicturesAreDownloadedAndKeptInTheWritableFolder) {
    list = "{\"ads\":[" + unit(11, "exit_ads_en", "/img/a") + "," + unit(12, "exit_ads_id", "/img/b") + "]}";
    startAndSettle();
    auto reqs = server.requests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs[0].path, std::string("/cross/v2/ads_request/") + kPackage + "/android");
    EXPECT_EQ(ZeltoCrossAds::_requestURL, server.url(std::string("/cross/v2/ads_request/") + kPackage + "/android"));
    // The list is stored byte for byte as it was sent, not written out again from the parsed
    // units.
    EXPECT_EQ(readFile(internal("ZELAds.json")), list);
    EXPECT_EQ(ZeltoCrossAds::_jsonData, list);
    EXPECT_EQ(listed(), (std::vector<std::string>{"11:exit_ads_en", "12:exit_ads_id"}));
    EXPECT_EQ(ZeltoCrossAds::adsVector[0].urlImage, server.url("/img/a"));
    for (const char* name : {"exit_ads_en", "exit_ads_id"}) {
        EXPECT_EQ(readFile(internal(std::string("unit_") + name + "_ads.png")), picture) << name;
        EXPECT_TRUE(ZeltoCrossAds::isLoaded(name)) << name;
    }
    eng::Sprite* s = ZeltoCrossAds::getSprite("exit_ads_en");
    ASSERT_NE(s, nullptr);
    // Content size equals the picture's pixels, 6 x 4, which also shows that the sprite was made
    // from the downloaded file.
    EXPECT_EQ(s->getContentSize().width, 6);
    EXPECT_EQ(s->getContentSize().height, 4);
    EXPECT_FALSE(ZeltoCrossAds::_isFailedDownload);

    GlobalVar::language = LANG_EN;
    EXPECT_TRUE(ZeltoCrossAdsDialog::isExitAdsLoaded());
    // isLoaded("exit_ads_id") was true just above. Deleting the file must turn the Indonesian
    // answer to false, so the dialog has to look at the disk and not at an earlier result.
    fs::remove(internal("unit_exit_ads_id_ads.png"));
    GlobalVar::language = LANG_IN;
    EXPECT_FALSE(ZeltoCrossAdsDialog::isExitAdsLoaded());
    // The language is a global that the fixture does not reset, so it is put back for later tests.
    GlobalVar::language = LANG_EN;

    // Nothing more is fetched once the list arrived, however long the game runs.
    size_t before = server.requestCount();
    // The condition never holds, so this simply runs 300 ms of one-second frames, far more than
    // one 25-second retry period; the false it returns is expected.
    frames([] { return false; }, 1.0f, 300);
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(CrossAdsTest, AFailedListIsRetriedEvery25SecondsOfGameTimeUntilItArrives) {
    // The server refuses the first two requests, so the third attempt is the one that brings the
    // list.
    failuresLeft = 2;
    list = "{\"ads\":[" + unit(5, "side", "") + "]}";
    // Game time at which the client asks for the list (it logs each attempt).
    std::vector<double> at;
    int hook = eng::addLogHook([&](const std::string& line) {
        if (line == "ZELTOLOG | CROSS ADS - downloadAds") at.push_back(gameTime);
    });
    ZeltoCrossAds::initWithPackageName(kPackage);
    bool arrived = frames([&] { return !ZeltoCrossAds::adsVector.empty(); }, 0.1f, 20000);
    // Removed before the first ASSERT, which would leave the test while the hook still refers to
    // its local variables.
    eng::removeLogHook(hook);
    ASSERT_TRUE(arrived);
    ASSERT_EQ(at.size(), 3u);
    // Exactly zero, because the first attempt is made inside initWithPackageName, before a frame
    // has run.
    EXPECT_EQ(at[0], 0.0);
    // The timer ticks at 25 s and 50 s of game time; both failures were known long before.
    EXPECT_NEAR(at[1], 25.0, 0.15);
    // Frames are 0.1 s and log lines are stamped one frame early, so a tick at 50 s reads about
    // 49.9; the tolerance covers that frame and rounding.
    EXPECT_NEAR(at[2], 50.0, 0.15);
    EXPECT_EQ(requestsTo("/cross/v2/ads_request/"), 3u);
    EXPECT_EQ(listed(), std::vector<std::string>{"5:side"});
    EXPECT_FALSE(ZeltoCrossAds::_isFailedDownload);
}

TEST_F(CrossAdsTest, MalformedAndHostileListsAddOnlyWhatTheyCanSafely) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> units;
        size_t pictures;  // picture requests the server should see
    };
    // An unusable member falls back to its default while the unit stays: the id "7" is a string
    // and 3.5 is no integer, so both give 0, as does 99999999999, which exceeds a 32-bit int.
    // Array elements that are not objects, 42 and "x", are dropped. In the last case all six units
    // are listed, but only "fine-name.v2" is fit to become a file name, hence one picture request.
    const Case cases[] = {
        {"not JSON", "<html>502</html>", {}, 0},
        {"cut JSON", "{\"ads\":[{\"id_unit\":1,", {}, 0},
        {"top level array", "[" + unit(1, "a", "/img/a") + "]", {}, 0},
        {"no ads", "{\"other\":1}", {}, 0},
        {"ads not an array", "{\"ads\":{\"id_unit\":1}}", {}, 0},
        {"empty ads", "{\"ads\":[]}", {}, 0},
        {"wrong member types count as absent",
         "{\"ads\":[{\"id_unit\":\"7\",\"name_unit\":5,\"url_image\":3},42,\"x\",{\"id_unit\":3.5,\"name_unit\":\"ok\"},"
         "{\"id_unit\":99999999999,\"name_unit\":\"big\"}]}",
         {"0:", "0:ok", "0:big"}, 0},
        {"names that could leave the folder get no picture",
         "{\"ads\":[" + unit(1, "../evil", "/img/1") + "," + unit(2, "a/b", "/img/2") + "," + unit(3, "..", "/img/3") +
             "," + unit(4, "x\\\\y", "/img/4") + "," + unit(5, "", "/img/5") + "," + unit(6, "fine-name.v2", "/img/6") +
             "]}",
         {"1:../evil", "2:a/b", "3:..", "4:x\\y", "5:", "6:fine-name.v2"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZeltoCrossAds::reset();
        // The server's request log spans all cases, so each case is measured as a difference from
        // these counts.
        size_t picturesBefore = requestsTo("/img/");
        size_t listsBefore = requestsTo("/cross/v2/ads_request/");
        list = c.body;
        startAndSettle();
        EXPECT_EQ(listed(), c.units);
        EXPECT_EQ(requestsTo("/img/") - picturesBefore, c.pictures);
        // A list that arrived is not fetched again, even when it was useless.
        frames([] { return false; }, 1.0f, 100);
        EXPECT_EQ(requestsTo("/cross/v2/ads_request/") - listsBefore, 1u);
        // In the last case this unit is listed, so the look-up itself must also refuse the name.
        EXPECT_FALSE(ZeltoCrossAds::isLoaded("../evil"));
    }
    // Nothing was written outside "internal/", and nothing but the one good picture inside it.
    // The test's own folder in full, and the shared folder above it one level deep (other tests
    // create and delete files there at the same time, so it is not walked recursively).
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir.path(), ec))
        if (e.path().string().find("evil") != std::string::npos) files.push_back(e.path().string());
    for (auto& e : fs::directory_iterator(dir.path().parent_path(), ec))
        if (e.path().filename().string().find("evil") != std::string::npos) files.push_back(e.path().string());
    EXPECT_TRUE(files.empty());
    std::vector<std::string> inside;
    for (auto& e : fs::directory_iterator(dir.path() / "internal")) inside.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"ZELAds.json", "unit_fine-name.v2_ads.png"}));
}

TEST_F(CrossAdsTest, LookupsImpressionsAndClicksUseTheLastUnitOfAName) {
    list = "{\"ads\":[" + unit(21, "dup", "") + "," + unit(22, "other", "") + "," + unit(23, "dup", "") + "]}";
    startAndSettle();
    // Units 21 and 23 share the name, and the later one wins. An unknown name gives 0, and the
    // reports and clicks below still go out with that 0 as their id.
    EXPECT_EQ(ZeltoCrossAds::getAdIdByName("dup"), 23);
    EXPECT_EQ(ZeltoCrossAds::getAdIdByName("other"), 22);
    EXPECT_EQ(ZeltoCrossAds::getAdIdByName("nobody"), 0);

    ZeltoCrossAds::registerImpression("dup");
    ZeltoCrossAds::registerImpression("nobody");
    ASSERT_TRUE(frames([&] { return requestsTo("/cross/v2/ads_view/") == 2; }));
    std::vector<std::string> views;
    for (auto& r : server.requests())
        if (r.path.rfind("/cross/v2/ads_view/", 0) == 0) views.push_back(r.method + " " + r.path);
    // The two reports are separate downloads and may reach the server in either order.
    std::sort(views.begin(), views.end());
    EXPECT_EQ(views, (std::vector<std::string>{std::string("GET /cross/v2/ads_view/0/") + kPackage + "/android",
                                               std::string("GET /cross/v2/ads_view/23/") + kPackage + "/android"}));

    zelto::host::HostCallLog::clear();
    // In the children's category a click opens nothing unless the parental gate let it through.
    KidsCategory::setEnabled(true);
    // Made outside runPassed(), so no host call may be recorded; the same click inside it below
    // does open the page.
    ZeltoCrossAds::open("dup");
    EXPECT_TRUE(zelto::host::HostCallLog::take().empty());
    KidsCategory::runPassed([] {
        ZeltoCrossAds::open("dup");
        ZeltoCrossAds::open("nobody");
    });
    auto recs = zelto::host::HostCallLog::take();
    // Fatal, because the checks below index both records.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].method, "openURL");
    EXPECT_EQ(std::get<std::string>(recs[0].args[0]),
              server.url(std::string("/cross/v2/ads_click/23/") + kPackage + "/android"));
    EXPECT_EQ(std::get<std::string>(recs[1].args[0]),
              server.url(std::string("/cross/v2/ads_click/0/") + kPackage + "/android"));
}

TEST_F(CrossAdsTest, UnitsWithoutAUsablePictureAreNotLoaded) {
    list = "{\"ads\":[" + unit(1, "plain", "") + "," + unit(2, "broken", "/img/broken") + "]}";
    startAndSettle();
    EXPECT_EQ(listed(), (std::vector<std::string>{"1:plain", "2:broken"}));
    EXPECT_FALSE(ZeltoCrossAds::isLoaded("plain"));
    // A listed unit without a picture still yields a sprite, an empty one of width 0, so callers
    // get no null for it.
    eng::Sprite* empty = ZeltoCrossAds::getSprite("plain");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getContentSize().width, 0);

    // A download with a sound header but an undecodable body is on disk until isLoaded looks at
    // it, then it is gone.
    ASSERT_TRUE(fs::exists(internal("unit_broken_ads.png")));
    EXPECT_FALSE(ZeltoCrossAds::isLoaded("broken"));
    EXPECT_FALSE(fs::exists(internal("unit_broken_ads.png")));
}

TEST_F(CrossAdsTest, HostileServiceAnswersEndInALogLineAndTheClientPlaysOn) {
    // Builds a list of n units with ids from 1000 and names m0, m1 and so on, all sharing one
    // picture path.
    auto units = [&](int n, const std::string& image) {
        std::string s = "{\"ads\":[";
        for (int i = 0; i < n; ++i) s += (i ? "," : "") + unit(1000 + i, "m" + std::to_string(i), image);
        return s + "]}";
    };
    std::string huge = units(1, "");
    // Whitespace after the opening brace keeps the document valid JSON, so the 5 MiB size is the
    // only reason to refuse it.
    huge.insert(1, 5 * 1024 * 1024, ' ');
    struct Case {
        const char* what;
        std::string list;
        std::string mode;
        const char* logged;     // a line containing this is written
        bool listFailed;        // the list download failed (and is retried)
        size_t units;           // units taken
        size_t pictures;        // picture requests the server sees
        size_t maxQueued;       // most downloads ever waiting
    };
    // The nesting cases sit on either side of the 262144-byte limit: 300,000 brackets are refused
    // by size and count as a failed download, while 250,000 reach the parser and count as an
    // arrived list, which is not retried. The 3,000 units must fit under that limit too, or the
    // unit cap would not be reached; the first 100 are taken, kSlots of them start at once and the
    // rest form the queue.
    const Case cases[] = {
        {"300,000 nested arrays (300 KB)", "{\"ads\":[" + std::string(300000, '['), "", "refused: body over 262144 bytes",
         true, 0, 0, 0},
        {"250,000 nested arrays under the size limit", "{\"ads\":[" + std::string(250000, '['), "", "list is not JSON",
         false, 0, 0, 0},
        {"a 5 MB list", huge, "", "refused: body over 262144 bytes", true, 0, 0, 0},
        {"an endless list", "", "endless", "refused: body over 262144 bytes", true, 0, 0, 0},
        {"the list redirected to plain http", units(1, "/img/a"), "redirect", "CROSS ADS - onTaskError", true, 0, 0, 0},
        {"3,000 units with pictures", units(3000, "/img/a"), "", "only the first 100 are used", false,
         crossads::kMaxUnits, crossads::kMaxUnits, crossads::kMaxUnits - ZeltoCrossAds::kSlots},
        {"a picture declaring 30,000 x 30,000 pixels", units(1, "/img/huge-dims"), "",
         "PNG of 30000 x 30000 pixels", false, 1, 1, 0},
        {"a picture of 3 MB", units(1, "/img/heavy"), "", "refused: body over 2097152 bytes", false, 1, 1, 0},
        {"an endless picture", units(1, "/img/endless"), "", "refused: body over 2097152 bytes", false, 1, 1, 0},
        {"a picture that is no PNG", units(1, "/img/not-png"), "", "refused: not a PNG", false, 1, 1, 0},
        {"a picture redirected to plain http", units(1, "/img/redirect"), "", "error code(-3)", false, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZeltoCrossAds::reset();
        size_t picturesBefore = requestsTo("/img/");
        {
            // The server may still be answering a request from the case before, so the new answers
            // are set under the lock.
            std::lock_guard<std::mutex> lock(mutex);
            list = c.list;
            listMode = c.mode;
        }
        std::vector<std::string> lines;
        int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
        size_t maxQueued = 0;
        ZeltoCrossAds::initWithPackageName(kPackage);
        bool settled = frames([&] {
            // Sampled before each frame, so the longest queue is caught even though it has drained
            // by the time the client is idle.
            maxQueued = std::max(maxQueued, ZeltoCrossAds::queuedDownloads());
            return idle();
        });
        // The hook writes to this case's local lines, so it goes before the ASSERT that may leave
        // the test.
        eng::removeLogHook(hook);
        ASSERT_TRUE(settled);
        bool found = false;
        for (auto& l : lines) found |= l.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << "no log line with \"" << c.logged << "\"";
        EXPECT_EQ(ZeltoCrossAds::_isFailedDownload, c.listFailed);
        EXPECT_EQ(ZeltoCrossAds::adsVector.size(), c.units);
        EXPECT_EQ(requestsTo("/img/") - picturesBefore, c.pictures);
        EXPECT_EQ(maxQueued, c.maxQueued);
        // Nothing refused is kept: only complete, acceptable pictures are on disk.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir.path() / "internal", ec)) {
            std::string f = e.path().filename().string();
            if (f == "ZELAds.json") continue;
            // Only the 3,000-unit case expects kMaxUnits pictures, so in the other cases a
            // leftover file fails here.
            EXPECT_EQ(c.pictures, crossads::kMaxUnits) << "unexpected file " << f;
            EXPECT_EQ(readFile(e.path().string()), picture) << f;
        }
        // The client stays usable: look-ups, sprites and reports work.
        EXPECT_EQ(ZeltoCrossAds::isLoaded("m0"), c.pictures == crossads::kMaxUnits);
        ASSERT_NE(ZeltoCrossAds::getSprite("m0"), nullptr);
        size_t views = requestsTo("/cross/v2/ads_view/");
        ZeltoCrossAds::registerImpression("m0");
        // The report is sent even where the list was refused and "m0" is unknown.
        EXPECT_TRUE(frames([&] { return requestsTo("/cross/v2/ads_view/") == views + 1; }));
        if (c.listFailed) {
            // The retry timer fetches a good list once the service sends one.
            {
                std::lock_guard<std::mutex> lock(mutex);
                list = units(2, "");
                listMode = "";
            }
            // One-second frames bring the 25-second retry within a few dozen frames.
            ASSERT_TRUE(frames([&] { return ZeltoCrossAds::adsVector.size() == 2; }, 1.0f));
        }
        // Names repeat between cases: the 3,000-unit case leaves a good picture for "m0", which
        // would make isLoaded("m0") true in the next case, where it must be false.
        for (auto& e : fs::directory_iterator(dir.path() / "internal", ec)) fs::remove(e.path(), ec);
    }
}

TEST_F(CrossAdsTest, DownloadsBeyondTheTwentyFiveSlotsWaitForAFreeOne) {
    std::string units;
    const int n = 30;
    for (int i = 0; i < n; ++i) units += (i ? "," : "") + unit(100 + i, "u" + std::to_string(i), "/img/stall/" + std::to_string(i));
    list = "{\"ads\":[" + units + "]}";
    ZeltoCrossAds::initWithPackageName(kPackage);
    // Reached when kSlots picture requests are held open at the same time. With 30 units the
    // remaining 30 - kSlots have no downloader and stay queued.
    ASSERT_TRUE(frames([&] { return stalled == ZeltoCrossAds::kSlots; }));
    EXPECT_EQ(ZeltoCrossAds::getIdleDownloader(), -1);
    EXPECT_EQ(ZeltoCrossAds::queuedDownloads(), static_cast<size_t>(n - ZeltoCrossAds::kSlots));
    // The busy downloaders stay as they are while frames run.
    std::vector<eng::network::Downloader*> before;
    // Kept to compare addresses later: running frames must not replace a downloader whose task is
    // still going.
    for (auto& d : ZeltoCrossAds::_downloader) before.push_back(d.get());
    frames([] { return false; }, 1.0f / 60, 200);
    for (int i = 0; i < ZeltoCrossAds::kSlots; ++i) {
        EXPECT_EQ(ZeltoCrossAds::_downloader[i].get(), before[i]);
        EXPECT_EQ(ZeltoCrossAds::_downloader[i]->runningTasks(), 1u);
    }
    // Still the same number after 200 ms of frames, so no queued picture was started beyond the
    // slots.
    EXPECT_EQ(stalled.load(), ZeltoCrossAds::kSlots);

    // The flag stays set, so held requests finish at their next 2 ms check and the queued ones
    // pass through the stall route without waiting.
    release = true;
    ASSERT_TRUE(frames([&] { return idle(); }));
    // One request per unit: a picture that waited in the queue is neither lost nor fetched twice.
    EXPECT_EQ(requestsTo("/img/stall/"), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_TRUE(ZeltoCrossAds::isLoaded("u" + std::to_string(i))) << i;
}

} // namespace
