// The engine's file utilities over a package search path: names resolve to package full paths,
// every read, size, existence and listing call takes them, an earlier folder still wins, a
// replacement reader that copies the search paths keeps the package, and an unusable package is
// reported and left out.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PackageAssetSource.h"
#include "unit/assets/PackageFixture.h"

using namespace assettest;

namespace {

struct Replacement : eng::FileUtils {};

class FileUtilsPackage : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::destroyInstance();
        scratch = scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        writeFile(scratch / "game.apk", intactPackage(scratch));
        package = (scratch / "game.apk").string();
        front = scratch / "writable";
        fs::create_directories(front);
    }
    void TearDown() override {
        eng::FileUtils::destroyInstance();
        fs::remove_all(scratch);
    }
    std::string entryPath(const std::string& name) const { return fs::absolute(package).string() + "!/assets/" + name; }

    fs::path scratch, front;
    std::string package;
};

Bytes asBytes(const eng::Data& d) { return Bytes(d.begin(), d.end()); }

TEST_F(FileUtilsPackage, NamesResolveIntoThePackageBehindAnEarlierFolder) {
    auto* fu = eng::FileUtils::getInstance();
    const Bytes override = textBytes(1234, 9);
    writeFile(front / "sfx/deflated.json", override);
    writeFile(front / "gfx/extra.png", randomBytes(10, 10));
    fu->setSearchPaths({front.string(), eng::PackageAssetSource::searchPath(package)});

    // Only in the package: a full path of the package form, and every call takes it.
    const std::string full = fu->fullPathForFilename("gfx/stored.png");
    EXPECT_EQ(full, entryPath("gfx/stored.png"));
    EXPECT_TRUE(fu->isAbsolutePath(full));
    for (const std::string& name : {std::string("gfx/stored.png"), full}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fu->isFileExist(name));
        EXPECT_EQ(fu->getFileSize(name), 70001);
        EXPECT_TRUE(asBytes(fu->getDataFromFile(name)) == dataOf("gfx/stored.png"));
        auto at = fu->locateFile(name);
        ASSERT_TRUE(at.has_value());
        EXPECT_EQ(at->file, fs::absolute(package).string());
        Bytes all = readFile(package);
        EXPECT_TRUE(Bytes(all.begin() + long(at->offset), all.begin() + long(at->offset + at->size)) ==
                    dataOf("gfx/stored.png"));
    }
    // The deflated entry streams inflated; it has no place where its bytes lie as they are.
    EXPECT_TRUE(asBytes(fu->getDataFromFile(entryPath("sfx/deflated.json"))) == dataOf("sfx/deflated.json"));
    auto stream = fu->openFile(entryPath("sfx/deflated.json"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), dataOf("sfx/deflated.json").size());
    EXPECT_FALSE(fu->locateFile(entryPath("sfx/deflated.json")).has_value());

    // In both: the folder that comes first wins.
    EXPECT_EQ(fu->fullPathForFilename("sfx/deflated.json"), (front / "sfx/deflated.json").string());
    EXPECT_TRUE(asBytes(fu->getDataFromFile("sfx/deflated.json")) == override);
    EXPECT_EQ(fu->getFileSize("sfx/deflated.json"), 1234);

    // Folders: in the package, by full path, and listed over both search paths.
    EXPECT_TRUE(fu->isDirectoryExist("gfx/menu"));
    EXPECT_TRUE(fu->isDirectoryExist(fs::absolute(package).string() + "!/assets/gfx"));
    EXPECT_FALSE(fu->isDirectoryExist("gfx/stored.png"));
    EXPECT_EQ(fu->listFiles("gfx"), (std::vector<std::string>{"extra.png", "menu/", "stored.png"}));
    EXPECT_EQ(fu->listFiles(fs::absolute(package).string() + "!/assets/gfx/menu"), (std::vector<std::string>{"button.png"}));

    // Missing, or outside the package's assets/ folder.
    for (const std::string& name : {std::string("gfx/none.png"), std::string("../outside.txt"), std::string("AndroidManifest.xml")}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fu->isFileExist(name));
        EXPECT_EQ(fu->getFileSize(name), -1);
        EXPECT_TRUE(fu->getDataFromFile(name).empty());
        EXPECT_EQ(fu->openFile(name), nullptr);
    }
    // Writing into the package is no write.
    EXPECT_FALSE(fu->writeStringToFile("x", entryPath("gfx/new.png")));
}

TEST_F(FileUtilsPackage, AReplacementReaderThatCopiesTheSearchPathsKeepsThePackage) {
    auto* fu = eng::FileUtils::getInstance();
    fu->setSearchPaths({eng::PackageAssetSource::searchPath(package)});
    auto* next = new Replacement();
    next->setSearchPaths(fu->getSearchPaths());
    eng::FileUtils::setDelegate(next); // the first one is gone now
    EXPECT_EQ(eng::FileUtils::getInstance(), next);
    EXPECT_TRUE(asBytes(next->getDataFromFile("gfx/menu/button.png")) == dataOf("gfx/menu/button.png"));
    next->addSearchPath(front.string(), true);
    writeFile(front / "gfx/menu/button.png", {1, 2, 3});
    EXPECT_EQ(next->getFileSize("gfx/menu/button.png"), 3);
    EXPECT_EQ(next->getFileSize("gfx/stored.png"), 70001);
}

TEST_F(FileUtilsPackage, AnUnusablePackageIsReportedAndLeftOut) {
    Bytes cut = readFile(package);
    cut.resize(cut.size() - 10);
    writeFile(scratch / "cut.apk", cut);
    std::vector<std::string> lines;
    int hook = eng::addLogHook([&](const std::string& l) { lines.push_back(l); });
    auto* fu = eng::FileUtils::getInstance();
    writeFile(front / "gfx/extra.png", {7});
    fu->setSearchPaths({eng::PackageAssetSource::searchPath((scratch / "cut.apk").string()), front.string()});
    eng::removeLogHook(hook);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cut.apk cannot be used"), std::string::npos) << lines[0];
    EXPECT_FALSE(fu->isFileExist("gfx/stored.png"));
    EXPECT_TRUE(fu->isFileExist("gfx/extra.png")) << "the other search paths still serve";
}

TEST_F(FileUtilsPackage, APackageReplacedOnDiskIsReadAnew) {
    auto* fu = eng::FileUtils::getInstance();
    fu->setSearchPaths({eng::PackageAssetSource::searchPath(package)});
    ASSERT_EQ(fu->getFileSize("gfx/stored.png"), 70001);
    // An update installs another package at the same path (a new file, as installers write it).
    zipEntries(scratch / "update.apk", {{"assets/gfx/stored.png", randomBytes(5, 11), false}});
    fs::rename(scratch / "update.apk", package);
    auto* next = new Replacement();
    next->setSearchPaths(fu->getSearchPaths());
    eng::FileUtils::setDelegate(next);
    EXPECT_EQ(next->getFileSize("gfx/stored.png"), 5);
    EXPECT_TRUE(asBytes(next->getDataFromFile("gfx/stored.png")) == randomBytes(5, 11));
    EXPECT_FALSE(next->isFileExist("gfx/menu/button.png"));
}

} // namespace
