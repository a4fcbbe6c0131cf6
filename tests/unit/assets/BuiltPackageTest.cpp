// The package this build made with aapt and zipalign (lorvik-botanza.apk) read through the
// package back end: it holds the build's packaged assets byte for byte under assets/, stores
// pictures, sounds and the resource archive uncompressed on 4-byte boundaries (so they are read,
// and the archive extracted, where they lie), and carries the compiled manifest and the game's
// shared library, stored and page-aligned, under lib/<abi>/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/PackageAssetSource.h"
#include "unit/assets/PackageFixture.h"

using namespace assettest;

namespace {

fs::path binaryDir() {
    const char* dir = std::getenv("ZELTO_BINARY_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// Every file under a folder, by its name relative to it.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool storedInPlace(const std::string& name) {
    for (const char* ext : {".png", ".ogg", ".app"})
        if (name.size() > std::strlen(ext) && name.compare(name.size() - std::strlen(ext), std::string::npos, ext) == 0)
            return true;
    return false;
}

class BuiltPackage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(binaryDir().empty()) << "ZELTO_BINARY_DIR is not set";
        apk = (binaryDir() / "lorvik-botanza.apk").string();
        assets = binaryDir() / "assets";
        ASSERT_TRUE(fs::is_regular_file(apk)) << apk << " is missing: the build makes it (target apk)";
        ASSERT_TRUE(fs::is_directory(assets)) << assets;
    }
    std::string apk;
    fs::path assets;
};

TEST_F(BuiltPackage, HoldsTheBuildsAssetsAsAndroidsPackagerStoresThem) {
    std::string error;
    auto source = eng::PackageAssetSource::open(apk, "assets/", error);
    ASSERT_TRUE(source) << error;
    const Bytes whole = readFile(apk);
    const std::vector<std::string> names = filesUnder(assets);
    ASSERT_FALSE(names.empty());
    int inPlace = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes want = readFile(assets / name);
        ASSERT_EQ(source->kind(name), eng::AssetKind::File);
        EXPECT_EQ(source->size(name), std::optional<uint64_t>(want.size()));
        eng::Data got;
        ASSERT_TRUE(source->read(name, got, &error)) << error;
        EXPECT_TRUE(Bytes(got.begin(), got.end()) == want);
        auto at = source->locate(name);
        if (storedInPlace(name)) {
            ASSERT_TRUE(at.has_value()) << "pictures, sounds and the archive are stored";
            EXPECT_EQ(at->offset % 4, 0u) << "zipalign puts stored entries on 4 bytes";
            EXPECT_TRUE(Bytes(whole.begin() + long(at->offset), whole.begin() + long(at->offset + at->size)) == want);
            ++inPlace;
        }
    }
    EXPECT_GT(inPlace, 0);
    EXPECT_TRUE(source->locate("internal/data/zelto.app").has_value()) << "the resource archive is read where it lies";
    // Listing the package's folders gives what the folder holds.
    for (const std::string& folder : {std::string(""), std::string("splash"), std::string("internal/data")}) {
        std::vector<std::string> want;
        for (auto& e : fs::directory_iterator(assets / folder))
            want.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
        std::sort(want.begin(), want.end());
        EXPECT_EQ(source->list(folder), want) << folder;
    }
}

TEST_F(BuiltPackage, CarriesTheManifestAndTheSharedLibrary) {
    std::string error;
    auto all = eng::PackageAssetSource::open(apk, "", error);
    ASSERT_TRUE(all) << error;
    // aapt compiles the manifest to Android's binary XML (a chunk of type 3, header size 8).
    eng::Data manifest;
    ASSERT_TRUE(all->read("AndroidManifest.xml", manifest, &error)) << error;
    ASSERT_GE(manifest.size(), 8u);
    EXPECT_EQ(manifest[0] | manifest[1] << 8, 0x0003);
    EXPECT_EQ(manifest[2] | manifest[3] << 8, 8);

    const std::string lib = std::string("lib/") + ZELTO_PACKAGE_ABI + "/libmain.so";
    const fs::path built = binaryDir() / "app/android/libmain.so";
    ASSERT_TRUE(fs::is_regular_file(built)) << built;
    auto at = all->locate(lib);
    ASSERT_TRUE(at.has_value()) << lib << " is stored, to be mapped in place";
    EXPECT_EQ(at->offset % 4096, 0u) << "and page-aligned";
    EXPECT_EQ(at->size, fs::file_size(built));
    eng::Data head(4);
    auto stream = all->open(lib);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->read(head.data(), 4), 4);
    EXPECT_TRUE(head == (eng::Data{0x7f, 'E', 'L', 'F'}));
}

} // namespace
