// First-run extraction of the packaged resource archive (the extraction half of ZeltoRes).
//
// The packaged archive "internal/data/zelto.app" is a ZIP file with a 6-byte marker inserted
// somewhere in its first 20000 bytes, so it is not a valid ZIP as shipped. unzipResources copies
// it to the writable folder without the marker ("dat.zip") and extracts it there on one detached
// worker. The worker shares only the atomic counters with the main thread and touches nothing but
// the file system (through std::filesystem and stdio directly, never the engine's file-utils
// singleton, which the main thread may replace at any time).
//
// The archive uses the ZIP format's traditional password protection; minizip reads the ZIP
// structure and each entry's raw bytes, and the decryption and inflation happen here (the minizip
// build we link has no working support for that protection of its own).
//
// Entries are written under a temporary name and renamed when complete, so an interrupted write
// never leaves a half file under the final name. An entry whose name would land outside the
// target folder is not written and fails the extraction.
#include "Classes/resources/ZeltoRes.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/cipher/ZipCrypto.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "zelto_settings/BuildSettings.h"

namespace fs = std::filesystem;

std::string ZeltoRes::respath;
std::atomic<int> ZeltoRes::unzTotal{0};
std::atomic<int> ZeltoRes::unzProcessed{0};
std::atomic<bool> ZeltoRes::unzDone{false};
std::atomic<bool> ZeltoRes::unzFailed{false};

namespace {

constexpr const char* kArchiveAsset = "internal/data/zelto.app";
constexpr const char* kPasswordAsset = "internal/data/log_xs.bdc";
constexpr const char* kRestoredName = "dat.zip";
constexpr size_t kMarkerSearchEnd = 20000; // the marker starts below this position
constexpr size_t kMaxEntryName = 512;
constexpr size_t kCopyBlock = 64 * 1024;
constexpr const char* kPartSuffix = ".part~";

// Whether an entry name stays inside the folder it is extracted to: relative, forward slashes
// only, no drive letter, no empty, "." or ".." component (a trailing "/" marks a directory).
bool isSafeEntryName(const char* name, size_t length) {
    if (length == 0 || std::strlen(name) != length) return false; // empty or embedded NUL
    if (name[0] == '/') return false;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            if (c == '\\' || c == ':' || c < 0x20) return false;
            if (c != '/') continue;
        }
        std::string_view part(name + start, i - start);
        bool trailing = (i == length && start == length); // the empty tail after a final "/"
        if (!trailing && (part.empty() || part == "." || part == "..")) return false;
        start = i + 1;
    }
    return true;
}

