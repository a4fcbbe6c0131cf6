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
// structure (central directory, local headers), the entries' raw bytes are read here with pread,
// and the decryption and inflation happen here too (the minizip build we link has no working
// support for that protection of its own). That cipher is a serial chain per entry, so each
// worker decodes several entries at once with their chains interleaved in one loop.
//
// Entries are written under a temporary name and renamed when complete, so an interrupted write
// never leaves a half file under the final name. An entry whose name would land outside the
// target folder is not written and fails the extraction.
//
// Nothing the archive states is trusted further than the file can back it: the entry count is
// bounded by what the file can hold (every entry takes at least 46 bytes of central directory),
// an entry's data must lie inside the file, and its declared size must be one its data can
// produce. The central directory is checked as a whole before anything is written: a name that
// occurs twice (for a file), or that is a file in one entry and a folder in another ("x" and
// "x/y"), makes the archive damaged at the later of the two entries, so the result never depends
// on which worker gets there first.
#include "Classes/resources/ZeltoRes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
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
// The smallest central directory record (fixed part, no name); a file of n bytes holds at most
// n / 46 entries.
constexpr uint64_t kMinDirectoryRecord = 46;
// Deflate makes at most 1032 bytes of one input byte (258-byte matches at under two bits each);
// with rounding at stream ends, more than this is not a size the entry's data can produce.
constexpr uint64_t kMaxInflateRatio = 1100;
constexpr size_t kCopyBlock = 64 * 1024;
constexpr const char* kPartSuffix = ".part~"; // the restored archive's temporary name

using Failure = ZeltoRes::UnzFailure;

// Temporary files are named with this prefix and the entry's number, in the entry's folder: short
// whatever the entry's name, so a name up to the file system's limit still has room.
constexpr const char* kTempPrefix = ".part~";

// Whether an entry name stays inside the folder it is extracted to: relative, forward slashes
// only, no drive letter, no empty, "." or ".." component (a trailing "/" marks a directory). Names
// the extraction uses for itself (temporary files, the completion marker) are refused too.
bool isSafeEntryName(const char* name, size_t length) {
    if (length == 0 || std::strlen(name) != length) return false; // empty or embedded NUL
    if (name[0] == '/') return false;
    if (std::string_view(name, length) == ZeltoRes::kExtractedMarker) return false;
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
        if (part.substr(0, std::strlen(kTempPrefix)) == kTempPrefix) return false;
        start = i + 1;
    }
    return true;
}

// A write-side error: a name the file system cannot hold is the archive's fault; a folder the
// game may not write to (read-only file system, no permission) is its own cause, since freeing
// space cannot help there; anything else (no space, an I/O error) the storage's.
Failure writeFailure(int err) {
    switch (err) {
    case ENAMETOOLONG:
    case EILSEQ: return Failure::UnsafeName;
    case EROFS:
    case EACCES:
    case EPERM: return Failure::NotWritable;
    default: return Failure::WriteFailed;
    }
}

// Makes sure `dir` exists; `known` holds the folders seen to exist already (by this worker).
Failure ensureDirectory(const std::string& dir, int& err, std::unordered_set<std::string>& known) {
    if (dir.empty() || known.count(dir)) return Failure::None;
    std::error_code ec, check;
    if (!fs::is_directory(dir, check)) fs::create_directories(dir, ec);
    if (fs::is_directory(dir, check)) {
        known.insert(dir);
        return Failure::None;
    }
    err = ec ? ec.value() : ENOTDIR;
    return writeFailure(err);
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Writes all of `n` bytes; false (with errno) on an error.
bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// One entry of the central directory, read up front so workers can jump to it.
struct Job {
    unz_file_info64 info{};
    uint64_t localHeader = 0; // where the entry's local header starts in the archive file
    std::string name;
};

struct EntryResult {
    Failure cause = Failure::None;
    int err = 0;          // errno of a write failure
    const char* what = ""; // what went wrong, for the log
};

// One entry being decoded. A worker drives several lanes at once so that their ciphers' key
// chains run interleaved (see ZipCrypto::decryptLanes). The entry's local header and data are
// read with pread straight into the lane's buffer (one read for the header and, for a small
// entry, all of its data). Buffers and the inflater are reused from entry to entry.
struct Lane {
    int archiveFd = -1;                                 // shared by all lanes (pread only)
    std::unordered_set<std::string>* folders = nullptr; // folders known to exist (the worker's)
    std::vector<uint8_t> in = std::vector<uint8_t>(kCopyBlock);
    std::vector<uint8_t> out = std::vector<uint8_t>(kCopyBlock);
    z_stream zs{};
    bool inflater = false;

    // The entry in progress.
    bool busy = false;
    size_t index = 0;
    uint64_t declared = 0;
    uLong expectedCrc = 0;
    std::string target, temp; // temp empty: the output is an unnamed file (O_TMPFILE)
    int fd = -1;
    std::optional<zelto::crypto::ZipCrypto> crypt;
    bool deflated = false, ended = false;
    uint64_t readPos = 0, readLeft = 0; // the entry's data still to read from the archive
    uint64_t produced = 0;
    uLong crc = 0;
    // Data waiting in `in`: `got` bytes from `head` on, of which `decrypted` are decrypted.
    size_t head = 0, got = 0, decrypted = 0;
    EntryResult result;

    ~Lane() {
        if (fd >= 0) {
            ::close(fd);
            if (!temp.empty()) ::unlink(temp.c_str());
        }
        if (inflater) inflateEnd(&zs);
    }
};

EntryResult damagedEntry(const char* what) { return EntryResult{Failure::EntryDamaged, 0, what}; }

// Reads up to `n` bytes at `pos`: how many were read (fewer only at the end of the file), or -1
// on a read error.
long readAt(int fd, uint64_t pos, uint8_t* p, size_t n) {
    size_t have = 0;
    while (have < n) {
        ssize_t r = ::pread(fd, p + have, n - have, static_cast<off_t>(pos + have));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        have += static_cast<size_t>(r);
    }
    return static_cast<long>(have);
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// Reads up to `n` bytes of the entry's data: how many were read, or -1 on a read error or when
// the archive ends inside the entry.
long readData(Lane& l, uint8_t* p, size_t n) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, l.readLeft));
    if (readAt(l.archiveFd, l.readPos, p, want) != static_cast<long>(want)) return -1;
    l.readPos += want;
    l.readLeft -= want;
    return static_cast<long>(want);
}

