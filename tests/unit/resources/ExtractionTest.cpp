// First-run extraction: restoring the marked archive, extracting it on the worker with the
// archive password, the progress counters, and every way an archive can be bad. Archives come
// from Info-ZIP's zip (an independent writer) and from minizip with hand-picked entry names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstring>

#include "Classes/persistence/ZeltoUserData.h"
#include "PackArchive.h"
#include "ResTestSupport.h"
#include "zelto_settings/BuildSettings.h"

using namespace restest;

namespace {

std::string archivePassword() { return zelto::settings::passwordPrefix() + zelto::settings::passwordPart(); }

struct Entry {
    std::string name;
    Bytes data;
};

// Writes a ZIP with minizip (through the packer's entry writer), entry names exactly as given
// (nothing is checked on this side).
void minizipArchive(const fs::path& path, const std::vector<Entry>& entries, const std::string& password,
                    bool deflate = true) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const Entry& e : entries) {
        restool::ZipEntryOptions opt;
        opt.deflate = deflate;
        opt.password = password;
        ASSERT_TRUE(restool::addZipEntry(zf, e.name, e.data, opt)) << e.name;
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

class ExtractionTest : public ScratchTest {
protected:
    // The packaged files as the packer leaves them: the archive with the marker at `pos`, and
    // the password part.
    void package(const Bytes& zip, size_t pos) {
        Bytes marked = zip;
        std::string marker = zelto::settings::archiveMarker();
        marked.insert(marked.begin() + long(pos), marker.begin(), marker.end());
        writeFile(assets / "internal/data/zelto.app", marked);
        writeText(assets / "internal/data/log_xs.bdc", zelto::settings::passwordPart());
    }
    bool extract() {
        ZeltoRes::unzipResources();
        return waitForExtraction();
    }
    // The extraction folder is `dir`; nothing may appear outside it.
    std::vector<std::string> filesOutside(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& f : listFiles(root)) {
            fs::path p = root / f;
            auto rel = p.lexically_relative(dir);
            if (rel.empty() || *rel.begin() == "..") {
                if (f != "store.sqlite" && f.rfind("store.sqlite", 0) != 0 && f.rfind("assets/", 0) != 0 &&
                    f.rfind("src/", 0) != 0 && f.rfind("arch/", 0) != 0)
                    out.push_back(f);
            }
        }
        return out;
    }
    std::vector<Entry> sampleEntries() {
        return {{"gfx/TKB0700_SceneMenu/ButtonPlay.png", randomBytes(5000, 1)},
                {"spine/Diza.json", textBytes(20000, 2)},
                {"Resources/sfx/touch.ogg", randomBytes(3000, 3)},
                {"Resources/sfx/voices_en/quest_bermain1a.ogg", randomBytes(2000, 4)},
                {"fonts/Simply Rounded Bold.ttf", randomBytes(1500, 5)},
                {"empty.txt", {}}};
    }
};

TEST(ExtractionHelpers, UnzipProgressForms) {
    struct Case {
        int processed, total;
        const char* expected;
    };
    for (Case c : std::vector<Case>{{0, 0, "(0/0)"}, {0, 120, "(0/120)"}, {7, 120, "(7/120)"}, {119, 120, "(119/120)"},
                                    {120, 120, "(done)"}, {1, 1, "(done)"}}) {
        ZeltoRes::unzProcessed = c.processed;
        ZeltoRes::unzTotal = c.total;
        EXPECT_EQ(ZeltoRes::getUnzipProgress(), c.expected) << c.processed << "/" << c.total;
    }
    ZeltoRes::unzProcessed = 0;
    ZeltoRes::unzTotal = 0;
}

TEST(ExtractionHelpers, Basename) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b/c.png", "a/b"}, {"c.png", "c.png"}, {"a\\b\\c.png", "a\\b"}, {"/w/Resources/sfx/", "/w/Resources/sfx"},
        {"/c.png", ""},       {"", ""},           {"a/b\\c", "a/b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ZeltoRes::basename(in), out) << in;
}

