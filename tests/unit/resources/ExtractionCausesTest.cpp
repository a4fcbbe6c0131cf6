// What a failed first-run extraction reports (the cause the splash turns into its message and
// the log keeps), the completion marker that tells a finished folder from a half one, extraction
// on several workers, and the small resource fixes: a table row each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <typeinfo>

#include "Classes/resources/EncryptManager.h"
#include "Classes/resources/cipher/ResourceCipher.h"
#include "PackArchive.h"
#include "PackCommands.h"
#include "ReadFault.h"
#include "ResTestSupport.h"
#include "engine/base/Log.h"
#include "support/PrivateMounts.h"
#include "zelto_settings/BuildSettings.h"

using namespace restest;
using Cause = ZeltoRes::UnzFailure;

// Causes print by name in failure messages.
void PrintTo(Cause c, std::ostream* os) { *os << ZeltoRes::unzFailureName(c); }

namespace {

// The game gets the second half from log_xs.bdc, which package() fills with the same
// passwordPart(), so an archive built with this password opens there. A row that writes another
// part has to build its own password from passwordPrefix().
std::string archivePassword() { return zelto::settings::passwordPrefix() + zelto::settings::passwordPart(); }

// The order of a vector of these is the order in the archive, and the tests rely on it: "entry 25"
// is index 24.
struct Entry {
    std::string name;
    Bytes data;
};

// Returns void because gtest's ASSERT macros need it. A fatal failure here leaves only this helper
// and the caller carries on, so a missing archive shows up again at the caller's readFile or
// extraction.
void minizipArchive(const fs::path& path, const std::vector<Entry>& entries, const std::string& password) {
    fs::create_directories(path.parent_path());
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const Entry& e : entries) {
        // Each entry is both deflated and encrypted, so extraction has to get through decryption,
        // inflation and the checksum before a file counts as good.
        restool::ZipEntryOptions opt;
        opt.deflate = true;
        opt.password = password;
        ASSERT_TRUE(restool::addZipEntry(zf, e.name, e.data, opt)) << e.name;
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Deterministic: the index is also the seed, so two calls with the same n give equal entries.
// Folders repeat every seven entries, and every third entry is compressible text while the others
// are random bytes of growing size. For example i = 24 is text at gfx/d3/f24.png, and i = 1 is
// 3097 random bytes at gfx/d1/f1.png.
std::vector<Entry> manyEntries(int n) {
    std::vector<Entry> es;
    for (int i = 0; i < n; ++i)
        es.push_back({"gfx/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".png",
                      i % 3 ? randomBytes(3000 + 97 * size_t(i), uint32_t(i)) : textBytes(20000, uint32_t(i))});
    return es;
}

// A stored archive of one entry, "a.txt" holding "hello\n", whose ZIP64 end record claims
// `claimed` entries (the classic end record defers to it with its 0xFFFF counts). The
// directory's size and offset are the true ones, so a reader that checks only those accepts it.
Bytes zip64Claiming(uint64_t claimed) {
    Bytes z;
    // Appends the low n bytes of v, lowest first, as ZIP stores its numbers: le(0x21, 2) appends
    // 21 00. The widest use is n = 8, a shift of 56, which a 64-bit value still allows.
    auto le = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) z.push_back(uint8_t(v >> (8 * i)));
    };
    const std::string name = "a.txt", data = "hello\n";
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    // Local header: 30 fixed bytes, then the 5 of the name and the 6 of the data, 41 in all. The
    // entry is stored, so its compressed and uncompressed sizes are the same number.
    le(0x04034b50, 4), le(20, 2), le(0, 2), le(0, 2), le(0, 2), le(0x21, 2), le(crc, 4), le(data.size(), 4),
        le(data.size(), 4), le(name.size(), 2), le(0, 2);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), data.begin(), data.end());
    // 41 here, the length of the local header with its name and data. It has to be taken before
    // the directory record is appended.
    const uint64_t cdOffset = z.size();
    le(0x02014b50, 4), le(45, 2), le(20, 2), le(0, 2), le(0, 2), le(0, 2), le(0x21, 2), le(crc, 4), le(data.size(), 4),
        le(data.size(), 4), le(name.size(), 2), le(0, 2), le(0, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4);
    z.insert(z.end(), name.begin(), name.end());
    // The directory record is 46 + 5 = 51 bytes, so cdSize is 51 and the ZIP64 end record starts
    // at 41 + 51 = 92. Both are measured before that record is appended.
    const uint64_t cdSize = z.size() - cdOffset, zip64End = z.size();
    // The 44 counts what follows the signature and the size field itself (56 - 12). `claimed` goes
    // in twice, as the entries on this disk and the entries in total, so the two counts agree with
    // each other and only the real directory contradicts them.
    le(0x06064b50, 4), le(44, 8), le(45, 2), le(45, 2), le(0, 4), le(0, 4), le(claimed, 8), le(claimed, 8),
        le(cdSize, 8), le(cdOffset, 8);
    // The locator is how a reader finds the ZIP64 record: it carries that record's offset and sits
    // directly in front of the classic end record.
    le(0x07064b50, 4), le(0, 4), le(zip64End, 8), le(1, 4);
    // The size and offset are filled with ones as well as the counts, so the reader must take all
    // of them from the ZIP64 record.
    le(0x06054b50, 4), le(0, 2), le(0, 2), le(0xFFFF, 2), le(0xFFFF, 2), le(0xFFFFFFFF, 4), le(0xFFFFFFFF, 4), le(0, 2);
    return z;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Runs a restool command in this process. The arguments are taken by value because a command
// expects writable char pointers, and the copies live until the call returns. The closing nullptr
// follows the convention of main and is not counted: three strings give argc 3 and four pointers.
int restool(int (*cmd)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return cmd(static_cast<int>(args.size()), argv.data());
}