// Reads the entry's local header, and behind it as much of its data as the lane's buffer holds
// (all of a small entry's), in one read. The header must agree with the central directory on
// what the extraction relies on: method, encryption, name and (without a data descriptor) CRC
// and sizes. False, with `l.result` set, when it does not or cannot be read.
bool readLocalHeader(Lane& l, const Job& job, uint64_t archiveBytes) {
    constexpr size_t kFixed = 30;
    const unz_file_info64& info = job.info;
    // The local extra field is not known yet; the central one's size plus some room is the guess
    // (a longer one only means the data comes with the next read).
    const uint64_t guess = kFixed + info.size_filename + info.size_file_extra + 256 + info.compressed_size;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(l.in.size(), guess));
    const long got = readAt(l.archiveFd, job.localHeader, l.in.data(), want);
    const uint8_t* h = l.in.data();
    if (got < static_cast<long>(kFixed + info.size_filename) || le32(h) != 0x04034b50u) {
        l.result = damagedEntry("local header missing or cut");
        return false;
    }
    const uint16_t flags = le16(h + 6);
    auto agrees = [](uint32_t local, uint64_t central) { return local == 0xFFFFFFFFu || local == central; };
    if (le16(h + 8) != info.compression_method || (flags & 1u) != (info.flag & 1u) ||
        le16(h + 26) != info.size_filename || std::memcmp(h + kFixed, job.name.data(), job.name.size()) != 0 ||
        (!(flags & 8u) && (le32(h + 14) != info.crc || !agrees(le32(h + 18), info.compressed_size) ||
                           !agrees(le32(h + 22), info.uncompressed_size)))) {
        l.result = damagedEntry("local header disagrees with the central directory");
        return false;
    }
    const size_t dataStart = kFixed + info.size_filename + le16(h + 28);
    const uint64_t dataPos = job.localHeader + dataStart;
    if (dataPos > archiveBytes || info.compressed_size > archiveBytes - dataPos) {
        l.result = damagedEntry("data beyond the end of the archive");
        return false;
    }
    size_t ready = static_cast<size_t>(got) > dataStart
                       ? static_cast<size_t>(std::min<uint64_t>(static_cast<size_t>(got) - dataStart, info.compressed_size))
                       : 0;
    // Fewer bytes than an encryption header are read again with it.
    if (ready < std::min<uint64_t>(info.compressed_size, zelto::crypto::ZipCrypto::kHeaderSize)) ready = 0;
    l.head = dataStart;
    l.got = ready;
    l.decrypted = 0;
    l.readPos = dataPos + ready;
    l.readLeft = info.compressed_size - ready;
    return true;
}

// Creates the entry's output: an unnamed file in the target's folder (O_TMPFILE), which gets its
// name only once complete, so neither an interrupted write nor a crash leaves anything under a
// name; where the file system has no unnamed files, a temporary name in the same folder.
bool openOutput(Lane& l, const std::string& target, int number, std::atomic<bool>& unnamed) {
    const size_t slash = target.find_last_of('/');
    l.target = target;
    l.temp.clear();
    if (unnamed.load(std::memory_order_relaxed)) {
        const std::string dir = target.substr(0, slash + 1);
        l.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (l.fd >= 0) return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            int err = errno;
            l.result = {writeFailure(err), err, "cannot create the file"};
            return false;
        }
        unnamed = false;
    }
    l.temp = target.substr(0, slash + 1) + kTempPrefix + std::to_string(number);
    l.fd = ::open(l.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (l.fd >= 0) return true;
    int err = errno;
    l.result = {writeFailure(err), err, "cannot create the file"};
    return false;
}