TEST_F(ExtractionTest, ResourcesPathIsStoredAndReloaded) {
    EXPECT_EQ(ZeltoRes::getResourcesPath(), "");
    ZeltoUserData::SaveStringData("resourcespath", "/x/");
    EXPECT_EQ(ZeltoRes::getResourcesPath(), "/x/"); // 4 characters or fewer: reloaded every time
    ZeltoUserData::SaveStringData("resourcespath", "/data/Resources/");
    EXPECT_EQ(ZeltoRes::getResourcesPath(), "/data/Resources/");
    ZeltoUserData::SaveStringData("resourcespath", "/other/Resources/");
    EXPECT_EQ(ZeltoRes::getResourcesPath(), "/data/Resources/"); // cached once long enough
}

// An archive written by Info-ZIP's zip -P, marked like the packaged one, extracts completely
// into the writable folder; the restored copy is removed and the resources folder stored.
TEST_F(ExtractionTest, InfoZipArchiveExtracts) {
    if (!haveTool("zip")) GTEST_SKIP() << "Info-ZIP zip not installed";
    auto entries = sampleEntries();
    for (const auto& e : entries) writeFile(root / "src" / e.name, e.data);
    fs::create_directories(root / "src/emptydir");
    ASSERT_EQ(run("cd " + (root / "src").string() + " && zip -q -r -P '" + archivePassword() + "' ../arch.zip ."), 0);
    Bytes zip = readFile(root / "arch.zip");
    for (size_t pos : {size_t(0), size_t(1), size_t(777), std::min(size_t(19999), zip.size())}) {
        fs::remove_all(writable);
        fs::create_directories(writable);
        package(zip, pos);
        ASSERT_TRUE(extract()) << pos;
        ASSERT_TRUE(ZeltoRes::getUnzIsDone()) << pos;
        EXPECT_FALSE(ZeltoRes::getUnzIsFailed());
        EXPECT_EQ(ZeltoRes::getUnzipProgress(), "(done)");
        for (const auto& e : entries) EXPECT_EQ(readFile(writable / e.name), e.data) << e.name << " at " << pos;
        EXPECT_TRUE(fs::is_directory(writable / "emptydir"));
        EXPECT_FALSE(fs::exists(writable / "dat.zip"));
        for (const auto& f : listFiles(writable)) EXPECT_EQ(f.find(".part~"), std::string::npos) << f;
    }
    EXPECT_EQ(ZeltoUserData::LoadStringData("resourcespath", ""), writable.string() + "/Resources/");
    EXPECT_EQ(ZeltoRes::getResourcesPath(), writable.string() + "/Resources/");
}

TEST_F(ExtractionTest, EmptyArchiveFinishesAtOnce) {
    fs::create_directories(root / "arch");
    minizipArchive(root / "arch/e.zip", {}, "");
    EXPECT_TRUE(ZeltoRes::unzipFile((root / "arch/e.zip").string(), true, archivePassword()));
    EXPECT_TRUE(ZeltoRes::getUnzIsDone());
    EXPECT_EQ(ZeltoRes::unzTotal.load(), 0);
    EXPECT_FALSE(fs::exists(root / "arch/e.zip"));
}

// A second run overwrites what the first left, including files changed in between.
TEST_F(ExtractionTest, SecondRunOverwrites) {
    auto entries = sampleEntries();
    fs::create_directories(root / "arch");
    minizipArchive(root / "arch/a.zip", entries, archivePassword());
    Bytes zip = readFile(root / "arch/a.zip");
    package(zip, 100);
    ASSERT_TRUE(extract());
    ASSERT_TRUE(ZeltoRes::getUnzIsDone());
    writeText(writable / entries[0].name, "changed");
    writeText(writable / entries[1].name, "");
    package(zip, 5000);
    ASSERT_TRUE(extract());
    ASSERT_TRUE(ZeltoRes::getUnzIsDone());
    for (const auto& e : entries) EXPECT_EQ(readFile(writable / e.name), e.data) << e.name;
}

