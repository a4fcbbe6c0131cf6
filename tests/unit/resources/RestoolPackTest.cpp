// restool encrypt / decrypt / pack, end to end with the game's side: files the tools write are
// read back through the game's encrypted-file reader and first-run extraction, and the packed
// archive is checked with Info-ZIP's unzip.
#include <gtest/gtest.h>
#include <utime.h>

#include "Classes/resources/EncryptManager.h"
#include "PackCommands.h"
#include "ResTestSupport.h"
#include "zelto_settings/BuildSettings.h"

using namespace restest;

namespace {

// Runs a restool command in this process as main would and returns its exit status. The commands
// take writable char pointers, so args is passed by value and argv points into that copy, which
// lives until cmd returns. The closing null is left out of the count: {"pack", "--root", "x"}
// gives argc 3 and four pointers.
int restool(int (*cmd)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return cmd(static_cast<int>(args.size()), argv.data());
}

class RestoolTest : public ScratchTest {
protected:
    // The manager is a process-wide singleton, so the key, vector and flags are set again before
    // each test and don't depend on what ran earlier. Without them the game's reader could not
    // undo what restoolEncrypt writes.
    void SetUp() override {
        ScratchTest::SetUp();
        EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                         zelto::settings::contentVector(),
                                                         zelto::settings::encryptFlags());
    }
};

// Each case goes through two independent readers, the game's FileUtils and restoolDecrypt, so an
// error shared by the tool's own two directions would still show up. The same file names are
// reused every round, so the reader must return the bytes now on disk.
TEST_F(RestoolTest, EncryptDecryptRoundTripThroughTheGameReader) {
    struct Case {
        const char* label;
        Bytes data;
        bool compress;
    };
    for (const Case& c : std::vector<Case>{{"empty", {}, false},
                                           {"one block exactly", randomBytes(16, 1), false},
                                           {"png-like", randomBytes(10000, 2), false},
                                           {"json compressed", textBytes(50000, 3), true},
                                           {"empty compressed", {}, true}}) {
        writeFile(root / "in.bin", c.data);
        std::vector<std::string> args = {"encrypt", (root / "in.bin").string(), (assets / "enc.bin").string()};
        if (c.compress) args.push_back("--compress");
        ASSERT_EQ(restool(restoolEncrypt, args), 0) << c.label;
        Bytes enc = readFile(assets / "enc.bin");
        // This holds for the empty cases too, so encrypting nothing must still produce a file with
        // some bytes in it.
        EXPECT_NE(enc, c.data) << c.label;
        // Empty input is left out because its limit would be 0 / 2 = 0, and no size is below that.
        // The 50000 bytes of text must come out under 25000.
        if (c.compress && !c.data.empty()) {
            EXPECT_LT(enc.size(), c.data.size() / 2) << c.label;
        }
        EXPECT_EQ(eng::FileUtils::getInstance()->getDataFromFile("enc.bin"), c.data) << c.label;
        // No --compress is passed here, even for compressed input: decrypt has to learn that from
        // the file itself.
        ASSERT_EQ(restool(restoolDecrypt, {"decrypt", (assets / "enc.bin").string(), (root / "out.bin").string()}), 0);
        EXPECT_EQ(readFile(root / "out.bin"), c.data) << c.label;
    }
}

// Status 1 stands for input that can't be processed, whether not encrypted or missing, and must
// leave no output file. Status 2 stands for a wrong command line, here a missing output path.
TEST_F(RestoolTest, DecryptRefusesWhatIsNotOurs) {
    writeFile(root / "plain.png", randomBytes(5000, 4));
    EXPECT_EQ(restool(restoolDecrypt, {"decrypt", (root / "plain.png").string(), (root / "o").string()}), 1);
    EXPECT_FALSE(fs::exists(root / "o"));
    EXPECT_EQ(restool(restoolDecrypt, {"decrypt", (root / "missing").string(), (root / "o").string()}), 1);
    EXPECT_EQ(restool(restoolEncrypt, {"encrypt", (root / "plain.png").string()}), 2);
}