// Whether an unnamed file made in `folder` can be given a name there (through /proc, which a
// system may lack or close): tried once, with a name no entry can have.
bool unnamedFilesWork(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const std::string probe = folder + kTempPrefix + "probe";
    ::unlink(probe.c_str());
    const bool named = ::linkat(AT_FDCWD, self, AT_FDCWD, probe.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (named) ::unlink(probe.c_str());
    ::close(fd);
    return named;
}

// Starts entry `job` (number `number`, to be written to `target`): its local header, its
// encryption header and its output file. False, with `l.result` set, when the entry fails
// already here.
bool beginEntry(Lane& l, const Job& job, int number, const std::string& password, const std::string& target,
                uint64_t archiveBytes, std::atomic<bool>& unnamed) {
    const unz_file_info64& info = job.info;
    l.result = {};
    const auto method = info.compression_method;
    if (method != 0 && method != Z_DEFLATED) {
        l.result = damagedEntry("unsupported compression method");
        return false;
    }
    if (!readLocalHeader(l, job, archiveBytes)) return false;

    l.crypt.reset();
    if (info.flag & 1u) {
        if (password.empty()) {
            l.result = {Failure::WrongPassword, 0, "encrypted entry and no password"};
            return false;
        }
        if (info.compressed_size < zelto::crypto::ZipCrypto::kHeaderSize) {
            l.result = damagedEntry("encryption header cut");
            return false;
        }
        uint8_t header[zelto::crypto::ZipCrypto::kHeaderSize];
        if (l.got >= sizeof header) {
            std::memcpy(header, l.in.data() + l.head, sizeof header);
            l.head += sizeof header;
            l.got -= sizeof header;
        } else if (readData(l, header, sizeof header) != static_cast<long>(sizeof header)) {
            l.result = damagedEntry("encryption header unreadable");
            return false;
        }
        l.crypt.emplace(password);
        const bool descriptor = (info.flag & 8u) != 0;
        if (!l.crypt->readHeader(header, static_cast<uint32_t>(info.crc), static_cast<uint16_t>(info.dosDate & 0xffffu),
                                 descriptor)) {
            l.result = {Failure::WrongPassword, 0, "password check failed"};
            return false;
        }
    }

    l.deflated = method == Z_DEFLATED;
    if (l.deflated) {
        int rc = l.inflater ? inflateReset(&l.zs) : inflateInit2(&l.zs, -MAX_WBITS);
        if (rc != Z_OK) {
            l.result = damagedEntry("inflater unavailable");
            return false;
        }
        l.inflater = true;
    }

    if (!openOutput(l, target, number, unnamed)) return false;
    l.declared = info.uncompressed_size;
    l.expectedCrc = static_cast<uLong>(info.crc);
    l.produced = 0;
    l.crc = crc32(0L, Z_NULL, 0);
    l.ended = !l.deflated;
    return true;
}

// Counts, checks and writes decoded bytes. The output never grows past the declared size,
// whatever the data says.
bool emit(Lane& l, const uint8_t* p, size_t n) {
    if (n == 0) return true;
    l.produced += n;
    if (l.produced > l.declared) {
        l.result = damagedEntry("more data than declared");
        return false;
    }
    l.crc = crc32(l.crc, p, static_cast<uInt>(n));
    if (writeAll(l.fd, p, n)) return true;
    const int err = errno;
    l.result = {writeFailure(err), err, "write failed"};
    return false;
}

// Takes `n` bytes of the entry's (decrypted) data: inflated, or as they are when stored.
bool consume(Lane& l, uint8_t* p, size_t n) {
    if (!l.deflated) return emit(l, p, n);
    if (l.ended) return true; // bytes after the end of the stream are ignored
    z_stream& zs = l.zs;
    zs.next_in = p;
    zs.avail_in = static_cast<uInt>(n);
    while (!l.ended && zs.avail_in > 0) {
        zs.next_out = l.out.data();
        zs.avail_out = static_cast<uInt>(l.out.size());
        int ret = ::inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) l.ended = true;
        else if (ret != Z_OK && ret != Z_BUF_ERROR) {
            l.result = damagedEntry("inflate error");
            return false;
        }
        if (!emit(l, l.out.data(), l.out.size() - zs.avail_out)) return false;
        if (ret == Z_BUF_ERROR && zs.avail_out != 0) break; // needs more input
    }
    return true;
}