bool ensureDirectory(const std::string& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Reads up to `want` bytes of the current entry's raw data; false on a read error.
bool readRaw(unzFile zip, uint8_t* dst, size_t want, size_t& got) {
    int n = unzReadCurrentFile(zip, dst, static_cast<unsigned>(want));
    if (n < 0) return false;
    got = static_cast<size_t>(n);
    return true;
}

struct Buffers {
    std::vector<uint8_t> in = std::vector<uint8_t>(kCopyBlock);
    std::vector<uint8_t> out = std::vector<uint8_t>(kCopyBlock);
};

// Extracts the current entry into `target` through a temporary file. The entry's raw bytes are
// read through minizip and decrypted and inflated here. True only when the whole entry came
// out with the size and CRC its header gives and the file is in place under its final name; the
// output never grows past the declared size, whatever the data says.
bool writeEntry(unzFile zip, const unz_file_info64& info, const std::string& password, const std::string& target,
                Buffers& buf) {
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return false;
    struct EntryCloser {
        unzFile z;
        ~EntryCloser() { unzCloseCurrentFile(z); }
    } closeEntry{zip};
    if (method != 0 && method != Z_DEFLATED) return false;

    std::optional<zelto::crypto::ZipCrypto> crypt;
    if (info.flag & 1u) {
        if (password.empty() || info.compressed_size < zelto::crypto::ZipCrypto::kHeaderSize) return false;
        uint8_t header[zelto::crypto::ZipCrypto::kHeaderSize];
        size_t have = 0;
        while (have < sizeof header) {
            size_t got = 0;
            if (!readRaw(zip, header + have, sizeof header - have, got) || got == 0) return false;
            have += got;
        }
        crypt.emplace(password);
        const bool descriptor = (info.flag & 8u) != 0;
        if (!crypt->readHeader(header, static_cast<uint32_t>(info.crc), static_cast<uint16_t>(info.dosDate & 0xffffu),
                               descriptor))
            return false; // wrong password
    }

    const std::string temp = target + kPartSuffix;
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;

    z_stream zs{};
    const bool deflated = method == Z_DEFLATED;
    if (deflated && inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
        std::fclose(out);
        removeQuietly(temp);
        return false;
    }
    const uint64_t declared = info.uncompressed_size;
    uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true, ended = !deflated;
    auto emit = [&](const uint8_t* p, size_t n) {
        if (n == 0) return true;
        produced += n;
        if (produced > declared) return false;
        crc = crc32(crc, p, static_cast<uInt>(n));
        return std::fwrite(p, 1, n, out) == n;
    };
    while (ok) {
        size_t got = 0;
        if (!readRaw(zip, buf.in.data(), buf.in.size(), got)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (crypt) crypt->decrypt(buf.in.data(), got);
        if (!deflated) {
            ok = emit(buf.in.data(), got);
            continue;
        }
        if (ended) continue; // bytes after the end of the stream are ignored
        zs.next_in = buf.in.data();
        zs.avail_in = static_cast<uInt>(got);
        while (ok && !ended && zs.avail_in > 0) {
            zs.next_out = buf.out.data();
            zs.avail_out = static_cast<uInt>(buf.out.size());
            int ret = ::inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_STREAM_END) ended = true;
            else if (ret != Z_OK && ret != Z_BUF_ERROR) ok = false;
            if (ok) ok = emit(buf.out.data(), buf.out.size() - zs.avail_out);
            if (ret == Z_BUF_ERROR && zs.avail_out != 0) break; // needs more input
        }
    }
    // The last bytes of a stream may still be held inside the inflater.
    while (ok && deflated && !ended) {
        zs.next_in = nullptr;
        zs.avail_in = 0;
        zs.next_out = buf.out.data();
        zs.avail_out = static_cast<uInt>(buf.out.size());
        int ret = ::inflate(&zs, Z_NO_FLUSH);
        size_t n = buf.out.size() - zs.avail_out;
        if (ret == Z_STREAM_END) ended = true;
        else if (ret != Z_OK || n == 0) break;
        ok = emit(buf.out.data(), n);
    }
    if (deflated) inflateEnd(&zs);
    ok = ok && ended && produced == declared && crc == static_cast<uLong>(info.crc);
    if (std::fclose(out) != 0) ok = false;
    if (ok) {
        std::error_code ec;
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) removeQuietly(temp);
    return ok;
}

// minizip cannot open an archive whose end record is at offset 0, which is what a ZIP without
// entries is: recognise that case so an empty archive extracts (to nothing) instead of failing.
bool isEmptyZip(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t rec[22];
    size_t n = std::fread(rec, 1, sizeof rec, f);
    bool atEnd = n == sizeof rec && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!atEnd) return false;
    static const uint8_t kEnd[] = {'P', 'K', 5, 6};
    if (std::memcmp(rec, kEnd, 4) != 0) return false;
    for (int i = 4; i < 22; ++i)
        if (rec[i] != 0 && !(i >= 16 && i < 20)) return false; // only the directory offset may be set
    return true;
}

bool fail(unzFile zip) {
    if (zip) unzClose(zip);
    ZeltoRes::unzFailed = true;
    return false;
}

// Copies the packaged archive to `dest` without the 6 marker bytes; false when the archive is
// missing, too short or the copy fails.
bool restoreArchive(const std::string& dest) {
    const std::string marker = zelto::settings::archiveMarker();
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string source = files->fullPathForFilename(kArchiveAsset);
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        eng::log("ZeltoRes: resource archive not found");
        return false;
    }
    // Only the head is needed to find the marker; the rest is streamed, so memory stays small
    // whatever the archive's size.
    std::vector<uint8_t> head(kMarkerSearchEnd + marker.size() - 1);
    size_t headLen = std::fread(head.data(), 1, head.size(), in);
    head.resize(headLen);
    if (headLen < marker.size()) {
        std::fclose(in);
        return false;
    }
    size_t pos = 0;
    size_t lastStart = std::min(kMarkerSearchEnd - 1, headLen - marker.size());
    for (size_t p = 0; p <= lastStart; ++p) {
        if (std::memcmp(head.data() + p, marker.data(), marker.size()) == 0) {
            pos = p;
            break;
        }
    }
    const std::string temp = dest + kPartSuffix;
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, pos, out) == pos;
    size_t rest = headLen - pos - marker.size();
    ok = ok && std::fwrite(head.data() + pos + marker.size(), 1, rest, out) == rest;
    std::vector<uint8_t> block(1 << 20);
    while (ok) {
        size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n == 0) {
            ok = !std::ferror(in);
            break;
        }
        ok = std::fwrite(block.data(), 1, n, out) == n;
    }
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (ok) {
        std::error_code ec;
        fs::rename(temp, dest, ec);
        ok = !ec;
    }
    if (!ok) removeQuietly(temp);
    return ok;
}

} // namespace