// The packed tree, extracted by the game, gives every file back where the game looks for it:
// images and skeletons from the writable folder, sounds under the resources folder.
TEST_F(RestoolTest, PackedContentExtractsWhereTheGameLooks) {
    const fs::path tree = root / "tree";
    // The checks below pick entries by index (7 the splash logo, 8 the splash font, 9
    // milkrun.ttf), so new files belong at the end.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"gfx/TKB0700_SceneMenu/ButtonPlay.png", randomBytes(4000, 1)},
        {"gfx/Curtain.png", randomBytes(3000, 2)},
        {"spine/Diza.json", textBytes(30000, 3)},
        {"spine/Diza.atlas", textBytes(800, 4)},
        {"spine/Diza.png", randomBytes(6000, 5)},
        {"sfx/touch.ogg", randomBytes(2500, 6)},
        {"sfx/voices_en/quest_bermain1a.ogg", randomBytes(2000, 7)},
        {"splash/hd_gfx/LogoZelto.png", randomBytes(1500, 8)},
        {"splash/fonts/glen bold.ttf", randomBytes(1200, 9)},
        {"fonts/milkrun.ttf", randomBytes(1000, 10)},
        {"particles/Partikel1.png", randomBytes(500, 11)},
    };
    for (const auto& [name, data] : files) writeFile(tree / name, data);
    // A build stamp lying in the tree must not be packed; both extractions below check that it is
    // absent.
    writeText(tree / ".generate.stamp", "x");
    const fs::path out = root / "packaged";
    ASSERT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", out.string(), "--quiet"}), 0);

    // Encrypted kinds are stored encrypted; fonts stay plain.
    Bytes splashLogo = readFile(out / "splash/hd_gfx/LogoZelto.png");
    EXPECT_NE(splashLogo, files[7].second);
    EXPECT_EQ(readFile(out / "splash/fonts/glen bold.ttf"), files[8].second);
    const std::string part = zelto::settings::passwordPart();
    EXPECT_EQ(readFile(out / "internal/data/log_xs.bdc"), Bytes(part.begin(), part.end()));

    // The marker sits below 20000 and is the first occurrence.
    Bytes app = readFile(out / "internal/data/zelto.app");
    const std::string marker = zelto::settings::archiveMarker();
    // The search returns the first match, the one a scan from the front would stop at. An earlier
    // chance match in the archive's own bytes would make extraction cut out the wrong bytes.
    auto it = std::search(app.begin(), app.end(), marker.begin(), marker.end());
    ASSERT_NE(it, app.end());
    size_t pos = size_t(it - app.begin());
    EXPECT_LT(pos, 20000u);

    // Info-ZIP reads the archive once the marker is out, with the assembled password.
    if (haveTool("unzip")) {
        Bytes plain = app;
        // Removes exactly the marker's bytes: with 6 of them at position 100, bytes 100 to 105 go
        // and the ZIP is whole again.
        plain.erase(plain.begin() + long(pos), plain.begin() + long(pos + marker.size()));
        writeFile(root / "plain.zip", plain);
        const std::string pw = zelto::settings::passwordPrefix() + zelto::settings::passwordPart();
        EXPECT_EQ(run("unzip -qq -P '" + pw + "' -d " + (root / "iz").string() + " " + (root / "plain.zip").string()), 0);
        // A font is compared because pack leaves fonts unencrypted, so unzip alone gives back the
        // input bytes.
        EXPECT_EQ(readFile(root / "iz/fonts/milkrun.ttf"), files[9].second);
        EXPECT_TRUE(fs::exists(root / "iz/Resources/sfx/touch.ogg"));
        EXPECT_FALSE(fs::exists(root / "iz/.generate.stamp"));
    }

    // The game's side: packaged assets as the last search path, extraction, then reads.
    eng::FileUtils::getInstance()->addSearchPath(out.string());
    // Read before extraction, so the logo can only come from the packaged folder. Splash files are
    // also in the archive, and the loop below expects the writable copy to win afterwards.
    EXPECT_EQ(eng::FileUtils::getInstance()->getDataFromFile("splash/hd_gfx/LogoZelto.png"), files[7].second);
    ZeltoRes::unzipResources();
    ASSERT_TRUE(waitForExtraction());
    ASSERT_TRUE(ZeltoRes::getUnzIsDone());
    auto* fu = eng::FileUtils::getInstance();
    for (const auto& [name, data] : files) {
        // The stored resources path ends in a slash, so sfx/touch.ogg is read from
        // Resources/sfx/touch.ogg under the writable folder, and no copy may lie directly in
        // writable/sfx.
        if (name.rfind("sfx/", 0) == 0) {
            EXPECT_EQ(fu->getDataFromFile(ZeltoRes::getResourcesPath() + name), data) << name;
            EXPECT_FALSE(fs::exists(writable / name)) << name;
        } else {
            EXPECT_EQ(fu->fullPathForFilename(name), writable.string() + "/" + name);
            EXPECT_EQ(fu->getDataFromFile(name), data) << name;
        }
    }
    EXPECT_FALSE(fs::exists(writable / ".generate.stamp"));
}

