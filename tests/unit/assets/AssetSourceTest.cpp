// The asset sources' two back ends on one table of cases. The same content lies in a folder and
// in a package that minizip (an independent ZIP writer) makes, with "assets/" in front as in an
// APK; the damaged packages are that package with bytes cut off or central-directory fields
// rewritten, at the places the ZIP format gives them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "engine/platform/AssetSource.h"
#include "engine/platform/PackageAssetSource.h"
#include "unit/assets/PackageFixture.h"

using eng::AssetKind;

namespace {

using namespace assettest;

// Each row runs once per value, so both back ends answer to the same expectations unless the test
// body branches on this.
enum class Backend { Folder, Package };

// Rows are filled by position, so a new field belongs at the end with a default, or the existing
// rows shift. `kind` is what an undamaged source must report for `name`, spelled exactly as a
// caller would pass it.
struct Row {
    const char* what;
    std::string name;
    AssetKind kind;
    bool packageInPlace = false;          // a package gives where the file's bytes lie
    // Compared in order, so entries stand in the order list() must give them, with a trailing
    // slash on subfolders.
    std::vector<std::string> listing = {}; // for a folder
    // A damaged package: the intact bytes changed. The package back end must refuse it, at
    // opening or when the named file is read; the folder back end gets `folderDamage` instead.
    std::function<void(Bytes&)> damage = nullptr;
    // A file of the folder cut short while a stream on it is open: the stream must fail.
    bool folderCutUnderStream = false;
};

// A static inside the function is built at the first call, so the table is ready whenever the
// suite registration at the end of the file asks for its size. The position of a row is its test
// parameter and part of its test name; inserting one in the middle renumbers those after it.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"a stored file", "gfx/stored.png", AssetKind::File, true},
        {"a stored file, named with . and doubled slashes", "./gfx//menu/button.png", AssetKind::File, true},
        {"a deflated file", "sfx/deflated.json", AssetKind::File, false},
        {"an empty file", "empty.bin", AssetKind::File, true},
        {"a missing file", "gfx/none.png", AssetKind::Missing},
        {"a missing file in a missing folder", "nothing/here.png", AssetKind::Missing},
        {"a folder", "gfx", AssetKind::Folder, false, {"menu/", "stored.png"}},
        {"a folder, named with a trailing slash", "gfx/menu/", AssetKind::Folder, false, {"button.png"}},
        {"the root", "", AssetKind::Folder, false, {"empty.bin", "gfx/", "sfx/"}},
        {"a name with .. that stays inside", "gfx/../gfx/stored.png", AssetKind::Missing},
        {"a name with .. that leaves the root", "../outside.txt", AssetKind::Missing},
        {"an absolute name", "/gfx/stored.png", AssetKind::Missing},
        {"a package cut in half", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) { b.resize(b.size() / 2); }, true},
        {"a package without its last byte", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) { b.pop_back(); }, true},
        {"a package cut inside its central directory", "sfx/deflated.json", AssetKind::File, false, {},
         [](Bytes& b) { b.resize(le32(b, endRecord(b) + 16) + 30); }, true},
        {"a package of 21 bytes", "gfx/menu/button.png", AssetKind::File, true, {}, [](Bytes& b) { b.resize(21); }, true},
        {"a central directory that counts one entry more", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // The end record holds the entry count twice, at 8 for this disk and at 10 in total.
             // Both are raised so they still agree with each other and only the directory itself
             // contradicts them.
             put16(b, endRecord(b) + 8, uint16_t(le16(b, endRecord(b) + 8) + 1));
             put16(b, endRecord(b) + 10, uint16_t(le16(b, endRecord(b) + 10) + 1));
         }},
        {"a central directory that counts one entry fewer", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // Again both counts move together; now one central header is left over after the last
             // counted one.
             put16(b, endRecord(b) + 8, uint16_t(le16(b, endRecord(b) + 8) - 1));
             put16(b, endRecord(b) + 10, uint16_t(le16(b, endRecord(b) + 10) - 1));
         }},
        {"a central directory placed where it is not", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) { put32(b, endRecord(b) + 16, le32(b, endRecord(b) + 16) - 7); }},
        {"a central directory that lies about a CRC", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // Flipping the lowest bit guarantees a different CRC whatever the real one is. The
             // file's bytes stay intact, so only comparing them with the recorded sum can reveal
             // it.
             size_t h = centralHeader(b, "assets/gfx/stored.png");
             put32(b, h + 16, le32(b, h + 16) ^ 1);
         }},
        {"a central directory that lies about a stored size", "gfx/menu/button.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // A stored entry has equal compressed (at 20) and uncompressed (at 24) sizes. Raising
             // both by 40 keeps that equality, so a reader that checks only for it would hand out
             // 40 bytes that are not the file's.
             size_t h = centralHeader(b, "assets/gfx/menu/button.png");
             put32(b, h + 20, le32(b, h + 20) + 40);
             put32(b, h + 24, le32(b, h + 24) + 40);
         }},
        {"a central directory that gives a deflated file a larger size", "sfx/deflated.json", AssetKind::File, false, {},
         [](Bytes& b) {
             // Only the uncompressed size changes: the data inflates to one byte less than
             // promised, which must not pass as a complete file.
             size_t h = centralHeader(b, "assets/sfx/deflated.json");
             put32(b, h + 24, le32(b, h + 24) + 1);
         }},
        {"a central directory that gives a deflated file a smaller size", "sfx/deflated.json", AssetKind::File, false, {},
         [](Bytes& b) {
             // The opposite case: the promised size is reached while the deflate stream still has
             // a byte to give, so stopping at that count would hide the damage.
             size_t h = centralHeader(b, "assets/sfx/deflated.json");
             put32(b, h + 24, le32(b, h + 24) - 1);
         }},
        {"a central directory that gives a deflated file a size deflate cannot reach", "sfx/deflated.json",
         AssetKind::File, false, {},
         [](Bytes& b) {
             // Deflate expands by at most about 1032 to 1, so 0xF0000000 (4026531840) bytes would
             // need some 3.9 million compressed ones. The value stays below 0xFFFFFFFF, which ZIP
             // reserves to mean that the size is in a ZIP64 field.
             size_t h = centralHeader(b, "assets/sfx/deflated.json");
             put32(b, h + 24, 0xF0000000u);
         }},
        {"a central directory that gives a deflated file more compressed bytes", "sfx/deflated.json", AssetKind::File,
         false, {},
         [](Bytes& b) {
             // The compressed range now reaches 10 bytes beyond the end of the deflate stream,
             // while the inflated size is still right.
             size_t h = centralHeader(b, "assets/sfx/deflated.json");
             put32(b, h + 20, le32(b, h + 20) + 10);
         }},
        {"a central directory that gives a deflated file fewer compressed bytes", "sfx/deflated.json", AssetKind::File,
         false, {},
         [](Bytes& b) {
             // With half of its input the deflate stream breaks off before its end, so the
             // inflated bytes are only a beginning of the file.
             size_t h = centralHeader(b, "assets/sfx/deflated.json");
             put32(b, h + 20, le32(b, h + 20) / 2);
         }},
        {"a central directory that points an entry at another's header", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // Offset 42 of a central header says where the entry's local header starts. The new
             // target is a genuine local header, so its signature is right and only its contents,
             // such as the name, differ from the entry.
             size_t h = centralHeader(b, "assets/gfx/stored.png");
             put32(b, h + 42, le32(b, centralHeader(b, "assets/empty.bin") + 42));
         }},
        {"a central directory that points an entry past its own start", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // Local headers come before the central directory, so an offset 4 bytes past the
             // directory's start cannot be one, though it is still inside the file.
             size_t h = centralHeader(b, "assets/gfx/stored.png");
             put32(b, h + 42, le32(b, endRecord(b) + 16) + 4);
         }},
        {"an entry name that climbs out", "gfx/stored.png", AssetKind::File, true, {},
         [](Bytes& b) {
             // "assets/gfx/stored.png" becomes "assets/../xstored.png" in both headers.
             for (size_t h : {centralHeader(b, "assets/gfx/stored.png") + 46, size_t(le32(b, centralHeader(b, "assets/gfx/stored.png") + 42)) + 30})
                 std::memcpy(&b[h], "assets/../xstored.png", 21);
         }},
    };
    return r;
}