void ZeltoRes::unzipResources() {
    respath = ZeltoUserData::LoadStringData("resourcespath", "");
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    if (respath.size() <= 4) {
        respath = writable + "Resources/";
        ZeltoUserData::SaveStringData("resourcespath", respath);
    }
    // A new run starts from clean counters, also after a failed one.
    unzTotal = 0;
    unzProcessed = 0;
    unzDone = false;
    unzFailed = false;

    std::string part = files->getStringFromFile(kPasswordAsset);
    const std::string archive = writable + kRestoredName;
    if (!restoreArchive(archive)) {
        eng::log("ZeltoRes: cannot prepare the resource archive");
        unzFailed = true;
        return;
    }
    std::string password = zelto::settings::passwordPrefix() + part;
    std::thread([archive, password]() { ZeltoRes::unzipFile(archive, true, password); }).detach();
}

bool ZeltoRes::unzipFile(const std::string& archivePath, bool deleteAfter, const std::string& password) {
    unzDone = false;
    unzFailed = false;
    unzTotal = 0;
    unzProcessed = 0;

    size_t sep = archivePath.find_last_of("/\\");
    if (sep == std::string::npos) return fail(nullptr);
    const std::string folder = archivePath.substr(0, sep + 1);

    unzFile zip = unzOpen64(archivePath.c_str());
    if (!zip && isEmptyZip(archivePath)) {
        unzTotal = 0;
        if (deleteAfter) removeQuietly(archivePath);
        unzDone = true;
        return true;
    }
    if (!zip) return fail(nullptr);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return fail(zip);
    if (global.number_entry > static_cast<ZPOS64_T>(INT32_MAX)) return fail(zip);
    const int total = static_cast<int>(global.number_entry);
    unzTotal = total;

    if (total == 0) {
        unzClose(zip);
        if (deleteAfter) removeQuietly(archivePath);
        unzDone = true;
        return true;
    }
    if (unzGoToFirstFile(zip) != UNZ_OK) return fail(zip);

    Buffers buffers;
    char name[kMaxEntryName + 1];
    for (int j = 1; j <= total; ++j) {
        unzProcessed = j;
        unz_file_info64 info{};
        std::memset(name, 0, sizeof name);
        if (unzGetCurrentFileInfo64(zip, &info, name, kMaxEntryName, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(zip);
        if (info.size_filename > kMaxEntryName || !isSafeEntryName(name, info.size_filename)) {
            eng::log("ZeltoRes: archive entry %d has an unsafe name; extraction stopped", j);
            return fail(zip);
        }
        const std::string target = folder + name;
        if (target.back() == '/') {
            if (!ensureDirectory(basename(target))) return fail(zip);
        } else {
            if (!ensureDirectory(basename(target))) return fail(zip);
            if (!writeEntry(zip, info, password, target, buffers)) {
                eng::log("ZeltoRes: cannot extract archive entry %d", j);
                return fail(zip);
            }
        }
        if (j < total && unzGoToNextFile(zip) != UNZ_OK) return fail(zip);
    }
    unzClose(zip);
    if (deleteAfter) removeQuietly(archivePath);
    unzDone = true;
    return true;
}

std::string ZeltoRes::getUnzipProgress() {
    int total = unzTotal.load();
    int processed = unzProcessed.load();
    if (total > 0 && processed == total) return "(done)";
    return "(" + std::to_string(processed) + "/" + std::to_string(total) + ")";
}

bool ZeltoRes::getUnzIsDone() { return unzDone.load(); }

bool ZeltoRes::getUnzIsFailed() { return unzFailed.load(); }

std::string ZeltoRes::getResourcesPath() {
    if (respath.size() <= 4) respath = ZeltoUserData::LoadStringData("resourcespath", "");
    return respath;
}

std::string ZeltoRes::basename(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos) return path;
    return path.substr(0, sep);
}