// Ends the lane's entry: the rest held in the inflater, the size and CRC checks, and the move
// into place when the whole entry came out as its header says (`ok` false: it failed already).
EntryResult finishEntry(Lane& l, bool ok) {
    z_stream& zs = l.zs;
    // The last bytes of a stream may still be held inside the inflater.
    while (ok && l.deflated && !l.ended) {
        zs.next_in = nullptr;
        zs.avail_in = 0;
        zs.next_out = l.out.data();
        zs.avail_out = static_cast<uInt>(l.out.size());
        int ret = ::inflate(&zs, Z_NO_FLUSH);
        size_t n = l.out.size() - zs.avail_out;
        if (ret == Z_STREAM_END) l.ended = true;
        else if (ret != Z_OK || n == 0) break;
        ok = emit(l, l.out.data(), n);
    }
    if (ok && !(l.ended && l.produced == l.declared && l.crc == l.expectedCrc)) {
        l.result = damagedEntry(!l.ended ? "stream cut short" : l.produced != l.declared ? "wrong size" : "CRC mismatch");
        ok = false;
    }
    auto failWrite = [&](const char* what) {
        const int err = errno;
        l.result = {writeFailure(err), err, what};
        return false;
    };
    const int fd = l.fd;
    l.fd = -1;
    if (l.temp.empty()) {
        // An unnamed file: linked under its name now that it is complete. A file already there
        // (an earlier extraction) is removed first; in between the name is missing, never
        // half-written.
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if (ok && ::linkat(AT_FDCWD, self, AT_FDCWD, l.target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST && (::unlink(l.target.c_str()) == 0 || errno == ENOENT) &&
                ::linkat(AT_FDCWD, self, AT_FDCWD, l.target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            } else {
                ok = failWrite("cannot give the file its name");
            }
        }
        // A close that reports an error takes the name away again.
        if (::close(fd) != 0 && ok) {
            ok = failWrite("close failed");
            ::unlink(l.target.c_str());
        }
        l.busy = false;
        return l.result;
    }
    if (::close(fd) != 0 && ok) ok = failWrite("close failed");
    if (ok) {
        // Replacing an existing file by renaming over it makes ext4 flush the new file's data at
        // once (its guard for replace-by-rename); removing the old file first avoids that flush.
        // In between the final name is missing, never half-written.
        if (::unlink(l.target.c_str()) != 0 && errno != ENOENT) {
            int err = errno;
            if (err != EISDIR && err != EPERM) ok = failWrite("cannot replace the old file");
        }
        if (ok && ::rename(l.temp.c_str(), l.target.c_str()) != 0) ok = failWrite("cannot move the file into place");
    }
    if (!ok) ::unlink(l.temp.c_str());
    l.busy = false;
    return l.result;
}

// Checks each central directory record, in archive order, against the file and against the
// records before it. A record that fails makes the archive stop there (see unzipFile).
class DirectoryCheck {
public:
    // `archiveName`: the archive's own file name, which an entry at the top of its folder must
    // not take (the extraction deletes that file at the end, and writes it under a temporary
    // name before).
    DirectoryCheck(uint64_t archiveBytes, std::string archiveName)
        : archiveBytes_(archiveBytes), archiveName_(std::move(archiveName)) {}

    // Failure::None when the entry may be extracted; otherwise the cause, with `what` set.
    Failure check(const unz_file_info64& info, const char* name, const char*& what) {
        const size_t length = info.size_filename;
        if (length > kMaxEntryName || !isSafeEntryName(name, length)) return stop(Failure::UnsafeName, "unsafe name", what);
        const std::string_view n(name, length);
        if (n == archiveName_ || n == archiveName_ + kPartSuffix)
            return stop(Failure::UnsafeName, "the name of a file the extraction uses itself", what);
        const bool folder = n.back() == '/';
        if (!folder) {
            if (info.compressed_size > archiveBytes_)
                return stop(Failure::ArchiveDamaged, "entry data larger than the archive", what);
            // The size the entry claims must be one its data can produce.
            const uint64_t header = (info.flag & 1u) ? zelto::crypto::ZipCrypto::kHeaderSize : 0;
            const uint64_t data = info.compressed_size - std::min<uint64_t>(header, info.compressed_size);
            if (info.compression_method == 0 && info.uncompressed_size != data)
                return stop(Failure::EntryDamaged, "declared size differs from the stored data", what);
            if (info.compression_method == Z_DEFLATED && info.uncompressed_size > (data + 1) * kMaxInflateRatio)
                return stop(Failure::EntryDamaged, "declared size beyond what its data can inflate to", what);
            if (!files_.emplace(n).second) return stop(Failure::ArchiveDamaged, "a file name that occurs twice", what);
            if (folders_.count(std::string(n))) return stop(Failure::ArchiveDamaged, "a file where another entry has a folder", what);
        }
        // Every folder on the way (and a folder entry itself) must not be a file of another
        // entry. A folder seen before had its own parents checked then.
        std::string_view rest = folder ? n.substr(0, n.size() - 1) : n;
        // (Names have no empty component, so no cut is at position 0.)
        for (size_t cut = folder ? rest.size() : rest.find_last_of('/'); cut != std::string_view::npos && cut > 0;
             cut = rest.find_last_of('/', cut - 1)) {
            std::string dir(rest.substr(0, cut));
            if (folders_.count(dir)) break;
            if (files_.count(dir)) return stop(Failure::ArchiveDamaged, "a folder where another entry has a file", what);
            folders_.insert(std::move(dir));
        }
        return Failure::None;
    }

private:
    static Failure stop(Failure cause, const char* why, const char*& what) {
        what = why;
        return cause;
    }

    uint64_t archiveBytes_;
    std::string archiveName_;
    std::unordered_set<std::string> files_, folders_;
};

// A worker's lanes.
struct Worker {
    std::vector<std::unique_ptr<Lane>> lanes;
    std::unordered_set<std::string> folders; // folders known to exist
};

// The archive as minizip reads it: through pread and a window of the bytes read last. minizip
// walks the central directory in small seeks and reads (a record at a time), which through stdio
// cost a system call or two each; here they are copies out of the window. The first absolute
// seek after `armed` is set is kept in `armedSeek` (see unzipFile).
struct WindowFile {
    int fd = -1;
    uint64_t size = 0, pos = 0;
    std::vector<uint8_t> window = std::vector<uint8_t>(kCopyBlock);
    uint64_t windowPos = 0;
    size_t windowLen = 0;
    bool error = false;
    bool armed = false;
    uint64_t armedSeek = 0;
};

struct WindowFiles {
    WindowFile* last = nullptr; // the one opened last
};

voidpf ZCALLBACK windowOpen(voidpf opaque, const void* name, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const int fd = ::open(static_cast<const char*>(name), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto* f = new WindowFile;
    f->fd = fd;
    f->size = static_cast<uint64_t>(st.st_size);
    static_cast<WindowFiles*>(opaque)->last = f;
    return f;
}

uLong ZCALLBACK windowRead(voidpf, voidpf stream, void* buf, uLong n) {
    auto* f = static_cast<WindowFile*>(stream);
    auto* out = static_cast<uint8_t*>(buf);
    uLong done = 0;
    while (done < n) {
        if (f->pos >= f->windowPos && f->pos < f->windowPos + f->windowLen) {
            const size_t at = static_cast<size_t>(f->pos - f->windowPos);
            const size_t k = static_cast<size_t>(std::min<uint64_t>(n - done, f->windowLen - at));
            std::memcpy(out + done, f->window.data() + at, k);
            done += k;
            f->pos += k;
            continue;
        }
        const bool direct = n - done >= f->window.size(); // a large read goes straight to its buffer
        const long r = direct ? readAt(f->fd, f->pos, out + done, n - done)
                              : readAt(f->fd, f->pos, f->window.data(), f->window.size());
        if (r < 0) f->error = true;
        if (r <= 0) break;
        if (direct) {
            done += static_cast<uLong>(r);
            f->pos += static_cast<uint64_t>(r);
        } else {
            f->windowPos = f->pos;
            f->windowLen = static_cast<size_t>(r);
        }
    }
    return done;
}

uLong ZCALLBACK windowWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK windowTell(voidpf, voidpf stream) { return static_cast<WindowFile*>(stream)->pos; }

long ZCALLBACK windowSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<WindowFile*>(stream);
    uint64_t to = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: to = offset; break;
    case ZLIB_FILEFUNC_SEEK_CUR: to = f->pos + offset; break;
    case ZLIB_FILEFUNC_SEEK_END: to = f->size + offset; break;
    default: return -1;
    }
    if (to > f->size) return -1;
    if (origin == ZLIB_FILEFUNC_SEEK_SET && f->armed) {
        f->armed = false;
        f->armedSeek = to;
    }
    f->pos = to;
    return 0;
}