// The parameter is a back end and an index into rows(); the index is used instead of the row
// because a Row holds a function and has no readable printed form.
class AssetSourceCases : public ::testing::TestWithParam<std::tuple<Backend, size_t>> {
protected:
    // Back end and row both go into the folder's name, row 12 giving "12f" and "12p", so cases
    // running at the same time do not overwrite each other's files.
    void SetUp() override {
        scratch = scratchFolder(std::to_string(std::get<1>(GetParam())) +
                                (std::get<0>(GetParam()) == Backend::Folder ? "f" : "p"));
    }
    // Runs also after the early returns and failed ASSERTs in the test body, so those need no
    // cleanup of their own.
    void TearDown() override { fs::remove_all(scratch); }
    fs::path scratch;
};

// Joins a listing into one string so that a mismatch prints readably: {"menu/", "stored.png"}
// becomes "[menu/][stored.png]".
std::string dump(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += "[" + x + "]";
    return s;
}

// Everything a stream gives, or nothing when it reports an error on the way.
std::optional<Bytes> drain(eng::AssetStream& s, size_t chunk) {
    // The buffer is reused for each read; `chunk` must be above zero, since a read of no bytes
    // could not be told from the end.
    Bytes out, buf(chunk);
    for (;;) {
        // A negative result is an error, zero the end, and a positive one the number of bytes
        // delivered. That may be less than the buffer holds, so only the first n are appended.
        int64_t n = s.read(buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
}

// Builds the source for the back end, then checks kind, size, read, open, locate and list against
// the row. A damaged package may pass by being refused at opening, which ends the test early, or
// by failing at the read.
TEST_P(AssetSourceCases, BehavesAsTheTableSays) {
    const Backend backend = std::get<0>(GetParam());
    const Row& row = rows()[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(row.what) + " (" + (backend == Backend::Folder ? "folder" : "package") + ", name \"" +
                 row.name + "\")");
    // The expected bytes are looked up under the normalized name, while the source gets the row's
    // own spelling. Names that cannot be normalized fall back to an empty one; that does no harm,
    // as `want` is compared only in rows of kind File.
    const std::string file = eng::AssetSource::normalizeName(row.name).value_or("");
    const Bytes& want = dataOf(file);

    std::shared_ptr<eng::AssetSource> source;
    fs::path folderFile;
    if (backend == Backend::Folder) {
        for (auto& f : content()) writeFile(scratch / "assets" / f.name, f.data);
        // Lies beside assets/, so "../outside.txt" names a file that really exists: finding it
        // Missing shows that the name was refused, not that nothing was there.
        writeFile(scratch / "outside.txt", textBytes(50, 5));
        source = std::make_shared<eng::FolderAssetSource>((scratch / "assets").string());
        folderFile = scratch / "assets" / file;
    } else {
        Bytes package = intactPackage(scratch);
        // The damage is done in memory before the package is written, so the source never sees the
        // intact one at this path.
        if (row.damage) row.damage(package);
        writeFile(scratch / "game.apk", package);
        std::string error;
        source = eng::PackageAssetSource::open((scratch / "game.apk").string(), "assets/", error);
        if (row.damage && !source) {
            EXPECT_FALSE(error.empty()) << "a refused package says why";
            return;
        }
        ASSERT_TRUE(source) << error;
        EXPECT_TRUE(error.empty());
    }

    // True only for a damaged package that opened all the same. The folder back end runs the same
    // row as an ordinary file, so there the checks for intact content apply.
    const bool refused = backend == Backend::Package && row.damage;
    if (!refused) {
        // Skipped for a damaged package, because the table leaves open what its directory may
        // still claim before the file is read.
        EXPECT_EQ(source->kind(row.name), row.kind);
    }
    if (row.kind == AssetKind::File) {
        if (!refused) {
            ASSERT_EQ(source->size(row.name), std::optional<uint64_t>(want.size()));
        }
        eng::Data whole;
        std::string error;
        bool ok = source->read(row.name, whole, &error);
        auto stream = source->open(row.name, &error);
        if (refused) {
            // The package opened, so the damage must show when the file is read: an error, with
            // nothing of the file given as if complete.
            EXPECT_FALSE(ok);
            EXPECT_TRUE(whole.empty());
            // No stream at all is a refusal too. One that is handed out may deliver some bytes
            // first, but must report an error before it reaches an end.
            if (stream) {
                EXPECT_FALSE(drain(*stream, 4096).has_value());
            }
            return;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_TRUE(whole == want);
        ASSERT_TRUE(stream) << error;
        EXPECT_EQ(stream->size(), want.size());
        auto at = source->locate(row.name);
        // A plain file can always be located; in a package only a stored entry can, so
        // "sfx/deflated.json" has a location in the folder and none in the package.
        bool inPlace = backend == Backend::Folder || row.packageInPlace;
        ASSERT_EQ(at.has_value(), inPlace);
        if (at) {
            EXPECT_EQ(at->size, want.size());
            Bytes all = readFile(at->file);
            // Must stop the test on failure, since the next check forms iterators from these
            // numbers and they would run past the end of the buffer.
            ASSERT_LE(at->offset + at->size, all.size());
            EXPECT_TRUE(Bytes(all.begin() + long(at->offset), all.begin() + long(at->offset + at->size)) == want)
                << "the bytes lie at the location, unchanged";
        }
        if (row.folderCutUnderStream && backend == Backend::Folder) {
            // The file loses its second half while the stream is open: an error, never a short
            // file. (A small file may be in the C library's buffer already: then all of it.)
            Bytes first(static_cast<size_t>(want.size() / 3));
            // A third is read before the cut to a half, so the stream's position is still inside
            // the shortened file. For the 70001 bytes of gfx/stored.png that is 23333 read and a
            // cut at 35000: 11667 more bytes are there, then the error must come.
            ASSERT_EQ(stream->read(first.data(), first.size()), int64_t(first.size()));
            fs::resize_file(folderFile, want.size() / 2);
            auto rest = drain(*stream, 4096);
            if (want.size() > 64 * 1024) EXPECT_FALSE(rest.has_value());
            else EXPECT_TRUE(!rest || *rest == Bytes(want.begin() + long(first.size()), want.end()));
        } else {
            // Odd chunk sizes cross every block boundary of the reader.
            auto streamed = drain(*stream, 4093);
            // Stops here on a stream error, because the next line dereferences the result.
            ASSERT_TRUE(streamed.has_value());
            EXPECT_TRUE(*streamed == want);
            EXPECT_EQ(stream->read(whole.data(), 1), 0) << "the end stays the end";
        }
    } else {
        // Folders and missing names share these checks: neither has bytes, so size, read, open and
        // locate must each decline.
        EXPECT_EQ(source->size(row.name), std::nullopt);
        // Filled beforehand, so that finding it empty proves the failed read cleared it rather
        // than left it untouched.
        eng::Data whole{1, 2, 3};
        std::string error = "x";
        EXPECT_FALSE(source->read(row.name, whole, &error));
        EXPECT_TRUE(whole.empty());
        EXPECT_EQ(source->open(row.name), nullptr);
        EXPECT_EQ(source->locate(row.name), std::nullopt);
        if (row.kind == AssetKind::Folder) {
            EXPECT_EQ(dump(source->list(row.name)), dump(row.listing));
        } else {
            // A missing folder lists as empty, so list() alone cannot tell it from an empty one;
            // kind() can.
            EXPECT_TRUE(source->list(row.name).empty());
        }
    }
}

// Test names may hold only letters, digits and underscores, so the row's description cannot serve.
// The index does, as in "Package_2" for the deflated file, and the trace set in the test body
// supplies the words.
std::string caseName(const ::testing::TestParamInfo<std::tuple<Backend, size_t>>& info) {
    return std::string(std::get<0>(info.param) == Backend::Folder ? "Folder" : "Package") + "_" +
           std::to_string(std::get<1>(info.param));
}

// Pairs both back ends with each row index; the end of Range is exclusive, so the last index is
// rows().size() - 1 and a new row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Backends, AssetSourceCases,
                         ::testing::Combine(::testing::Values(Backend::Folder, Backend::Package),
                                            ::testing::Range(size_t{0}, rows().size())),
                         caseName);

} // namespace