// A second pack with nothing changed does no work; a changed input packs again.
TEST_F(RestoolTest, PackIsIncremental) {
    const fs::path tree = root / "tree";
    writeFile(tree / "gfx/a.png", randomBytes(100, 1));
    const fs::path out = root / "packaged";
    const fs::path app = out / "internal/data/zelto.app";
    ASSERT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", out.string(), "--quiet"}), 0);
    // Age the output's time stamp check: put the outputs in the past, inputs further back.
    auto setTime = [](const fs::path& p, fs::file_time_type t) { fs::last_write_time(p, t); };
    const auto now = fs::file_time_type::clock::now();
    // Folders are aged along with the file, since creating an entry had just given them a fresh
    // time. Inputs now stand 48 hours back and outputs one hour ahead.
    for (const auto& p : {tree / "gfx/a.png", tree / "gfx", tree}) setTime(p, now - std::chrono::hours(48));
    for (const auto& p : {app, out / "internal/data/log_xs.bdc"}) setTime(p, now + std::chrono::hours(1));
    // The sentinel shows whether pack touched the archive: any repack would replace these 8 bytes.
    // Writing it resets the file's time, so that is set again afterwards.
    writeText(app, std::string("sentinel"));
    setTime(app, now + std::chrono::hours(1));
    ASSERT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", out.string(), "--quiet"}), 0);
    EXPECT_EQ(readFile(app), Bytes({'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'})) << "up-to-date outputs were rewritten";

    writeFile(tree / "gfx/b.png", randomBytes(100, 2));
    // The new file's own time is about now, older than the outputs at one hour ahead. The folder
    // at two hours ahead is what is newer than they are.
    setTime(tree / "gfx", now + std::chrono::hours(2));
    ASSERT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", out.string(), "--quiet"}), 0);
    // Two files of 100 random bytes can't pack into 100 bytes, so a larger size means a real
    // archive has replaced the sentinel.
    EXPECT_GT(readFile(app).size(), 100u);
    ASSERT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", out.string(), "--quiet", "--force"}), 0);
}

TEST_F(RestoolTest, PackRefusesBadSetups) {
    const fs::path tree = root / "tree";
    writeFile(tree / "gfx/a.png", randomBytes(100, 1));
    // An output folder inside the tree would turn one run's results into the next run's input, so
    // it is refused with status 1.
    EXPECT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", (tree / "out").string(), "--quiet"}), 1);
    EXPECT_EQ(restool(restoolPack, {"pack", "--root", (root / "nope").string(), "--out", (root / "o").string()}), 1);
    EXPECT_EQ(restool(restoolPack, {"pack", "--root", tree.string()}), 2);
    // A backslash is an ordinary file name character on Linux, so this file can be created, but
    // extraction treats it as a separator. Pack must refuse the name and leave no archive behind.
    writeFile(tree / "gfx/bad\\name.png", randomBytes(10, 2));
    EXPECT_EQ(restool(restoolPack, {"pack", "--root", tree.string(), "--out", (root / "o").string(), "--quiet"}), 1);
    EXPECT_FALSE(fs::exists(root / "o/internal/data/zelto.app"));
}

} // namespace