int ZCALLBACK windowClose(voidpf, voidpf stream) {
    auto* f = static_cast<WindowFile*>(stream);
    ::close(f->fd);
    delete f;
    return 0;
}

int ZCALLBACK windowError(voidpf, voidpf stream) { return static_cast<WindowFile*>(stream)->error ? 1 : 0; }

unzFile openWindowed(const std::string& path, WindowFiles& files) {
    zlib_filefunc64_def def{};
    def.zopen64_file = windowOpen;
    def.zread_file = windowRead;
    def.zwrite_file = windowWrite;
    def.ztell64_file = windowTell;
    def.zseek64_file = windowSeek;
    def.zclose_file = windowClose;
    def.zerror_file = windowError;
    def.opaque = &files;
    return unzOpen2_64(path.c_str(), &def);
}

// Reads `n` bytes at `pos` through the window; false when the file ends before.
bool windowReadAt(WindowFile& f, uint64_t pos, uint8_t* p, size_t n) {
    if (pos > f.size) return false;
    f.pos = pos;
    return windowRead(nullptr, &f, p, static_cast<uLong>(n)) == n;
}

// Where entry's local header starts: from its central directory record at `record` (the
// 32-bit field, or the ZIP64 extra field's when that is full). False when the record is not
// where minizip says it is, or the offset is missing.
bool localHeaderOffset(WindowFile& f, uint64_t record, const unz_file_info64& info, uint64_t& offset) {
    uint8_t r[46];
    if (!windowReadAt(f, record, r, sizeof r) || le32(r) != 0x02014b50u || le16(r + 28) != info.size_filename ||
        le16(r + 30) != info.size_file_extra)
        return false;
    offset = le32(r + 42);
    if (offset != 0xFFFFFFFFu) return true;
    std::vector<uint8_t> extra(info.size_file_extra);
    if (!windowReadAt(f, record + sizeof r + info.size_filename, extra.data(), extra.size())) return false;
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t id = le16(&extra[at]), len = le16(&extra[at + 2]);
        if (at + 4 + len > extra.size()) return false;
        if (id == 0x0001) {
            // The ZIP64 fields that are present, in this order: sizes (each when full), offset.
            size_t field = at + 4 + (le32(r + 24) == 0xFFFFFFFFu ? 8 : 0) + (le32(r + 20) == 0xFFFFFFFFu ? 8 : 0);
            if (field + 8 > at + 4 + len) return false;
            offset = le64(&extra[field]);
            return true;
        }
        at += 4 + len;
    }
    return false;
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

void noteFailure(Failure cause) {
    ZeltoRes::unzFailure = static_cast<int>(cause);
    ZeltoRes::unzFailed = true;
}

bool fail(Failure cause, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool fail(Failure cause, const char* fmt, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    eng::log("ZeltoRes: extraction failed (%s): %s", ZeltoRes::unzFailureName(cause), line);
    noteFailure(cause);
    return false;
}

// Writes the (empty) completion marker; false, with the failure noted, when it cannot.
bool writeMarker(const std::string& marker) {
    FILE* m = std::fopen(marker.c_str(), "wb");
    int err = m ? 0 : errno;
    if (m && std::fclose(m) != 0) err = errno;
    if (!m || err != 0) return fail(writeFailure(err), "cannot write %s: %s", marker.c_str(), std::strerror(err));
    return true;
}

// Fills `p` with up to n bytes of the stream; fewer only at its end. -1 on a read error.
int64_t readUpTo(eng::AssetStream& in, uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        int64_t r = in.read(p + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got);
}

// Reads a whole packaged file (a plain file or a package entry); false on any error, also one
// part-way through (never a shorter content).
bool readWhole(eng::AssetStream& in, std::string& out) {
    out.clear();
    char block[4096];
    for (;;) {
        int64_t n = in.read(block, sizeof block);
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(block, static_cast<size_t>(n));
    }
}

// Copies the packaged archive to `dest` without the 6 marker bytes.
bool restoreArchive(const std::string& dest) {
    const std::string marker = zelto::settings::archiveMarker();
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // A plain file or an entry of the installed package, through the engine's file utilities.
    std::unique_ptr<eng::AssetStream> in = files->openFile(kArchiveAsset);
    if (!in) return fail(Failure::ArchiveMissing, "resource archive not found (%s)", kArchiveAsset);
    // Only the head is needed to find the marker; the rest is streamed, so memory stays small
    // whatever the archive's size.
    std::vector<uint8_t> head(kMarkerSearchEnd + marker.size() - 1);
    int64_t headRead = readUpTo(*in, head.data(), head.size());
    if (headRead < 0) return fail(Failure::ArchiveDamaged, "read error in the packaged archive");
    size_t headLen = static_cast<size_t>(headRead);
    head.resize(headLen);
    if (headLen < marker.size()) return fail(Failure::ArchiveDamaged, "packaged archive too short (%zu bytes)", headLen);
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
        int err = errno;
        return fail(writeFailure(err), "cannot create %s: %s", temp.c_str(), std::strerror(err));
    }
    bool wrote = std::fwrite(head.data(), 1, pos, out) == pos;
    size_t rest = headLen - pos - marker.size();
    wrote = wrote && std::fwrite(head.data() + pos + marker.size(), 1, rest, out) == rest;
    bool readOk = true;
    std::vector<uint8_t> block(1 << 20);
    while (wrote) {
        int64_t got = in->read(block.data(), block.size());
        if (got <= 0) {
            readOk = got == 0;
            break;
        }
        size_t n = static_cast<size_t>(got);
        wrote = std::fwrite(block.data(), 1, n, out) == n;
    }
    int err = wrote ? 0 : errno;
    in.reset();
    if (std::fclose(out) != 0 && wrote) {
        wrote = false;
        err = errno;
    }
    if (wrote && readOk) {
        std::error_code ec;
        fs::rename(temp, dest, ec);
        if (ec) {
            wrote = false;
            err = ec.value();
        }
    }
    if (wrote && readOk) return true;
    removeQuietly(temp);
    if (!readOk) return fail(Failure::ArchiveDamaged, "read error in the packaged archive");
    return fail(writeFailure(err), "cannot write %s: %s", dest.c_str(), std::strerror(err));
}

