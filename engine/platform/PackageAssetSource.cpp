// Offsets and sizes are 64-bit whatever the platform's long (32-bit ARM included).
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include "engine/platform/PackageAssetSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

// readAt passes its offsets to pread as off_t. The macro above widens that type only when it is
// set before the first system header, so this check stops the build where it had no effect.
static_assert(sizeof(off_t) == 8, "package offsets need a 64-bit off_t");

namespace eng {

namespace {

// Little-endian fields assembled byte by byte: no alignment or byte order is assumed.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes 50 4B 05 06 come out as 0x06054b50. Each byte is widened before its shift, because a
// top byte of 0x80 or more shifted by 24 would not fit in an int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Signatures are written as le32 returns them, so they can be compared directly. The sizes below
// cover the fixed part of each record; names, extra fields and comments follow it, with 16-bit
// lengths.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxComment = 0xFFFF;
constexpr size_t kBlock = 64 * 1024;
constexpr uint64_t kMaxInflateRatio = 1032;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kFlagEncrypted = 0x0001;

// crc32 takes its length as uInt: large blocks go in pieces.
uint32_t crcOf(uint32_t crc, const uint8_t* p, size_t n) {
    // crc is the running value, starting at 0, so the result does not depend on how the data is
    // split. A length of 2^31 + 5 goes in as two pieces of 2^30 and one of 5.
    while (n > 0) {
        uInt step = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, p, step));
        p += step;
        n -= step;
    }
    return crc;
}

// One trailing "/" is dropped first because it marks a folder entry. The rest must already be in
// normal form: lookups use normalized names, so an entry spelled another way could not be found.
bool safeEntryName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::string_view n = name;
    if (n.back() == '/') n.remove_suffix(1);
    auto normal = AssetSource::normalizeName(n);
    return normal && *normal == n; // no "..", ".", empty component or leading "/"
}

} // namespace

// The values come from the central directory, except dataOffset, which checkEntry works out from
// the local header. Sizes are held in 64 bits so that sums and products with them do not wrap.
struct ZipEntry {
    uint64_t dataOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
};

// One opened package: its file and the index of its central directory.
class ZipPackage : public std::enable_shared_from_this<ZipPackage> {
public:
    // Also runs when load fails halfway, so load can return without closing the file. It takes no
    // registry lock, which lets open drop a last reference while holding that lock.
    ~ZipPackage() {
        if (fd_ >= 0) ::close(fd_);
    }

    static std::shared_ptr<const ZipPackage> open(const std::string& path, std::string& error);
    static std::shared_ptr<const ZipPackage> living(const std::string& path);
    static std::string canonical(const std::string& path);

    const std::string& path() const { return path_; }
    // The pointer stays valid as long as the package lives: files_ is filled only in load, and map
    // nodes do not move.
    const ZipEntry* find(const std::string& name) const {
        auto it = files_.find(name);
        return it == files_.end() ? nullptr : &it->second;
    }
    // A folder exists when an entry lies in it or the package names it.
    bool hasFolder(const std::string& name) const {
        if (name.empty()) return true;
        // The added "/" keeps "assets/gfx2/a" from counting as content of "assets/gfx". In sorted
        // order, lower_bound lands on the first name with the prefix if there is one, so testing
        // that single element is enough.
        std::string prefix = name + "/";
        if (folders_.count(prefix)) return true;
        auto it = files_.lower_bound(prefix);
        if (it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0) return true;
        auto ft = folders_.lower_bound(prefix);
        return ft != folders_.end() && ft->compare(0, prefix.size(), prefix) == 0;
    }
    std::vector<std::string> list(const std::string& prefix) const;
    bool read(const std::string& name, const ZipEntry& e, Data& out, std::string& error) const;
    std::unique_ptr<AssetStream> stream(const std::string& name, const ZipEntry& e, std::string& error) const;
    // Reads exactly n bytes at `offset`.
    bool readAt(uint64_t offset, void* p, size_t n) const;

private:
    // Private, so a package is made only in open, which hands it out after load has succeeded.
    // From then on it is const and can be read from several threads without a lock.
    ZipPackage() = default;
    bool load(std::string& error);
    bool checkEntry(const std::string& name, uint64_t headerOffset, uint64_t centralStart, ZipEntry& e, std::string& error) const;