// Bad archives: each ends with the failure flag set, done false, and nothing written outside
// the extraction folder. A good run afterwards starts from fresh counters and succeeds.
TEST_F(ExtractionTest, BadArchivesFailCleanlyAndRetryWorks) {
    const std::string pw = archivePassword();
    const fs::path arch = root / "arch";
    fs::create_directories(arch);
    minizipArchive(arch / "good.zip", sampleEntries(), pw);
    const Bytes good = readFile(arch / "good.zip");

    struct Case {
        std::string label;
        std::function<Bytes()> make;
    };
    auto named = [&](std::vector<Entry> es) {
        fs::remove(arch / "n.zip");
        minizipArchive(arch / "n.zip", es, pw);
        return readFile(arch / "n.zip");
    };
    const Bytes payload = randomBytes(100, 9);
    const std::vector<Case> cases = {
        {"truncated", [&] { return Bytes(good.begin(), good.begin() + long(good.size() / 2)); }},
        {"cut before the central directory end", [&] { return Bytes(good.begin(), good.end() - 10); }},
        {"not a zip", [&] { return randomBytes(4000, 5); }},
        {"empty file", [&] { return Bytes{}; }},
        {"corrupted entry data",
         [&] {
             Bytes b = good;
             for (size_t i = 200; i < 260; ++i) b[i] ^= 0x5A; // inside the first entry's data
             return b;
         }},
        {"parent escape", [&] { return named({{"gfx/ok.png", payload}, {"../escaped.txt", payload}}); }},
        {"nested parent escape", [&] { return named({{"gfx/../../escaped.txt", payload}}); }},
        {"absolute name", [&] { return named({{(root / "absolute.txt").string(), payload}}); }},
        {"drive letter", [&] { return named({{"C:/escaped.txt", payload}}); }},
        {"drive-relative", [&] { return named({{"C:escaped.txt", payload}}); }},
        {"backslash escape", [&] { return named({{"..\\escaped.txt", payload}}); }},
        {"backslash absolute", [&] { return named({{"\\escaped.txt", payload}}); }},
        {"dot-dot directory entry", [&] { return named({{"../evil/", {}}}); }},
        {"lone dot-dot", [&] { return named({{"..", payload}}); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(writable);
        fs::create_directories(writable);
        writeFile(arch / "bad.zip", c.make());
        bool ok = ZeltoRes::unzipFile((arch / "bad.zip").string(), true, pw);
        EXPECT_FALSE(ok) << c.label;
        EXPECT_FALSE(ZeltoRes::getUnzIsDone()) << c.label;
        EXPECT_TRUE(ZeltoRes::getUnzIsFailed()) << c.label;
        EXPECT_EQ(filesOutside(arch), std::vector<std::string>{}) << c.label;
        for (const auto& f : listFiles(root)) EXPECT_EQ(f.find(".part~"), std::string::npos) << c.label << ": " << f;
        EXPECT_FALSE(fs::exists(root / "escaped.txt")) << c.label;
        EXPECT_FALSE(fs::exists(root / "absolute.txt")) << c.label;
    }

    // Retry through the whole path after a failure.
    package(good, 3);
    ASSERT_TRUE(extract());
    EXPECT_TRUE(ZeltoRes::getUnzIsDone());
    EXPECT_FALSE(ZeltoRes::getUnzIsFailed());
    EXPECT_EQ(ZeltoRes::unzTotal.load(), int(sampleEntries().size()));
}

// Wrong password: nothing readable comes out under any entry's final name.
TEST_F(ExtractionTest, WrongPasswordFails) {
    auto entries = sampleEntries();
    for (bool deflate : {true, false}) {
        fs::remove_all(root / "arch");
        fs::create_directories(root / "arch");
        minizipArchive(root / "arch/p.zip", entries, archivePassword(), deflate);
        EXPECT_FALSE(ZeltoRes::unzipFile((root / "arch/p.zip").string(), false, "not-the-password")) << deflate;
        EXPECT_TRUE(ZeltoRes::getUnzIsFailed());
        for (const auto& e : entries)
            if (!e.data.empty()) {
                EXPECT_FALSE(fs::exists(root / "arch" / e.name)) << e.name;
            }
    }
}

// The packaged archive missing, too short, or without its marker: the failure is reported.
TEST_F(ExtractionTest, UnpreparedArchiveReportsFailure) {
    fs::create_directories(root / "arch");
    minizipArchive(root / "arch/g.zip", sampleEntries(), archivePassword());
    const Bytes good = readFile(root / "arch/g.zip");
    writeText(assets / "internal/data/log_xs.bdc", zelto::settings::passwordPart());
    // No archive at all.
    EXPECT_TRUE(extract());
    EXPECT_TRUE(ZeltoRes::getUnzIsFailed());
    for (const Bytes& packaged : {Bytes{1, 2, 3}, good /* no marker: the first 6 bytes go */}) {
        writeFile(assets / "internal/data/zelto.app", packaged);
        EXPECT_TRUE(extract());
        EXPECT_TRUE(ZeltoRes::getUnzIsFailed());
        EXPECT_FALSE(ZeltoRes::getUnzIsDone());
    }
    // The marker is looked for at positions 0 to 19999 only.
    std::vector<Entry> bigEntries = sampleEntries();
    bigEntries.insert(bigEntries.begin(), Entry{"pad.bin", randomBytes(30000, 1)});
    minizipArchive(root / "arch/big.zip", bigEntries, archivePassword());
    const Bytes big = readFile(root / "arch/big.zip");
    for (size_t pos : {size_t(19999), size_t(20000), size_t(25000)}) {
        fs::remove_all(writable);
        fs::create_directories(writable);
        package(big, pos);
        EXPECT_TRUE(extract());
        EXPECT_EQ(ZeltoRes::getUnzIsDone(), pos < 20000) << pos;
        EXPECT_EQ(ZeltoRes::getUnzIsFailed(), pos >= 20000) << pos;
    }
}

// A write that fails half-way (file-size limit in a child process) fails the extraction and
// leaves no cut file under an entry's final name; the entries before it are complete.
TEST_F(ExtractionTest, WriteFailureHalfWay) {
    fs::create_directories(root / "arch");
    const std::vector<Entry> entries = {{"a/small.bin", randomBytes(1000, 1)},
                                        {"a/big.bin", randomBytes(512 * 1024, 2)},
                                        {"a/after.bin", randomBytes(1000, 3)}};
    minizipArchive(root / "arch/w.zip", entries, archivePassword());
    const std::string path = (root / "arch/w.zip").string();
    const std::string pw = archivePassword();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        bool ok = ZeltoRes::unzipFile(path, false, pw);
        _exit(ok ? 0 : (ZeltoRes::getUnzIsFailed() ? 3 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readFile(root / "arch/a/small.bin"), entries[0].data);
    EXPECT_FALSE(fs::exists(root / "arch/a/big.bin"));
    EXPECT_FALSE(fs::exists(root / "arch/a/after.bin"));
    EXPECT_EQ(listFiles(root / "arch/a"), std::vector<std::string>{"small.bin"});
}

// An over-long entry name is refused rather than cut to 512 bytes and written elsewhere.
TEST_F(ExtractionTest, OverlongNameRefused) {
    fs::create_directories(root / "arch");
    std::string longName = std::string(300, 'a') + "/" + std::string(300, 'b');
    minizipArchive(root / "arch/l.zip", {{longName, randomBytes(10, 1)}}, archivePassword());
    EXPECT_FALSE(ZeltoRes::unzipFile((root / "arch/l.zip").string(), false, archivePassword()));
    EXPECT_EQ(listFiles(root / "arch"), std::vector<std::string>{"l.zip"});
}

TEST_F(ExtractionTest, PathWithoutSeparatorFails) {
    EXPECT_FALSE(ZeltoRes::unzipFile("dat.zip", true, archivePassword()));
    EXPECT_TRUE(ZeltoRes::getUnzIsFailed());
}

} // namespace