// Raises a counter that only ever grows (several workers report into it).
void raise(std::atomic<int>& counter, int value) {
    int cur = counter.load();
    while (cur < value && !counter.compare_exchange_weak(cur, value)) {
    }
}

// The shared state of one extraction's workers. Entries are handed out in archive order; each
// worker decodes its entry completely on its own. What the others see stays as in an extraction
// one entry after the other: the progress counter names the first entry not yet finished, and a
// failure at entry j leaves entries 1..j-1 extracted and nothing after j (entries after j that
// another worker finished meanwhile are removed again).
struct Pool {
    const std::string& archivePath;
    const std::string& folder;
    const std::string& password;
    const std::vector<Job>& jobs;
    int total = 0;
    std::atomic<size_t> next{0};
    std::atomic<int> frontier{0}; // entries 0..frontier-1 (0-based) are finished
    std::unique_ptr<std::atomic<bool>[]> finished;
    std::atomic<size_t> failedAt{SIZE_MAX};
    std::vector<EntryResult> results; // one per job, written by the worker that ran it
    uint64_t archiveBytes = 0;
    // Outputs are unnamed files until complete (cleared when the file system has none, or
    // they cannot be named: see unnamedFilesWork).
    std::atomic<bool> unnamed{false};

    Pool(const std::string& a, const std::string& f, const std::string& p, const std::vector<Job>& j, int t,
         uint64_t bytes)
        : archivePath(a), folder(f), password(p), jobs(j), total(t), finished(new std::atomic<bool>[j.size()]),
          results(j.size()), archiveBytes(bytes), unnamed(!ZeltoRes::unzTempNames && unnamedFilesWork(f)) {
        for (size_t i = 0; i < j.size(); ++i) finished[i] = false;
    }

    void markFinished(size_t i) {
        finished[i] = true;
        int f = frontier.load();
        while (f < static_cast<int>(jobs.size()) && finished[static_cast<size_t>(f)].load()) {
            if (frontier.compare_exchange_weak(f, f + 1)) ++f;
        }
        raise(ZeltoRes::unzProcessed, std::min(frontier.load() + 1, total));
    }

    void markFailed(size_t i) {
        size_t cur = failedAt.load();
        while (i < cur && !failedAt.compare_exchange_weak(cur, i)) {
        }
    }

    void record(size_t i, const EntryResult& r) {
        results[i] = r;
        if (r.cause != Failure::None) markFailed(i);
        else markFinished(i);
    }

    // Starts entry i on the lane. False when the entry is done with already (a folder, or a
    // failure before its data), its result recorded.
    bool start(Lane& l, size_t i) {
        const Job& job = jobs[i];
        const std::string target = folder + job.name;
        int err = 0;
        Failure f = ensureDirectory(ZeltoRes::basename(target), err, *l.folders);
        if (target.back() == '/' || f != Failure::None) {
            record(i, {f, err, "cannot create the folder"});
            return false;
        }
        if (!beginEntry(l, job, static_cast<int>(i) + 1, password, target, archiveBytes, unnamed)) {
            record(i, l.result);
            return false;
        }
        l.index = i;
        l.busy = true;
        return true;
    }

    void end(Lane& l, bool ok) { record(l.index, finishEntry(l, ok)); }

    // Brings the lane to a block of data waiting for decryption, taking new entries as earlier
    // ones end. False when the lane has nothing left to decrypt (no more entries for it).
    bool refill(Lane& l, bool& drained) {
        for (;;) {
            if (!l.busy) {
                if (drained) return false;
                size_t i = next.fetch_add(1);
                if (i >= jobs.size() || i > failedAt.load()) {
                    drained = true;
                    return false;
                }
                start(l, i);
                continue;
            }
            if (l.decrypted < l.got) {
                if (l.crypt && !(l.deflated && l.ended)) return true;
                // Nothing to decrypt: plain data, or bytes after the end of the stream.
                uint8_t* p = l.in.data() + l.head + l.decrypted;
                const size_t n = l.got - l.decrypted;
                l.got = l.decrypted = 0;
                if (!consume(l, p, n)) end(l, false);
                continue;
            }
            long got = readData(l, l.in.data(), l.in.size());
            if (got < 0) {
                l.result = damagedEntry("read error in the archive");
                end(l, false);
                continue;
            }
            if (got == 0) {
                end(l, true);
                continue;
            }
            l.head = 0;
            l.got = static_cast<size_t>(got);
            l.decrypted = 0;
        }
    }

    // Decodes entries on the worker's lanes until none is left for it. Each round decrypts the
    // same number of bytes on every lane with data waiting, in one interleaved loop; a lane whose
    // block is fully decrypted passes it on to the inflater and reads the next one.
    void work(Worker& w) {
        bool drained = false;
        Lane* active[zelto::crypto::ZipCrypto::kMaxLanes * 4];
        zelto::crypto::ZipCrypto* ciphers[std::size(active)];
        uint8_t* data[std::size(active)];
        for (;;) {
            size_t n = 0;
            for (auto& lane : w.lanes)
                if (n < std::size(active) && refill(*lane, drained)) active[n++] = lane.get();
            if (n == 0) return;
            size_t m = SIZE_MAX;
            for (size_t j = 0; j < n; ++j) {
                Lane& l = *active[j];
                m = std::min(m, l.got - l.decrypted);
                ciphers[j] = &*l.crypt;
                data[j] = l.in.data() + l.head + l.decrypted;
            }
            zelto::crypto::ZipCrypto::decryptLanes(ciphers, data, m, n);
            for (size_t j = 0; j < n; ++j) {
                Lane& l = *active[j];
                l.decrypted += m;
                if (l.decrypted < l.got) continue;
                const size_t got = l.got;
                l.got = l.decrypted = 0;
                if (!consume(l, l.in.data() + l.head, got)) end(l, false);
            }
        }
    }
};