    std::string path_;
    int fd_ = -1;
    // Size as found when the file was opened; readAt takes it as the limit for every read.
    uint64_t fileSize_ = 0;
    // Together with the size and the modification time, this identifies the file that was indexed.
    // open compares them with a new stat to decide whether the index still holds.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int64_t mtimeNs_ = 0;
    // Sorted order matters here: hasFolder and list find everything under a prefix as one
    // continuous range.
    std::map<std::string, ZipEntry, std::less<>> files_;
    std::set<std::string, std::less<>> folders_; // folder entries, with their trailing "/"

};

namespace {

// The packages open now, by absolute path; a package lives while any source holds it.
struct RegistryState {
    // Guards the map below. The weak pointers let a package close with its last source, so an
    // entry may be expired and must be locked before use.
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const ZipPackage>> open;
};
RegistryState& registry() {
    static RegistryState r;
    return r;
}

// The cast comes before the multiplication, so seconds are scaled in 64 bits even where time_t is
// narrower. 2 s and 5 ns give 2000000005.
int64_t mtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

// Gives the registry its key. The path is normalized as text only and links are not resolved, so
// two links to one file count as two packages. If no absolute path can be formed, the path is used
// as given.
std::string ZipPackage::canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

// Looks the path up exactly as given, so it must already be in the form canonical returns. It
// neither opens a file nor checks whether the file on disk has changed.
std::shared_ptr<const ZipPackage> ZipPackage::living(const std::string& path) {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.open.find(path);
    return it == r.open.end() ? nullptr : it->second.lock();
}

std::shared_ptr<const ZipPackage> ZipPackage::open(const std::string& path, std::string& error) {
    std::string abs = canonical(path);
    auto& r = registry();
    // Held through load as well, so two threads opening the same path do not index it twice. Other
    // calls to open and living wait meanwhile.
    std::lock_guard<std::mutex> lock(r.mutex);
    struct stat st {};
    if (::stat(abs.c_str(), &st) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    auto it = r.open.find(abs);
    if (it != r.open.end()) {
        // The same file, unchanged since it was indexed, is shared; a replaced one is read anew.
        if (auto p = it->second.lock())
            if (p->device_ == st.st_dev && p->inode_ == st.st_ino && p->fileSize_ == static_cast<uint64_t>(st.st_size) &&
                p->mtimeNs_ == mtimeNs(st))
                return p;
    }
    std::shared_ptr<ZipPackage> p(new ZipPackage());
    p->path_ = abs;
    if (!p->load(error)) return nullptr;
    // Replaces the entry of a changed file. Sources that hold the older package keep it, with its
    // own descriptor and index. The sweep below removes expired entries, so the map does not grow
    // with packages no longer in use.
    r.open[abs] = p;
    for (auto i = r.open.begin(); i != r.open.end();) i = i->second.expired() ? r.open.erase(i) : std::next(i);
    return p;
}

bool ZipPackage::readAt(uint64_t offset, void* p, size_t n) const {
    auto* out = static_cast<uint8_t*>(p);
    // Written as a subtraction so that a huge offset plus n cannot wrap around and pass. The first
    // test makes sure the subtraction itself does not go below zero.
    if (offset > fileSize_ || n > fileSize_ - offset) return false;
    while (n > 0) {
        // pread leaves the descriptor's file position alone, which is what allows parallel reads.
        // It may return fewer bytes than asked, hence the loop; 0 means the file has become
        // shorter since it was indexed and counts as a failure.
        ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool ZipPackage::load(std::string& error) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The descriptor is examined, not the path, so the recorded identity belongs to the file that
    // is actually read, even if the path is replaced in the meantime.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    mtimeNs_ = mtimeNs(st);

    // The end record is the last thing in the file: its comment runs exactly to the end.
    if (fileSize_ < kEndSize) {
        error = "too short for a ZIP archive (cut short?)";
        return false;
    }
    // The record is 22 bytes and its comment at most 65535, so the last 65557 bytes are enough to
    // find it.
    size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize_, kEndSize + kMaxComment));
    std::vector<uint8_t> buf(tail);
    uint64_t tailStart = fileSize_ - tail;
    if (!readAt(tailStart, buf.data(), tail)) {
        error = "read error";
        return false;
    }
    std::optional<size_t> endAt;
    // Searches backwards from the last place a record fits. In a 1000-byte file without a comment
    // that is 978, where the comment length must be 1000 - 978 - 22 = 0. Signature bytes inside a
    // comment are passed over unless the length after them fits too.
    for (size_t i = tail - kEndSize + 1; i-- > 0;) {
        if (le32(&buf[i]) == kEndSignature && le16(&buf[i + 20]) == tail - i - kEndSize) {
            endAt = i;
            break;
        }
    }
    if (!endAt) {
        error = "no end of central directory record (not a ZIP archive, or cut short)";
        return false;
    }
    const uint8_t* end = &buf[*endAt];
    uint64_t endOffset = tailStart + *endAt;
    uint16_t disk = le16(end + 4), cdDisk = le16(end + 6);
    uint16_t countHere = le16(end + 8), count = le16(end + 10);
    uint32_t cdSize = le32(end + 12), cdOffset = le32(end + 16);
    // Fields filled with ones say that the real value is in a ZIP64 record. The ZIP64 locator is
    // 20 bytes long and sits right before the end record; the test on endAt keeps that look back
    // inside buf.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu ||
        (*endAt >= 20 && le32(end - 20) == kZip64LocatorSignature)) {
        error = "ZIP64 archives are not supported";
        return false;
    }
    if (disk != 0 || cdDisk != 0 || countHere != count) {
        error = "multi-part archives are not supported";
        return false;
    }
    // Added in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass. The check also
    // keeps cdSize below the file size before a buffer of that size is allocated.
    if (static_cast<uint64_t>(cdOffset) + cdSize > endOffset) {
        error = "central directory lies past the end record";
        return false;
    }
    std::vector<uint8_t> cd(cdSize);
    if (cdSize > 0 && !readAt(cdOffset, cd.data(), cd.size())) {
        error = "read error in the central directory";
        return false;
    }
    size_t pos = 0;
    for (unsigned i = 0; i < count; ++i) {
        // pos never exceeds cd.size(), since each step is checked before it is taken, so this
        // subtraction cannot go below zero.
        if (cd.size() - pos < kCentralSize || le32(&cd[pos]) != kCentralSignature) {
            error = "central directory holds fewer entries than its end record says";
            return false;
        }
        const uint8_t* h = &cd[pos];
        size_t nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
        if (cd.size() - pos - kCentralSize < nameLen + extraLen + commentLen) {
            error = "central directory entry runs past its end";
            return false;
        }
        std::string name(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
        ZipEntry e;
        e.flags = le16(h + 8);
        e.method = le16(h + 10);
        e.crc = le32(h + 16);
        e.compressedSize = le32(h + 20);
        e.size = le32(h + 24);
        uint32_t headerOffset = le32(h + 42);
        if (e.compressedSize == 0xFFFFFFFFu || e.size == 0xFFFFFFFFu || headerOffset == 0xFFFFFFFFu) {
            error = "ZIP64 entries are not supported";
            return false;
        }
        // Comes before the name is used further: an empty name is refused here, which the call to
        // name.back() below relies on.
        if (!safeEntryName(name)) {
            error = "entry with an unsafe name";
            return false;
        }
        if (files_.count(name) || folders_.count(name)) {
            error = "entry " + name + " appears twice";
            return false;
        }
        // Passes cdOffset as the limit, so headers and data must lie wholly before the central
        // directory. One bad entry refuses the whole package.
        if (!checkEntry(name, headerOffset, cdOffset, e, error)) return false;
        if (name.back() == '/') folders_.insert(name);
        else files_.emplace(std::move(name), e);
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
    // The count and the byte size in the end record must agree: after the last counted entry
    // nothing may be left over.
    if (pos != cd.size()) {
        error = "central directory holds more than its end record says";
        return false;
    }
    return true;
}

// Checks an entry's local header against the central directory and finds its data.
bool ZipPackage::checkEntry(const std::string& name, uint64_t headerOffset, uint64_t centralStart, ZipEntry& e,
                            std::string& error) const {
    // Sized for the header and the name together, so one read fetches both for comparison.
    std::vector<uint8_t> h(kLocalSize + name.size());
    if (headerOffset > centralStart || centralStart - headerOffset < h.size() || !readAt(headerOffset, h.data(), h.size()) ||
        le32(h.data()) != kLocalSignature) {
        error = "entry " + name + ": no local header where the central directory says";
        return false;
    }
    if (le16(&h[26]) != name.size() || std::memcmp(&h[kLocalSize], name.data(), name.size()) != 0 ||
        le16(&h[8]) != e.method) {
        error = "entry " + name + ": local header does not match the central directory";
        return false;
    }
    // The extra field's length is taken from the local header because it may differ from the
    // central one, for instance through alignment padding. A header at 0, a 5-byte name and 3
    // extra bytes put the data at 0 + 30 + 5 + 3 = 38.
    e.dataOffset = headerOffset + kLocalSize + name.size() + le16(&h[28]);
    if (e.dataOffset > centralStart || centralStart - e.dataOffset < e.compressedSize) {
        error = "entry " + name + ": data runs into the central directory";
        return false;
    }
    if (e.method == kStored && e.compressedSize != e.size) {
        error = "entry " + name + ": stored with two different sizes";
        return false;
    }
    // Deflate gives at most 1032 bytes per compressed byte: a larger size is a lie (and would
    // have a reader reserve memory for it).
    if (e.method == kDeflated && e.size > e.compressedSize * kMaxInflateRatio + kBlock) {
        error = "entry " + name + ": larger than its compressed data can hold";
        return false;
    }
    return true;
}

std::vector<std::string> ZipPackage::list(const std::string& prefix) const {
    std::vector<std::string> names;
    // Cuts a full name down to its first component below the prefix, keeping the "/" of a folder.
    // With prefix "assets/", "assets/gfx/a.png" gives "gfx/" and "assets/b.txt" gives "b.txt". The
    // folder's own entry leaves nothing and is skipped.
    auto add = [&](const std::string& full) {
        std::string rest = full.substr(prefix.size());
        if (rest.empty()) return;
        size_t slash = rest.find('/');
        names.push_back(slash == std::string::npos ? rest : rest.substr(0, slash + 1));
    };
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        add(it->first);
    for (auto it = folders_.lower_bound(prefix); it != folders_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
        add(*it);
    // A folder comes up once for each entry inside it, and again if it has an entry of its own.
    // unique removes only neighbours, so the names are sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Reads one entry, stored or deflated, checking its length and CRC-32 at the end.
class PackageStream final : public AssetStream {
public:
    PackageStream(std::shared_ptr<const ZipPackage> package, const ZipEntry& e) : package_(std::move(package)), e_(e) {}
    ~PackageStream() override {
        if (inflating_) inflateEnd(&z_);
    }

    // Must succeed before the first read, as it decides between plain copying and inflating.
    bool start(std::string& error) {
        if (e_.flags & kFlagEncrypted) {
            error = "entry is encrypted";
            return false;
        }
        if (e_.method == kDeflated) {
            std::memset(&z_, 0, sizeof z_);
            // Negative window bits select raw deflate data, which is how ZIP stores it, without
            // zlib's header and checksum.
            if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
                error = "cannot start inflating";
                return false;
            }
            // Set only after zlib has been initialised, so the destructor calls inflateEnd only
            // when there is something to free.
            inflating_ = true;
            input_.resize(kBlock);
        } else if (e_.method != kStored) {
            error = "compression method " + std::to_string(e_.method) + " is not supported";
            return false;
        }
        return true;
    }

    // Gives the full request unless the entry ends first. The checksum is tested by the call after
    // the last byte, so a caller must read until 0 to know the content is right: 10 bytes read
    // with n = 8 give 8, 2, then 0. A failure is final, and later calls return -1 too.
    int64_t read(void* buffer, size_t n) override {
        if (failed_) return -1;
        if (done_ == e_.size) return finish() ? 0 : fail();
        // The cap of 2^30 keeps the request within zlib's uInt counter.
        size_t want = static_cast<size_t>(std::min<uint64_t>({n, e_.size - done_, uint64_t{1} << 30}));
        // A request for no bytes before the end also returns 0, without any check having been
        // made.
        if (want == 0) return 0;
        auto* out = static_cast<uint8_t*>(buffer);
        size_t got = 0;
        if (!inflating_) {
            if (!package_->readAt(e_.dataOffset + done_, out, want)) return fail();
            got = want;
        } else {
            z_.next_out = out;
            z_.avail_out = static_cast<uInt>(want);
            while (z_.avail_out > 0 && !ended_)
                if (!step()) return fail();
            got = want - z_.avail_out;
            if (got < want) return fail(); // the stream ended before the entry's size
        }
        crc_ = crcOf(crc_, out, got);
        done_ += got;
        return static_cast<int64_t>(got);
    }

    uint64_t size() const override { return e_.size; }

private:
    // One inflate call, with more compressed input first when it is used up; false when the
    // input ends before the stream does or the stream is damaged.
    bool step() {
        if (z_.avail_in == 0) {
            size_t chunk = static_cast<size_t>(std::min<uint64_t>(input_.size(), e_.compressedSize - consumed_));
            if (chunk == 0 || !package_->readAt(e_.dataOffset + consumed_, input_.data(), chunk)) return false;
            consumed_ += chunk;
            z_.next_in = input_.data();
            z_.avail_in = static_cast<uInt>(chunk);
        }
        int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) ended_ = true;
        return rc == Z_OK || rc == Z_STREAM_END;
    }
    // All of the entry's bytes were given: they must be all there is, with the promised checksum.
    bool finish() {
        if (inflating_) {
            // The stream's end marker may follow the last byte: it must come with no more output.
            uint8_t extra;
            // A single spare byte shows whether the stream has more to give: if it gets filled,
            // the data is longer than the entry's size.
            z_.next_out = &extra;
            z_.avail_out = 1;
            while (!ended_)
                if (!step() || z_.avail_out == 0) return false;
            // Input that zlib left unused does not count. With 70000 bytes read and 3 left over,
            // 69997 were needed, so an entry of 70000 is refused.
            if (consumed_ - z_.avail_in != e_.compressedSize) return false;
        }
        return crc_ == e_.crc;
    }
    int64_t fail() {
        failed_ = true;
        return -1;
    }

    std::shared_ptr<const ZipPackage> package_;
    ZipEntry e_;
    z_stream z_{};
    bool inflating_ = false;
    bool ended_ = false;
    bool failed_ = false;
    std::vector<uint8_t> input_;
    uint64_t consumed_ = 0; // compressed bytes read from the package
    uint64_t done_ = 0;     // bytes given
    uint32_t crc_ = 0;
};

std::unique_ptr<AssetStream> ZipPackage::stream(const std::string& name, const ZipEntry& e, std::string& error) const {
    // The stream keeps the package open for as long as it is read.
    auto s = std::make_unique<PackageStream>(shared_from_this(), e);
    if (!s->start(error)) {
        error = name + ": " + error;
        return nullptr;
    }
    return s;
}

bool ZipPackage::read(const std::string& name, const ZipEntry& e, Data& out, std::string& error) const {
    out.clear();
    // Matters where size_t is 32 bits and an entry may be larger than a vector can be.
    if (e.size > out.max_size()) {
        error = name + ": too large to read into memory";
        return false;
    }
    auto s = stream(name, e, error);
    if (!s) return false;
    // Done only after stream has accepted the entry: checkEntry limits the size for stored and
    // deflated data, and other methods have been turned away by now.
    out.resize(static_cast<size_t>(e.size));
    size_t pos = 0;
    for (;;) {
        // Once out is full this asks for 0 bytes, and that call makes the stream run its final
        // checks. An empty entry is checked the same way on the first pass.
        int64_t n = s->read(out.data() + pos, out.size() - pos);
        if (n < 0) {
            error = name + ": damaged entry (its data does not match the central directory)";
            out.clear();
            return false;
        }
        if (n == 0) break;
        pos += static_cast<size_t>(n);
    }
    return true;
}

// The sources.

PackageAssetSource::PackageAssetSource(std::shared_ptr<const ZipPackage> package, std::string folder)
    : package_(std::move(package)), folder_(std::move(folder)) {}

std::shared_ptr<PackageAssetSource> PackageAssetSource::open(const std::string& packagePath, const std::string& folder,
                                                             std::string& error) {
    error.clear();
    auto f = normalizeName(folder);
    if (!f) {
        error = "bad folder " + folder;
        return nullptr;
    }
    auto package = ZipPackage::open(packagePath, error);
    if (!package) return nullptr;
    return std::make_shared<PackageAssetSource>(std::move(package), f->empty() ? *f : *f + "/");
}

std::shared_ptr<PackageAssetSource> PackageAssetSource::forFullPath(const std::string& fullPath, std::string& name) {
    // Tries each separator in turn, because the package's own path may contain one. For
    // "/a!/b.apk!/x.png" it asks for "/a" first, then for "/a!/b.apk", which leaves "x.png" as the
    // name. name is untouched when nothing matches.
    for (size_t at = fullPath.find(kSeparator); at != std::string::npos; at = fullPath.find(kSeparator, at + 1)) {
        if (auto package = ZipPackage::living(fullPath.substr(0, at))) {
            name = fullPath.substr(at + 2);
            return std::make_shared<PackageAssetSource>(std::move(package), "");
        }
    }
    return nullptr;
}

std::string PackageAssetSource::searchPath(const std::string& packagePath, const std::string& folder) {
    std::string f = folder;
    if (!f.empty() && f.back() != '/') f.push_back('/');
    // Uses the same path form as the registry, so forFullPath can recognise the result while the
    // package is open.
    return ZipPackage::canonical(packagePath) + kSeparator + f;
}

const std::string& PackageAssetSource::packagePath() const { return package_->path(); }

std::optional<std::string> PackageAssetSource::entryName(const std::string& name) const {
    auto n = normalizeName(name);
    if (!n) return std::nullopt;
    // The source's own root is returned without its "/", since hasFolder and list append one:
    // "assets/" gives "assets". Other names are joined directly, so "gfx/a.png" becomes
    // "assets/gfx/a.png".
    if (n->empty()) return folder_.empty() ? std::string() : folder_.substr(0, folder_.size() - 1);
    return folder_ + *n;
}

AssetKind PackageAssetSource::kind(const std::string& name) const {
    auto entry = entryName(name);
    if (!entry) return AssetKind::Missing;
    if (package_->find(*entry)) return AssetKind::File;
    return package_->hasFolder(*entry) ? AssetKind::Folder : AssetKind::Missing;
}

std::optional<uint64_t> PackageAssetSource::size(const std::string& name) const {
    auto entry = entryName(name);
    const ZipEntry* e = entry ? package_->find(*entry) : nullptr;
    if (!e) return std::nullopt;
    return e->size;
}

bool PackageAssetSource::read(const std::string& name, Data& out, std::string* error) const {
    out.clear();
    if (error) error->clear();
    auto entry = entryName(name);
    const ZipEntry* e = entry ? package_->find(*entry) : nullptr;
    // A missing entry or a refused name returns false with the error left empty; a text is set
    // only when the entry exists but could not be read.
    if (!e) return false;
    std::string why;
    bool ok = package_->read(*entry, *e, out, why);
    if (!ok && error) *error = why;
    return ok;
}

std::unique_ptr<AssetStream> PackageAssetSource::open(const std::string& name, std::string* error) const {
    if (error) error->clear();
    auto entry = entryName(name);
    const ZipEntry* e = entry ? package_->find(*entry) : nullptr;
    if (!e) return nullptr;
    std::string why;
    auto s = package_->stream(*entry, *e, why);
    if (!s && error) *error = why;
    return s;
}

std::optional<AssetLocation> PackageAssetSource::locate(const std::string& name) const {
    auto entry = entryName(name);
    const ZipEntry* e = entry ? package_->find(*entry) : nullptr;
    // A location is given only where the bytes in the package are the content itself, which is not
    // so for deflated or encrypted entries. Callers then have to use read or open.
    if (!e || e->method != kStored || (e->flags & kFlagEncrypted)) return std::nullopt;
    return AssetLocation{package_->path(), e->dataOffset, e->size};
}

std::vector<std::string> PackageAssetSource::list(const std::string& folder) const {
    auto entry = entryName(folder);
    if (!entry) return {};
    return package_->list(entry->empty() ? *entry : *entry + "/");
}

std::string PackageAssetSource::fullPath(const std::string& name) const {
    auto entry = entryName(name);
    // A refused name is appended as it stands, so the result can still be shown in a message.
    return package_->path() + kSeparator + (entry ? *entry : folder_ + name);
}

} // namespace eng