// One AES block, no padding added, in or out.
Bytes evpBlock(const EVP_CIPHER* type, const uint8_t* key, const uint8_t* iv, const Bytes& in, bool enc) {
    // The input has to be a whole number of 16-byte blocks, since nothing pads it; it may be more
    // than one block, as the CBC bodies in the restool row are. The output is then as long as the
    // input.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, type, nullptr, key, iv, enc ? 1 : 0);
    // Must follow the init call, which sets up the cipher. With padding left on, encryption would
    // append a valid padding block and decryption would check and strip it, and the malformed
    // paddings below could not be made.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // One spare block, because EVP may write up to a block more than it was given in a call; the
    // resize below cuts the buffer to what was really written.
    Bytes out(in.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

// Uses the keys of the build settings, the same ones the tests hand to EncryptManager, so files
// encoded here can be read back through the game's file reader.
zelto::crypto::ResourceCipher gameCipher() {
    zelto::crypto::ResourceCipher c;
    c.setKeys(zelto::settings::contentKey(), zelto::settings::contentVector(), zelto::settings::encryptFlags(),
              zelto::settings::checkValue());
    return c;
}

// Rewrites the size field of an encrypted file's trailer.
Bytes withSizeField(Bytes file, int32_t size) {
    // The trailer is the last 16 bytes, a single AES-128 ECB block under its own key, so there is
    // no vector to pass. The file must be at least that long.
    auto c = gameCipher();
    Bytes t(file.end() - 16, file.end());
    Bytes plain = evpBlock(EVP_aes_128_ecb(), c.trailerKey().data(), nullptr, t, false);
    // The size sits in bytes 9 to 12 of the decrypted trailer, lowest byte first: 4096 becomes 00
    // 10 00 00. The other twelve bytes keep their values, so the rest of the trailer still checks
    // out.
    for (int i = 0; i < 4; ++i) plain[9 + size_t(i)] = uint8_t(uint32_t(size) >> (8 * i));
    // The whole block has to be encrypted again, since a change to one plain byte alters the full
    // cipher block.
    Bytes enc = evpBlock(EVP_aes_128_ecb(), c.trailerKey().data(), nullptr, plain, true);
    std::copy(enc.begin(), enc.end(), file.end() - 16);
    return file;
}

// The bytes of passwordPart() in a settings header generated from `settingsFile`: the two
// masked arrays of that accessor XORed together.
bool configuredPart(const fs::path& work, const std::string& settingsLines, Bytes& part, std::string& log) {
    // The test environment names the source tree; __FILE__ may be relative (compiler caches).
    const char* src = std::getenv("ZELTO_SOURCE_DIR");
    // The fallback climbs four levels from this source file: resources, unit, tests, then the root
    // of the source tree.
    const fs::path repo = src ? fs::path(src) : fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    // A CMake cache left by an earlier run in the same folder could keep old settings alive, so
    // each probe starts from nothing.
    fs::remove_all(work);
    fs::create_directories(work / "src");
    std::string dev;
    {
        // The development settings serve as the base, so every setting but the password part stays
        // valid and a refused configuration can be put down to the lines under test.
        std::ifstream in(repo / "settings/development.cmake");
        std::stringstream ss;
        ss << in.rdbuf();
        dev = ss.str();
    }
    // The blank after PART keeps the pattern off the _HEX and _FILE variants, and the match stops
    // short of the line's end. settingsLines is used as a replacement format, in which a dollar
    // sign has a special meaning, so it must not hold one.
    dev = std::regex_replace(dev, std::regex("\nset\\(ZELTO_PASSWORD_PART [^\n]*"), "\n" + settingsLines);
    // A settings file other than the development one is a release file: https addresses only.
    dev = std::regex_replace(dev, std::regex("http://(127\\.0\\.0\\.1|localhost)(:[0-9]+)?"), "https://service.example");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before cmake reads it.
    std::ofstream(work / "settings.cmake") << dev;
    // The project declares no languages, so configuring needs no compiler. add_subdirectory is
    // given a second argument because CMake requires a binary folder for a source folder outside
    // the project's own tree.
    std::ofstream(work / "src/CMakeLists.txt")
        << "cmake_minimum_required(VERSION 3.16)\nproject(settings_probe NONE)\n"
        << "add_library(zelto_crypto INTERFACE) # only the settings are probed\nadd_subdirectory(\""
        << (repo / "settings").string() << "\" settings)\n";
    int rc = run("cmake -S " + (work / "src").string() + " -B " + (work / "b").string() +
                 " -DZELTO_SETTINGS_FILE=" + (work / "settings.cmake").string() + " >" + (work / "log").string() +
                 " 2>&1");
    // The log is read before the exit code is looked at, so the caller can print cmake's own words
    // when the configuration failed.
    std::ifstream lf(work / "log");
    log.assign(std::istreambuf_iterator<char>(lf), {});
    // A refused configuration ends here with false and `part` untouched. The row that sets two
    // forms of the part at once counts on this result.
    if (rc != 0) return false;
    std::ifstream hf(work / "b/generated/settings/zelto_settings/BuildSettings.h");
    std::string header((std::istreambuf_iterator<char>(hf)), {});
    // The search for the arrays starts at the accessor's name, so the arrays of an accessor
    // earlier in the header cannot be taken for this one's.
    size_t at = header.find("passwordPart()");
    if (at == std::string::npos) return false;
    std::smatch m;
    // Kept in a named string because the match results point into it; they are read further down
    // and would dangle over a temporary.
    std::string tail = header.substr(at);
    if (!std::regex_search(tail, m, std::regex(R"(a\[\d+\] = \{([^}]*)\};\s*static const uint8_t b\[\d+\] = \{([^}]*)\})")))
        return false;
    // Turns a comma-separated list of hex numbers into bytes. stoul in base 16 skips leading
    // blanks and takes a number with or without 0x, so " 0x61" and "61" both give 'a'.
    auto bytes = [](const std::string& list) {
        Bytes out;
        std::stringstream ss(list);
        std::string item;
        while (std::getline(ss, item, ',')) out.push_back(uint8_t(std::stoul(item, nullptr, 16)));
        return out;
    };
    Bytes a = bytes(m[1]), b = bytes(m[2]);
    // The arrays pair up byte by byte, so different lengths mean the pattern caught something
    // other than the two halves of one value.
    if (a.size() != b.size()) return false;
    part.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) part[i] = a[i] ^ b[i];
    return true;
}

// Shared ground for the tests: it packages an archive the way the game expects to find it, runs
// the first-run extraction and records the log meanwhile. The worker count, the temporary-name
// switch and the log hook belong to the whole process, not to the fixture, so whatever a test
// changes has to be put back before the next one starts.
class ExtractionCausesTest : public ScratchTest {
protected:
    // gtest calls this even after a fatal assertion, so a test that left early still gives back
    // the global switches. The hook holds a pointer to this fixture and must be gone before the
    // fixture is destroyed.
    void TearDown() override {
        ZeltoRes::unzWorkers = 0;
        ZeltoRes::unzTempNames = false;
        stopLog();
        ScratchTest::TearDown();
    }
    // Puts both files of a first run in place: the archive with its marker, and the password part
    // beside it. The zip must have at least 10 bytes, as the marker goes in at offset 10.
    void package(const Bytes& zip) {
        Bytes marked = zip;
        std::string marker = zelto::settings::archiveMarker();
        // The marker lands inside the first local header, so the packaged file is no plain zip
        // until the marker is taken out. Other rows insert it at offset 3 and still extract, so
        // its place is not fixed.
        marked.insert(marked.begin() + 10, marker.begin(), marker.end());
        writeFile(assets / "internal/data/zelto.app", marked);
        writeText(assets / "internal/data/log_xs.bdc", zelto::settings::passwordPart());
    }
    // True means only that the run came to an end, not that it succeeded: the failure cases assert
    // true here as well. The outcome has to be read from getUnzIsDone, getUnzIsFailed and
    // getUnzFailure.
    bool extract() {
        ZeltoRes::unzipResources();
        return waitForExtraction();
    }
    // Grows until a test clears it, since captureLog() does not. Clear it before each run, or
    // words logged by an earlier case could satisfy a later one.
    std::vector<std::string> logged;
    // -1 means no hook is installed; stopLog() treats ids from 0 up as live.
    int hook_ = -1;
    // Removes a hook still in place first, so that two calls in a row do not record each line
    // twice.
    void captureLog() {
        stopLog();
        hook_ = eng::addLogHook([this](const std::string& line) { logged.push_back(line); });
    }
    // May be called any number of times: the id is reset, so the hook is removed once even when a
    // test and TearDown both call this.
    void stopLog() {
        if (hook_ >= 0) eng::removeLogHook(hook_);
        hook_ = -1;
    }
    // Looks inside one line at a time, so the words have to stand together in a single log line.
    bool loggedContaining(const std::string& s) const {
        for (const auto& l : logged)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};

// Each way the first run can fail, with the cause it reports and the words the log keeps.
TEST_F(ExtractionCausesTest, EachFailureReportsItsCause) {
    // The source archives live under root/src, outside the assets and writable folders that are
    // wiped between cases.
    const fs::path src = root / "src";
    minizipArchive(src / "good.zip", manyEntries(12), archivePassword());
    const Bytes good = readFile(src / "good.zip");
    // Builds an archive of just these entries and hands back its bytes, so one file name can serve
    // many cases. The password is the right one, which leaves the entry names as the only thing
    // wrong.
    auto named = [&](const std::vector<Entry>& es) {
        fs::remove(src / "named.zip");
        minizipArchive(src / "named.zip", es, archivePassword());
        return readFile(src / "named.zip");
    };
    struct Case {
        const char* label;
        std::function<void()> setUp; // prepares the packaged files (or the writable folder)
        Cause cause;
        // A part of the expected log line. Where several checks report the same cause, these words
        // tell them apart: "hold at most 4" and "occurs twice" both come with ArchiveDamaged.
        const char* logWords;
    };
    // The set-up functions run later, inside the loop and after the folders were emptied, so each
    // one must create all it needs. They hold `good` and `named` by reference, which is fine as
    // both outlive the table.
    const std::vector<Case> cases = {
        {"no packaged archive", [&] { fs::remove_all(assets / "internal"); writeText(assets / "internal/data/log_xs.bdc", "x"); },
         Cause::ArchiveMissing, "missing archive"},
        {"no password part", [&] { package(good); fs::remove(assets / "internal/data/log_xs.bdc"); },
         Cause::ArchiveMissing, "missing archive"},
        {"password part replaced by a folder",
         [&] {
             package(good);
             // A folder under the expected name: the path exists, yet there is no file to read,
             // and that has to count as missing too.
             fs::remove(assets / "internal/data/log_xs.bdc");
             fs::create_directories(assets / "internal/data/log_xs.bdc");
         },
         Cause::ArchiveMissing, "missing archive"},
        {"archive cut in half", [&] { package(Bytes(good.begin(), good.begin() + long(good.size() / 2))); },
         Cause::ArchiveDamaged, "damaged archive"},
        {"not a zip", [&] { package(randomBytes(5000, 3)); }, Cause::ArchiveDamaged, "damaged archive"},
        {"wrong password part",
         [&] {
             package(good);
             // package() has just written the right part; replacing only that file leaves the
             // archive itself intact, so the password is the one thing at fault.
             writeText(assets / "internal/data/log_xs.bdc", "other");
         },
         Cause::WrongPassword, "wrong password"},
        {"corrupted entry data",
         [&] {
             // The first local header takes 30 bytes plus the 13 of "gfx/d0/f0.png" and any extra
             // field, so offset 300 lies well behind its name. XOR with a non-zero value changes
             // each of the 40 bytes, and the archive's length and directory stay as they were.
             Bytes b = good;
             for (size_t i = 300; i < 340; ++i) b[i] ^= 0x77;
             package(b);
         },
         Cause::EntryDamaged, "damaged entry"},
        {"unsafe name",
         [&] {
             // The harmless entry comes first, so the archive as a whole is readable and only the
             // second name, which would climb out of the data folder, can cause the failure.
             minizipArchive(src / "unsafe.zip", {{"gfx/a.png", randomBytes(100, 1)}, {"../x.png", randomBytes(100, 2)}},
                            archivePassword());
             package(readFile(src / "unsafe.zip"));
         },
         Cause::UnsafeName, "unsafe name"},
        {"a folder in the way of a file (write failure)",
         [&] {
             package(good);
             // The folder stands exactly where the first entry's file belongs. Its child keeps it
             // from being empty, so removing an empty folder would not clear the way.
             fs::create_directories(writable / "gfx/d0/f0.png/inside");
         },
         Cause::WriteFailed, "write failure"},
        // What the archive claims is bounded by what the file can hold (46 bytes of central
        // directory an entry at least): a 190-byte archive holds 4 entries at most.
        {"a ZIP64 end record claiming 2^31-1 entries in 190 bytes",
         [&] {
             // 0x7FFFFFFF is 2147483647, the largest signed 32-bit count and the number expected
             // in the log.
             const Bytes z = zip64Claiming(0x7FFFFFFF);
             // 41 bytes of local entry, 51 of directory, 56 of ZIP64 record, 20 of locator and 22
             // of end record make 190. The cases after this one rest on it: 190 / 46 is 4, so a
             // claim of 5 breaks the bound, while a claim of 4 passes it and fails only when the
             // second directory record is read.
             ASSERT_EQ(z.size(), 190u);
             package(z);
         },
         Cause::ArchiveDamaged, "claims 2147483647 entries"},
        {"a ZIP64 end record claiming 50 million entries", [&] { package(zip64Claiming(50000000)); },
         Cause::ArchiveDamaged, "claims 50000000 entries"},
        {"a ZIP64 end record claiming one entry more than 190 bytes hold", [&] { package(zip64Claiming(190 / 46 + 1)); },
         Cause::ArchiveDamaged, "hold at most 4"},
        {"a ZIP64 end record claiming as many entries as 190 bytes hold, one of them real",
         [&] { package(zip64Claiming(190 / 46)); }, Cause::ArchiveDamaged, "central directory entry unreadable"},
        // Names the file system cannot hold, and files that are folders elsewhere in the
        // archive, are the archive's fault, not the storage's.
        {"a name component too long for the file system",
         [&] { package(named({{"gfx/ok.png", randomBytes(50, 1)}, {"gfx/" + std::string(300, 'n') + ".png", randomBytes(50, 2)}})); },
         Cause::UnsafeName, "unsafe name"},
        {"a folder component too long for the file system",
         [&] { package(named({{"gfx/" + std::string(300, 'd') + "/a.png", randomBytes(50, 2)}})); }, Cause::UnsafeName,
         "unsafe name"},
        {"a file x, then x/y", [&] { package(named({{"gfx/x", randomBytes(50, 1)}, {"gfx/x/y.png", randomBytes(50, 2)}})); },
         Cause::ArchiveDamaged, "a folder where another entry has a file"},
        {"a file x/y, then x", [&] { package(named({{"gfx/x/y.png", randomBytes(50, 1)}, {"gfx/x", randomBytes(50, 2)}})); },
         Cause::ArchiveDamaged, "a file where another entry has a folder"},
        {"a folder entry x/, then a file x", [&] { package(named({{"gfx/x/", {}}, {"gfx/x", randomBytes(50, 2)}})); },
         Cause::ArchiveDamaged, "a file where another entry has a folder"},
        {"a file x, then a folder entry x/", [&] { package(named({{"gfx/x", randomBytes(50, 2)}, {"gfx/x/", {}}})); },
         Cause::ArchiveDamaged, "a folder where another entry has a file"},
        {"a file name twice", [&] { package(named({{"gfx/a.png", randomBytes(50, 1)}, {"gfx/a.png", randomBytes(60, 2)}})); },
         Cause::ArchiveDamaged, "occurs twice"},
        {"a local header that names another file than its directory record",
         [&] {
             Bytes b = good;
             // The name of the first entry. Offset 7 in it is the 'f', so the local header comes
             // to say "gfx/d0/X0.png" while the directory keeps the old name. The length is
             // unchanged, so no offset moves.
             const std::string first = "gfx/d0/f0.png";
             auto it = std::search(b.begin(), b.end(), first.begin(), first.end()); // the local header's copy
             ASSERT_NE(it, b.end());
             *(it + 7) = 'X';
             package(b);
         },
         Cause::EntryDamaged, "local header disagrees"},
        // The extraction's own files beside the entries: the restored archive (deleted at the
        // end), its temporary name, and the completion marker.
        {"an entry named like the restored archive",
         [&] { package(named({{"gfx/a.png", randomBytes(50, 1)}, {"dat.zip", randomBytes(60, 2)}})); }, Cause::UnsafeName,
         "a file the extraction uses itself"},
        {"an entry named like the restored archive's temporary file",
         [&] { package(named({{"dat.zip.part~", randomBytes(60, 2)}})); }, Cause::UnsafeName,
         "a file the extraction uses itself"},
        {"an entry named like the completion marker", [&] { package(named({{ZeltoRes::kExtractedMarker, {}}})); },
         Cause::UnsafeName, "unsafe name"},
    };
    // Both folders are rebuilt for each case, so no file, marker or archive of the case before can
    // influence the result, and the cases may stand in any order.
    for (const auto& c : cases) {
        fs::remove_all(writable);
        fs::remove_all(assets);
        fs::create_directories(writable);
        fs::create_directories(assets);
        // Runs before the log is captured, so nothing logged while preparing can satisfy logWords.
        c.setUp();
        logged.clear();
        captureLog();
        ASSERT_TRUE(extract()) << c.label;
        stopLog();
        EXPECT_TRUE(ZeltoRes::getUnzIsFailed()) << c.label;
        EXPECT_FALSE(ZeltoRes::getUnzIsDone()) << c.label;
        EXPECT_EQ(ZeltoRes::getUnzFailure(), c.cause) << c.label;
        // Only a failed write may count as a storage failure. The right-hand side works that out
        // from the table, so a new cause is held to the same rule.
        EXPECT_EQ(ZeltoRes::isStorageFailure(ZeltoRes::getUnzFailure()), c.cause == Cause::WriteFailed) << c.label;
        EXPECT_TRUE(loggedContaining(c.logWords)) << c.label << "; logged:\n" << joined(logged);
        EXPECT_FALSE(ZeltoRes::isExtractionComplete()) << c.label;
    }
    // A good run afterwards clears the cause.
    fs::remove_all(writable);
    // The writable folder is emptied, but the assets of the last case are still there; package()
    // overwrites both files it needs.
    fs::create_directories(writable);
    package(good);
    ASSERT_TRUE(extract());
    EXPECT_TRUE(ZeltoRes::getUnzIsDone());
    EXPECT_EQ(ZeltoRes::getUnzFailure(), Cause::None);
}

// A data folder the game may not write to has its own cause (freeing space cannot help), on
// each path that writes: the restored archive, an entry's folder, and a folder already
// extracted, which keeps counting as complete because nothing in it changed. The folders are
// read-only file systems (file modes do not stop root, which CI runs as).
TEST_F(ExtractionCausesTest, AReadOnlyDataFolderHasItsOwnCause) {
    // Comes before anything is mounted. An empty answer means success; any other text is the
    // reason and ends up in the skip message.
    if (const std::string why = testmounts::enterPrivateMounts(); !why.empty())
        GTEST_SKIP() << "needs mounts of its own (run as root): " << why;
    // Built under root/src, outside the file system that turns read-only, so the archive can be
    // made once for all three cases.
    minizipArchive(root / "src/good.zip", manyEntries(12), archivePassword());
    const Bytes good = readFile(root / "src/good.zip");
    struct Case {
        const char* label;
        const char* readOnly;      // the folder made a read-only file system, under the data folder
        bool extractedBefore;      // a complete extraction is in place before it turns read-only
    };
    for (const Case& c : std::vector<Case>{{"the data folder, nothing extracted yet", "", false},
                                           {"a folder inside it that entries go to", "gfx", false},
                                           {"the data folder, extracted already", "", true}}) {
        SCOPED_TRACE(c.label);
        fs::remove_all(writable);
        fs::create_directories(writable);
        // With an empty name the path is the data folder itself. The object belongs to one pass of
        // the loop, so it is destroyed before the next pass clears the data folder.
        testmounts::Tmpfs fsys(writable / c.readOnly, 64 << 20);
        ASSERT_EQ(fsys.error(), "");
        package(good);
        // Has to happen while the folder can still be written; the extraction further down is then
        // a second run over a finished tree.
        if (c.extractedBefore) {
            ASSERT_TRUE(extract());
            ASSERT_TRUE(ZeltoRes::getUnzIsDone());
        }
        // Lists only the folder that becomes read-only. In the "gfx" case the data folder around
        // it stays writable and may change, so it is left out of the comparison.
        const std::vector<std::string> before = listFiles(writable / c.readOnly);
        ASSERT_TRUE(fsys.makeReadOnly());
        logged.clear();
        captureLog();
        ASSERT_TRUE(extract());
        stopLog();
        EXPECT_TRUE(ZeltoRes::getUnzIsFailed());
        EXPECT_EQ(ZeltoRes::getUnzFailure(), Cause::NotWritable) << joined(logged);
        EXPECT_FALSE(ZeltoRes::isStorageFailure(ZeltoRes::getUnzFailure()));
        EXPECT_TRUE(loggedContaining("data folder not writable")) << joined(logged);
        // The completion marker lies in the data folder: in the third case it survives because
        // nothing there can be changed, and in the first two it was never written.
        EXPECT_EQ(ZeltoRes::isExtractionComplete(), c.extractedBefore);
        EXPECT_EQ(listFiles(writable / c.readOnly), before);
    }
}

// The same archive on 1, 2, 4 and 8 workers, with outputs as unnamed files and under temporary
// names: identical files, the progress counter only ever grows and ends on the total, and a
// failure at entry j leaves exactly entries 1..j-1.
TEST_F(ExtractionCausesTest, WorkersKeepResultsProgressAndFailureRule) {
    const auto entries = manyEntries(40);
    const fs::path arch = root / "arch";
    minizipArchive(arch / "src.zip", entries, archivePassword());
    const Bytes good = readFile(arch / "src.zip");
    // The same archive with entry 25's data broken (found by its name in the local header).
    Bytes broken = good;
    // Index 24 is entry 25 counted from one. Names are stored unencrypted, and the first match in
    // the file is the local header's, since the directory comes after all the data.
    const std::string name25 = entries[24].name;
    auto it = std::search(broken.begin(), broken.end(), name25.begin(), name25.end());
    ASSERT_NE(it, broken.end());
    // Changes 40 bytes that begin 40 bytes behind the name. The fixed header and the name in front
    // of them stay intact, as do all lengths, so the entry is still found and only its content is
    // wrong.
    for (auto p = it + long(name25.size()) + 40; p < it + long(name25.size()) + 80; ++p) *p ^= 0x3C;

    // Eight runs cover each worker count with both ways of writing: run % 4 gives 1, 2, 4 and 8
    // workers, and runs 4 to 7 use temporary names. Run 6, for example, has 4 workers and
    // temporary names.
    for (int run = 0; run < 8; ++run) {
        const int workers = 1 << (run % 4);
        ZeltoRes::unzWorkers = workers;
        ZeltoRes::unzTempNames = run >= 4;
        SCOPED_TRACE(ZeltoRes::unzTempNames ? "temporary names" : "unnamed files");
        fs::remove_all(arch / "x");
        // Written without the marker, as unzipFile is given the restored archive directly and
        // extracts into the folder the archive lies in.
        writeFile(arch / "x/dat.zip", good);
        std::atomic<bool> stop{false};
        // Only the watcher writes this, and it is read after the join, so it needs no lock. Equal
        // neighbours are expected, as the watcher samples far more often than the counter moves.
        std::vector<int> seen;
        // The broken run before leaves its counter behind; the watcher must not sample that as
        // this run's first value (the run itself starts again from 0).
        ZeltoRes::unzProcessed = 0;
        std::thread watcher([&] {
            while (!stop) {
                seen.push_back(ZeltoRes::unzProcessed.load());
                std::this_thread::yield();
            }
        });
        // The result is kept and asserted only after the join. An assertion that left the test
        // here would destroy a running std::thread, which ends the whole process.
        bool ok = ZeltoRes::unzipFile((arch / "x/dat.zip").string(), true, archivePassword());
        stop = true;
        watcher.join();
        ASSERT_TRUE(ok) << workers;
        EXPECT_EQ(ZeltoRes::getUnzipProgress(), "(done)");
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << workers;
        for (const auto& e : entries) EXPECT_EQ(readFile(arch / "x" / e.name), e.data) << workers << " " << e.name;
        EXPECT_TRUE(fs::exists(arch / "x" / ZeltoRes::kExtractedMarker));
        // 40 entries and the marker make 41, so the count also proves that dat.zip itself is gone.
        EXPECT_EQ(listFiles(arch / "x").size(), entries.size() + 1) << workers; // no temporary files left

        fs::remove_all(arch / "y");
        writeFile(arch / "y/dat.zip", broken);
        EXPECT_FALSE(ZeltoRes::unzipFile((arch / "y/dat.zip").string(), false, archivePassword())) << workers;
        EXPECT_EQ(ZeltoRes::getUnzFailure(), Cause::EntryDamaged) << workers;
        // The counter includes the entry that failed: 24 written plus the broken one.
        EXPECT_EQ(ZeltoRes::unzProcessed.load(), 25) << workers;
        // The exact listing is compared, so a later entry that a faster worker had already
        // finished would show up here as an extra file. dat.zip is expected to remain after this
        // failed run.
        std::vector<std::string> expected = {"dat.zip"};
        for (size_t i = 0; i < 24; ++i) expected.push_back(entries[i].name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listFiles(arch / "y"), expected) << workers;
        for (size_t i = 0; i < 24; ++i) EXPECT_EQ(readFile(arch / "y" / entries[i].name), entries[i].data);
    }
}

// An archive with bytes in front of it (as a self-extracting one has; its offsets count from the
// archive, not the file) extracts like the plain one, on one worker and on four.
TEST_F(ExtractionCausesTest, AnArchiveWithBytesInFrontExtracts) {
    const auto entries = manyEntries(20);
    minizipArchive(root / "src/plain.zip", entries, archivePassword());
    // Every offset stored in the archive is now 1000 too small for the file, so a reader that took
    // them as file positions would land in the random bytes.
    Bytes z = randomBytes(1000, 7);
    const Bytes plain = readFile(root / "src/plain.zip");
    z.insert(z.end(), plain.begin(), plain.end());
    for (int workers : {1, 4}) {
        // Both counts are run because the shift has to hold wherever entries are read, whether by
        // one worker or by several.
        ZeltoRes::unzWorkers = workers;
        fs::remove_all(root / "x");
        writeFile(root / "x/dat.zip", z);
        ASSERT_TRUE(ZeltoRes::unzipFile((root / "x/dat.zip").string(), true, archivePassword())) << workers;
        for (const auto& e : entries) EXPECT_EQ(readFile(root / "x" / e.name), e.data) << workers << " " << e.name;
    }
}

// A file name that occurs twice makes the archive damaged at its second entry, whatever the
// number of workers and however they are timed: the entries before it are out (the first entry
// of that name among them, as it is), nothing after it, and the folder does not count as
// complete.
TEST_F(ExtractionCausesTest, ADuplicateNameIsDamagedAtItsSecondEntryOnAnyWorkerCount) {
    auto entries = manyEntries(40);
    // Entry 30 takes the name of entry 10 but keeps its own content: index 9 is text, index 29 is
    // 5813 random bytes. The two differ, so the file on disk shows which of them was written.
    entries[29].name = entries[9].name;
    minizipArchive(root / "src/dup.zip", entries, archivePassword());
    const Bytes dup = readFile(root / "src/dup.zip");
    std::vector<std::string> expected = {"dat.zip"};
    // The first 29 names are all different, and the name of entry 30 is already among them through
    // index 9, so it is not added again.
    for (size_t i = 0; i < 29; ++i) expected.push_back(entries[i].name);
    std::sort(expected.begin(), expected.end());
    for (int workers : {1, 4}) {
        ZeltoRes::unzWorkers = workers;
        // Several rounds, because the order in which workers finish varies from run to run and a
        // wrong result might appear only in some of them.
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(std::to_string(workers) + " workers, run " + std::to_string(run));
            fs::remove_all(root / "x");
            writeFile(root / "x/dat.zip", dup);
            EXPECT_FALSE(ZeltoRes::unzipFile((root / "x/dat.zip").string(), false, archivePassword()));
            EXPECT_EQ(ZeltoRes::getUnzFailure(), Cause::ArchiveDamaged);
            // As with a broken entry, the failing one is counted: 29 extracted plus the duplicate.
            EXPECT_EQ(ZeltoRes::unzProcessed.load(), 30);
            EXPECT_EQ(listFiles(root / "x"), expected);
            EXPECT_EQ(readFile(root / "x" / entries[9].name), entries[9].data);
        }
    }
}

// The resource fixes, each a row that failed before.
TEST_F(ExtractionCausesTest, ResourceMinors) {
    struct Row {
        const char* label;
        std::function<void()> check;
    };
    // The rows share the process-wide file reader and encryption settings, which are not reset
    // between them. A row that depends on either sets it up itself.
    const std::vector<Row> rows = {
        {"the size field is a reservation hint, not an output limit",
         [&] {
             EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                              zelto::settings::contentVector(),
                                                              zelto::settings::encryptFlags());
             const Bytes text = textBytes(1 << 20, 5);
             const Bytes enc = gameCipher().encode(text.data(), text.size(), true);
             // The true size is 1048576, so each of these is far too small; the content must still
             // come back whole.
             for (int32_t size : {0, 10, 4096}) {
                 writeFile(assets / "low.json", withSizeField(enc, size));
                 EXPECT_EQ(eng::FileUtils::getInstance()->getDataFromFile("low.json"), text) << size;
             }
             // The absolute cap still holds whatever the field says.
             Bytes out;
             // (300 << 20) / 1000 is 314572 bytes of zeros, which deflate to very little.
             Bytes zeros((size_t(300) << 20) / 1000, 0);
             uLongf n = compressBound(uLong(zeros.size()));
             // zlib wants the buffer's capacity in n and puts the real length back into it.
             // compressBound gives room for the worst case, and the resize then trims the buffer.
             Bytes z(n);
             compress2(z.data(), &n, zeros.data(), uLong(zeros.size()), 9);
             z.resize(n);
             EXPECT_TRUE(zelto::crypto::ResourceCipher::inflate(z.data(), z.size(), int64_t(1) << 40, out));
             EXPECT_EQ(out.size(), zeros.size());
         }},
        {"the archive password part may be any bytes (hex form or file in the build setting)",
         [&] {
             // A missing cmake is a failure and not a skip, so the row cannot quietly go
             // unchecked.
             if (!haveTool("cmake")) FAIL() << "cmake not installed";
             // Picked to trip text handling: a newline, a blank, a zero that would end a C string,
             // and a byte outside ASCII. In hex it is 61 0a 20 00 ff 7a, and the setting below
             // mixes upper and lower case.
             const Bytes wanted = {'a', '\n', ' ', 0x00, 0xff, 'z'};
             Bytes part;
             std::string log;
             ASSERT_TRUE(configuredPart(root / "cfg-hex", "set(ZELTO_PASSWORD_PART_HEX \"610a2000FF7a\")", part, log))
                 << log;
             EXPECT_EQ(part, wanted);
             writeFile(root / "part.bin", wanted);
             ASSERT_TRUE(configuredPart(root / "cfg-file",
                                        "set(ZELTO_PASSWORD_PART_FILE \"" + (root / "part.bin").string() + "\")", part,
                                        log))
                 << log;
             EXPECT_EQ(part, wanted);
             // Two forms of the part at once would leave it open which one counts, so the
             // configuration has to be refused.
             EXPECT_FALSE(configuredPart(root / "cfg-both",
                                         "set(ZELTO_PASSWORD_PART \"abc\")\nset(ZELTO_PASSWORD_PART_HEX \"61\")", part,
                                         log));
             // Such a part works end to end: the game reads the part file as bytes.
             const std::string pw = zelto::settings::passwordPrefix() + std::string(wanted.begin(), wanted.end());
             minizipArchive(root / "src/any.zip", {{"gfx/a.png", randomBytes(500, 1)}}, pw);
             // package() is not used here because it would write the built-in password part beside
             // the archive instead of these bytes.
             Bytes marked = readFile(root / "src/any.zip");
             std::string marker = zelto::settings::archiveMarker();
             marked.insert(marked.begin() + 3, marker.begin(), marker.end());
             writeFile(assets / "internal/data/zelto.app", marked);
             writeFile(assets / "internal/data/log_xs.bdc", wanted);
             ASSERT_TRUE(extract());
             EXPECT_TRUE(ZeltoRes::getUnzIsDone());
         }},
        {"entries whose names are near the 255-byte file-name limit extract",
         [&] {
             std::vector<Entry> es;
             // Each name is exactly `len` characters: len - 4 times 'n' plus ".png". A temporary
             // suffix of six characters, like the ".part~" of dat.zip, would still fit after 249
             // (255) but not after 250 (256), so the lengths lie on both sides of that edge and at
             // the limit itself.
             for (size_t len : {size_t(249), size_t(250), size_t(254), size_t(255)})
                 es.push_back({"gfx/" + std::string(len - 4, 'n') + ".png", randomBytes(len * 3, uint32_t(len))});
             minizipArchive(root / "long/dat.zip", es, archivePassword());
             ASSERT_TRUE(ZeltoRes::unzipFile((root / "long/dat.zip").string(), false, archivePassword()));
             for (const auto& e : es) EXPECT_EQ(readFile(root / "long" / e.name), e.data) << e.name.size();
         }},
        {"restool decrypt exits non-zero on malformed input and writes nothing",
         [&] {
             auto c = gameCipher();
             const Bytes key = zelto::settings::contentKey(), iv = zelto::settings::contentVector();
             // A genuine trailer, cut from a properly encoded file. With it in place, a file can
             // only be refused for its body.
             const Bytes trailer = [&] {
                 Bytes e = c.encode(reinterpret_cast<const uint8_t*>("hello"), 5, false);
                 return Bytes(e.end() - 16, e.end());
             }();
             // Encrypts the given plain blocks with the real key and adds the trailer, so the bad
             // padding appears after decryption exactly as written here.
             auto withTrailer = [&](Bytes plainBlocks) {
                 Bytes f = evpBlock(EVP_aes_256_cbc(), key.data(), iv.data(), plainBlocks, true);
                 f.insert(f.end(), trailer.begin(), trailer.end());
                 return f;
             };
             // Valid padding has a last byte from 1 to 16 and repeats it that many times. The
             // three blocks each break this in one way: 0x20 is 32, the 3 is preceded by two 'x',
             // and 0 is below the range.
             Bytes badPadLarge(16, 'x');
             badPadLarge[15] = 0x20; // more padding than the block
             Bytes badPadMixed(16, 'x');
             badPadMixed[15] = 3; // padding bytes that differ
             Bytes zeroPad(16, 'x');
             zeroPad[15] = 0;
             // The body is decrypted, one byte changed and the body encrypted again. Changing the
             // cipher text instead would garble a whole block; this way exactly one byte inside
             // the zlib stream differs and the padding at the end stays valid, so only inflating
             // can notice it.
             const Bytes brokenZlib = [&] {
                 Bytes e = c.encode(randomBytes(4000, 9).data(), 4000, true);
                 Bytes body(e.begin(), e.end() - 16);
                 Bytes plain = evpBlock(EVP_aes_256_cbc(), key.data(), iv.data(), body, false);
                 plain[20] ^= 0xFF;
                 Bytes f = evpBlock(EVP_aes_256_cbc(), key.data(), iv.data(), plain, true);
                 f.insert(f.end(), e.end() - 16, e.end());
                 return f;
             }();
             for (const auto& [label, file] : std::vector<std::pair<std::string, Bytes>>{
                      {"padding longer than the content", withTrailer(badPadLarge)},
                      {"padding bytes that differ", withTrailer(badPadMixed)},
                      {"padding of zero", withTrailer(zeroPad)},
                      {"broken zlib stream", brokenZlib}}) {
                 writeFile(root / "bad.bin", file);
                 // Removed before each run, so a file found afterwards must come from the command
                 // that was meant to fail.
                 fs::remove(root / "out.bin");
                 EXPECT_NE(restool(restoolDecrypt, {"decrypt", (root / "bad.bin").string(), (root / "out.bin").string()}),
                           0)
                     << label;
                 EXPECT_FALSE(fs::exists(root / "out.bin")) << label;
             }
         }},
        {"a failed extraction leaves no tree a later launch could take for complete",
         [&] {
             // The last of ten entries is gfx/d2/f9.png. Breaking that one means the nine before
             // it are written again before the failure.
             auto es = manyEntries(10);
             minizipArchive(root / "src/c.zip", es, archivePassword());
             Bytes good = readFile(root / "src/c.zip");
             package(good);
             ASSERT_TRUE(extract());
             ASSERT_TRUE(ZeltoRes::getUnzIsDone());
             EXPECT_TRUE(ZeltoRes::isExtractionComplete());
             // A re-extraction (new version) that fails at its last entry.
             Bytes bad = good;
             const std::string last = es.back().name;
             auto it = std::search(bad.begin(), bad.end(), last.begin(), last.end());
             ASSERT_NE(it, bad.end());
             for (auto p = it + long(last.size()) + 30; p < it + long(last.size()) + 60; ++p) *p ^= 0x42;
             package(bad);
             // The folder still holds the marker of the first, complete run. The failed second run
             // must not leave it standing, or the mixed tree would pass for finished.
             ASSERT_TRUE(extract());
             EXPECT_TRUE(ZeltoRes::getUnzIsFailed());
             EXPECT_FALSE(ZeltoRes::isExtractionComplete());
             // Most files are there, complete; the folder still does not count.
             EXPECT_EQ(readFile(writable / es[0].name), es[0].data);
             package(good);
             ASSERT_TRUE(extract());
             EXPECT_TRUE(ZeltoRes::isExtractionComplete());
         }},
        {"a read error part-way through a file is an error, never a shorter file",
         [&] {
             // Each reader gets a file several of its read chunks long; the fault lets the first
             // chunk through and fails the next read, as failing storage would.
             const Bytes big = randomBytes(3 << 20, 77);
             // Reads twice: once without the fault, to show that the reader and its file are in
             // order, and once with it. The count of fired faults then proves that the refusal
             // came from the read error and not from something else. `read` returns true for a
             // complete file and false for a reported error.
             auto readsWhole = [&](const std::string& label, const fs::path& file, const std::function<bool()>& read) {
                 readfault::disarm();
                 EXPECT_TRUE(read()) << label << ": the reader itself is sound without the fault";
                 readfault::armAfterFirstChunk(file.string());
                 EXPECT_FALSE(read()) << label << ": a file cut by a read error passed for a whole one";
                 EXPECT_EQ(readfault::fired(), 1) << label << ": the fault never reached the reader";
                 // Disarmed at the end too, so the files written for the next reader are not
                 // disturbed.
                 readfault::disarm();
             };
             // The engine's own reader first (earlier rows may have installed the decrypting one).
             eng::FileUtils::destroyInstance();
             // The new instance knows none of the fixture's folders, so the writable and search
             // paths have to be set again.
             eng::FileUtils::getInstance()->setWritablePath(writable.string());
             eng::FileUtils::getInstance()->setSearchPaths({assets.string()});
             // typeid of the dereferenced pointer gives the object's real class, so this stops the
             // row if a derived reader is in place and the plain one would go untested.
             ASSERT_EQ(typeid(*eng::FileUtils::getInstance()), typeid(eng::FileUtils));
             writeFile(assets / "big.bin", big);
             readsWhole("engine file reader", assets / "big.bin", [&] {
                 eng::FileUtils* fu = eng::FileUtils::getInstance();
                 Bytes d = fu->getDataFromFile("big.bin");
                 // An empty result is how this reader reports an error. A shortened one would go
                 // on to return true and fail both the comparison and the check in readsWhole.
                 if (d.empty()) return false;
                 EXPECT_EQ(d, big);
                 return true;
             });
             readsWhole("engine text reader", assets / "big.bin",
                        [&] { return eng::FileUtils::getInstance()->getStringFromFile("big.bin").size() == big.size(); });
             // From here on the file reader decrypts, so the same getDataFromFile call is tested
             // along a second path.
             EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                              zelto::settings::contentVector(),
                                                              zelto::settings::encryptFlags());
             const Bytes enc = gameCipher().encode(big.data(), big.size(), true);
             writeFile(assets / "big.enc", enc);
             readsWhole("encrypted file reader", assets / "big.enc", [&] {
                 Bytes d = eng::FileUtils::getInstance()->getDataFromFile("big.enc");
                 if (d.empty()) return false;
                 EXPECT_EQ(d, big);
                 return true;
             });
             writeFile(root / "in.enc", enc);
             readsWhole("restool decrypt", root / "in.enc", [&] {
                 // Clears the output of the fault-free run, so the check after a failure cannot
                 // find an old file.
                 fs::remove(root / "out.bin");
                 int rc = restool(restoolDecrypt, {"decrypt", (root / "in.enc").string(), (root / "out.bin").string()});
                 if (rc != 0) {
                     EXPECT_FALSE(fs::exists(root / "out.bin"));
                     return false;
                 }
                 EXPECT_EQ(readFile(root / "out.bin"), big);
                 return true;
             });
             // The first run: a password part or a packaged archive cut by a read error is a
             // damaged archive (not a wrong password, not a storage failure).
             const std::string pw = zelto::settings::passwordPrefix() + std::string(20000, 'p');
             // Both files must be longer than one chunk for the fault to strike: the part is 20000
             // bytes, and the archive holds the 3 MiB entry.
             minizipArchive(root / "src/rd.zip", {{"gfx/a.png", big}}, pw);
             Bytes marked = readFile(root / "src/rd.zip");
             const std::string marker = zelto::settings::archiveMarker();
             marked.insert(marked.begin() + 3, marker.begin(), marker.end());
             // Writes both packaged files anew and starts from an empty data folder on each call,
             // so the faulty run does not profit from the good one before it. False means the run
             // failed, and then the cause and the missing completion are checked here for both
             // callers.
             auto firstRun = [&] {
                 fs::remove_all(writable);
                 fs::create_directories(writable);
                 writeFile(assets / "internal/data/zelto.app", marked);
                 writeText(assets / "internal/data/log_xs.bdc", std::string(20000, 'p'));
                 logged.clear();
                 captureLog();
                 EXPECT_TRUE(extract());
                 stopLog();
                 if (ZeltoRes::getUnzIsDone()) return true;
                 EXPECT_EQ(ZeltoRes::getUnzFailure(), Cause::ArchiveDamaged);
                 EXPECT_FALSE(ZeltoRes::isExtractionComplete());
                 return false;
             };
             readsWhole("password part", assets / "internal/data/log_xs.bdc", [&] {
                 bool ok = firstRun();
                 if (!ok) {
                     // The cause is the same for both files, so only these words show that the
                     // password part was the file that could not be read.
                     EXPECT_TRUE(loggedContaining("unreadable"));
                 }
                 return ok;
             });
             readsWhole("packaged archive", assets / "internal/data/zelto.app", [&] {
                 bool ok = firstRun();
                 if (!ok) {
                     EXPECT_TRUE(loggedContaining("read error in the packaged archive"));
                 }
                 return ok;
             });
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        fs::remove_all(writable);
        fs::remove_all(assets);
        fs::create_directories(writable);
        fs::create_directories(assets);
        // An ASSERT inside a row leaves just that row's function, so the remaining rows still run
        // and the trace names the one that failed.
        r.check();
    }
}

} // namespace