// Where reading the central directory stopped short of its end: the cause, what was wrong and
// the entry's name (cause None when every record was read).
struct DirectoryStop {
    Failure cause = Failure::None;
    const char* what = "";
    std::string name;
};

// Reads the central directory in order into `jobs`, up to the first entry that cannot be
// extracted by its record alone (DirectoryCheck); that entry fails the extraction once all
// before it are out.
DirectoryStop readDirectory(unzFile zip, WindowFile& scan, int total, uint64_t archiveBytes,
                            const std::string& archiveName, std::vector<Job>& jobs) {
    DirectoryStop stop;
    DirectoryCheck check(archiveBytes, archiveName);
    char name[kMaxEntryName + 1];
    // The first record is read where the directory really is, which is further on than its
    // stated offset when the archive has bytes in front of it; every position it states moves
    // by the same amount.
    scan.armed = true;
    int rc = unzGoToFirstFile(zip);
    uint64_t shift = 0;
    for (int j = 1; j <= total; ++j) {
        Job job;
        unz64_file_pos pos{};
        std::memset(name, 0, sizeof name);
        if (rc != UNZ_OK || unzGetCurrentFileInfo64(zip, &job.info, name, kMaxEntryName, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(zip, &pos) != UNZ_OK) {
            stop.cause = Failure::ArchiveDamaged;
            stop.what = "central directory entry unreadable";
            break;
        }
        if (j == 1) shift = scan.armedSeek - pos.pos_in_zip_directory;
        uint64_t local = 0;
        if (!localHeaderOffset(scan, pos.pos_in_zip_directory + shift, job.info, local) ||
            local > archiveBytes - shift) {
            stop.cause = Failure::ArchiveDamaged;
            stop.what = "central directory record unreadable";
            break;
        }
        job.localHeader = local + shift;
        stop.cause = check.check(job.info, name, stop.what);
        if (stop.cause != Failure::None) {
            stop.name.assign(name, strnlen(name, kMaxEntryName));
            break;
        }
        job.name = name;
        jobs.push_back(std::move(job));
        if (j < total) rc = unzGoToNextFile(zip);
    }
    return stop;
}

// The extraction is complete: the marker (written anew) says so, and the archive goes when
// asked to.
bool finishExtraction(const std::string& marker, const std::string& archivePath, bool deleteAfter) {
    removeQuietly(marker);
    if (!writeMarker(marker)) return false;
    if (deleteAfter) removeQuietly(archivePath);
    ZeltoRes::unzDone = true;
    return true;
}

// Runs the pool's entries on the workers, each decoding a few entries at once; all of them
// pread from one descriptor of the archive. False when the archive cannot be opened again.
bool runWorkers(Pool& pool, const std::string& archivePath, size_t jobCount) {
    const int workers = std::max(1, std::min<int>(ZeltoRes::unzWorkerCount(), static_cast<int>(jobCount)));
    // Each worker decodes up to kMaxLanes entries at once (fewer when the archive is small).
    const size_t lanes = std::clamp<size_t>((jobCount + static_cast<size_t>(workers) - 1) / static_cast<size_t>(workers),
                                            1, zelto::crypto::ZipCrypto::kMaxLanes);
    // One descriptor serves every lane: they only pread.
    struct Fd {
        int fd;
        ~Fd() {
            if (fd >= 0) ::close(fd);
        }
    } archiveFd{::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (archiveFd.fd < 0) return fail(Failure::ArchiveDamaged, "%s cannot be reopened", archivePath.c_str());
    std::vector<std::unique_ptr<Worker>> states;
    for (int i = 0; i < workers; ++i) {
        auto state = std::make_unique<Worker>();
        for (size_t j = 0; j < lanes; ++j) {
            auto lane = std::make_unique<Lane>();
            lane->archiveFd = archiveFd.fd;
            lane->folders = &state->folders;
            state->lanes.push_back(std::move(lane));
        }
        states.push_back(std::move(state));
    }
    {
        std::vector<std::thread> threads;
        for (size_t i = 1; i < states.size(); ++i) threads.emplace_back([&pool, &states, i] { pool.work(*states[i]); });
        pool.work(*states[0]);
        for (auto& t : threads) t.join();
    }
    return true;
}

} // namespace

std::atomic<int> ZeltoRes::unzFailure{0};
int ZeltoRes::unzWorkers = 0;
bool ZeltoRes::unzTempNames = false;

ZeltoRes::UnzFailure ZeltoRes::getUnzFailure() { return static_cast<UnzFailure>(unzFailure.load()); }

const char* ZeltoRes::unzFailureName(UnzFailure cause) {
    switch (cause) {
    case UnzFailure::None: return "none";
    case UnzFailure::ArchiveMissing: return "missing archive";
    case UnzFailure::ArchiveDamaged: return "damaged archive";
    case UnzFailure::WrongPassword: return "wrong password";
    case UnzFailure::EntryDamaged: return "damaged entry";
    case UnzFailure::WriteFailed: return "write failure";
    case UnzFailure::UnsafeName: return "unsafe name";
    case UnzFailure::NotWritable: return "data folder not writable";
    }
    return "unknown";
}

int ZeltoRes::unzWorkerCount() {
    if (unzWorkers > 0) return unzWorkers;
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

bool ZeltoRes::isExtractionComplete() {
    const std::string writable = eng::FileUtils::getInstance()->getWritablePath();
    std::error_code ec;
    return fs::is_regular_file(writable + kExtractedMarker, ec);
}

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
    unzFailure = 0;

    // The password part is read through the file utilities (a plain file or a package entry): a
    // read error must not pass for a shorter part.
    std::string part;
    std::unique_ptr<eng::AssetStream> partFile = files->openFile(kPasswordAsset);
    if (!partFile) {
        fail(Failure::ArchiveMissing, "password part %s not found", kPasswordAsset);
        return;
    }
    if (!readWhole(*partFile, part)) {
        fail(Failure::ArchiveDamaged, "password part %s unreadable", kPasswordAsset);
        return;
    }
    const std::string archive = writable + kRestoredName;
    if (!restoreArchive(archive)) return;
    std::string password = zelto::settings::passwordPrefix() + part;
    std::thread([archive, password]() { ZeltoRes::unzipFile(archive, true, password); }).detach();
}

bool ZeltoRes::unzipFile(const std::string& archivePath, bool deleteAfter, const std::string& password) {
    unzDone = false;
    unzFailed = false;
    unzFailure = 0;
    unzTotal = 0;
    unzProcessed = 0;

    size_t sep = archivePath.find_last_of("/\\");
    if (sep == std::string::npos) return fail(Failure::ArchiveMissing, "archive path without a folder");
    const std::string folder = archivePath.substr(0, sep + 1);
    const std::string marker = folder + kExtractedMarker;
    // An archive with no entries extracts to nothing: the folder is complete at once.
    auto finishEmpty = [&](unzFile zip) {
        if (zip) unzClose(zip);
        return finishExtraction(marker, archivePath, deleteAfter);
    };

    WindowFiles opened;
    unzFile zip = openWindowed(archivePath, opened);
    WindowFile* scan = opened.last;
    if (!zip && isEmptyZip(archivePath)) return finishEmpty(nullptr);
    if (!zip) {
        std::error_code ec;
        if (!fs::exists(archivePath, ec)) return fail(Failure::ArchiveMissing, "%s not found", archivePath.c_str());
        return fail(Failure::ArchiveDamaged, "%s is not a readable ZIP archive", archivePath.c_str());
    }
    struct Closer {
        unzFile& z;
        ~Closer() {
            if (z) unzClose(z);
        }
    } closeZip{zip};
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return fail(Failure::ArchiveDamaged, "no central directory");
    std::error_code sizeEc;
    const uint64_t archiveBytes = fs::file_size(archivePath, sizeEc);
    if (sizeEc) return fail(Failure::ArchiveDamaged, "%s has no size: %s", archivePath.c_str(), sizeEc.message().c_str());
    // Every entry takes a central directory record of at least 46 bytes inside the file.
    const uint64_t room = archiveBytes / kMinDirectoryRecord;
    if (global.number_entry > room || global.number_entry > static_cast<ZPOS64_T>(INT32_MAX))
        return fail(Failure::ArchiveDamaged, "the archive claims %llu entries; its %llu bytes hold at most %llu",
                    static_cast<unsigned long long>(global.number_entry), static_cast<unsigned long long>(archiveBytes),
                    static_cast<unsigned long long>(room));
    const int total = static_cast<int>(global.number_entry);
    unzTotal = total;
    if (total == 0) {
        unzFile z = zip;
        zip = nullptr;
        return finishEmpty(z);
    }

    // The folder stops counting as complete before anything in it changes.
    std::error_code ec;
    fs::remove(marker, ec);
    if (ec && fs::exists(marker))
        return fail(writeFailure(ec.value()), "cannot remove %s: %s", marker.c_str(), ec.message().c_str());

    // The central directory is read up front; the workers then extract what it names.
    unzProcessed = 1;
    std::vector<Job> jobs;
    jobs.reserve(static_cast<size_t>(total));
    const DirectoryStop stop = readDirectory(zip, *scan, total, archiveBytes, archivePath.substr(sep + 1), jobs);
    const Failure stopCause = stop.cause;

    unzClose(zip);
    zip = nullptr;
    Pool pool(archivePath, folder, password, jobs, total, archiveBytes);
    if (!runWorkers(pool, archivePath, jobs.size())) return false;

    const size_t failedAt = pool.failedAt.load();
    if (failedAt != SIZE_MAX) {
        // Entries after the failed one may have been finished by other workers meanwhile.
        for (size_t i = failedAt + 1; i < jobs.size(); ++i)
            if (pool.finished[i].load() && jobs[i].name.back() != '/') removeQuietly(folder + jobs[i].name);
        const EntryResult& r = pool.results[failedAt];
        if (r.err != 0)
            return fail(r.cause, "archive entry %zu (%s): %s: %s", failedAt + 1, jobs[failedAt].name.c_str(), r.what,
                        std::strerror(r.err));
        return fail(r.cause, "archive entry %zu (%s): %s", failedAt + 1, jobs[failedAt].name.c_str(), r.what);
    }
    if (stopCause != Failure::None)
        return fail(stopCause, "archive entry %zu (%s): %s", jobs.size() + 1, stop.name.c_str(), stop.what);

    unzProcessed = total;
    return finishExtraction(marker, archivePath, deleteAfter);
}

std::string ZeltoRes::getUnzipProgress() {
    int total = unzTotal.load();
    int processed = unzProcessed.load();
    if (total > 0 && processed == total) return "(done)";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a literal + temporary.
    std::string text = "(";
    text.append(std::to_string(processed)).append("/").append(std::to_string(total)).append(")");
    return text;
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
