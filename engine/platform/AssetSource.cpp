/*
 * Reads, sizes and lists the files of a directory tree for callers that know them by relative
 * name. The members that take a name pass it through normalizeName, put the root in front and hand
 * the full path to the static path operations, which check no names themselves. File system
 * queries take an error_code, so a missing path becomes a result rather than an exception. The
 * error text is cleared on entry and filled when a read breaks off or a stream cannot be opened.
 */
#include "engine/platform/AssetSource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

AssetStream::~AssetStream() = default;
AssetSource::~AssetSource() = default;

// Rebuilds the name one component at a time: "a//./b/" becomes "a/b", and "." becomes "", which
// stands for the root. A ".." is refused even where it would stay inside the root, as in "a/../b",
// so no later step has to resolve it.
std::optional<std::string> AssetSource::normalizeName(std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::nullopt;
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        // Without a further "/" find gives npos, which min turns into the end of the name. The
        // next start is then size + 1 and ends the loop; for "a/b" start runs 0, 2, 4.
        size_t end = std::min(name.find('/', start), name.size());
        std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out.push_back('/');
            out.append(part);
        }
        start = end + 1;
    }
    return out;
}

namespace {

// A plain file read up to the size it had when opened; ending sooner is an error.
class FileStream final : public AssetStream {
public:
    // Takes over an open, non-null file and closes it in the destructor. The size is the caller's
    // measurement and sets where the stream ends.
    FileStream(FILE* f, uint64_t size) : f_(f), size_(size) {}
    ~FileStream() override { std::fclose(f_); }
    int64_t read(void* buffer, size_t n) override {
        uint64_t left = size_ - done_;
        // The end is judged by the promised size, not by the end of the file, so bytes added after
        // opening are not given out.
        if (left == 0) return 0;
        // The minimum is taken in 64 bits and is at most n, so the cast back to size_t loses
        // nothing.
        size_t want = static_cast<size_t>(std::min<uint64_t>(n, left));
        size_t got = std::fread(buffer, 1, want, f_);
        if (got == 0) return -1; // shorter than it was, or a read error
        done_ += got;
        return static_cast<int64_t>(got);
    }
    uint64_t size() const override { return size_; }

private:
    FILE* f_;
    uint64_t size_;
    uint64_t done_ = 0;
};

std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

} // namespace

FolderAssetSource::FolderAssetSource(std::string root) : root_(withSlash(std::move(root))) {}

// Symbolic links are followed, so a link counts as what it points to. Devices, sockets and the
// like count as Missing.
AssetKind FolderAssetSource::kindOfPath(const std::string& path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    if (ec) return AssetKind::Missing;
    if (fs::is_regular_file(st)) return AssetKind::File;
    if (fs::is_directory(st)) return AssetKind::Folder;
    return AssetKind::Missing;
}

std::optional<uint64_t> FolderAssetSource::sizeOfPath(const std::string& path) {
    std::error_code ec;
    // file_size has no portable meaning for a folder, so anything but a regular file stops here.
    // An empty file still gives 0, which differs from no value.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    uint64_t n = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return n;
}

// Reads to the end of the file in chunks. When the file cannot be opened the result is false with
// the error text left empty, which callers take as missing.
bool FolderAssetSource::readPath(const std::string& path, Data& out, std::string* error) {
    out.clear();
    if (error) error->clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Reserving the known size and appending chunks writes the buffer once (a resize would
    // zero-fill it first, a second pass over a large file).
    std::error_code ec;
    // The size is only a hint for the reservation. If it is unavailable, or the file changes
    // meanwhile, the loop still reads until fread gives nothing.
    auto size = fs::file_size(path, ec);
    if (!ec && size > 0 && size <= out.max_size()) out.reserve(static_cast<size_t>(size));
    // Kept per thread, so repeated reads reuse one buffer and parallel reads do not share it.
    static thread_local std::vector<uint8_t> chunk(256 * 1024);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) out.insert(out.end(), chunk.data(), chunk.data() + n);
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
    // asked before the file is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        out.clear();
        if (error) *error = "read error";
    }
    return ok;
}

std::unique_ptr<AssetStream> FolderAssetSource::openPath(const std::string& path, std::string* error) {
    if (error) error->clear();
    // The size is taken first, so a missing file or a folder gives null without an error text; a
    // file that has a size but does not open gives "cannot open".
    auto size = sizeOfPath(path);
    if (!size) return nullptr;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open";
        return nullptr;
    }
    return std::make_unique<FileStream>(f, *size);
}

std::vector<std::string> FolderAssetSource::listPath(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable folder gives an empty list, and an error on the way ends the loop with the
    // names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        AssetKind k = kindOfPath(it->path().string());
        if (k == AssetKind::Folder) names.push_back(name + "/");
        else if (k == AssetKind::File) names.push_back(name);
    }
    // Sorting includes the "/" added to folders, so "a.txt" comes before "a/", as "." sorts just
    // below "/".
    std::sort(names.begin(), names.end());
    return names;
}

AssetKind FolderAssetSource::kind(const std::string& name) const {
    auto n = normalizeName(name);
    return n ? kindOfPath(root_ + *n) : AssetKind::Missing;
}

std::optional<uint64_t> FolderAssetSource::size(const std::string& name) const {
    auto n = normalizeName(name);
    return n ? sizeOfPath(root_ + *n) : std::nullopt;
}

bool FolderAssetSource::read(const std::string& name, Data& out, std::string* error) const {
    out.clear();
    if (error) error->clear();
    auto n = normalizeName(name);
    // Some systems let fopen open a folder and fail only on the read. Checking the kind first
    // reports a folder as missing, not as a read error.
    if (!n || kindOfPath(root_ + *n) != AssetKind::File) return false;
    return readPath(root_ + *n, out, error);
}

std::unique_ptr<AssetStream> FolderAssetSource::open(const std::string& name, std::string* error) const {
    if (error) error->clear();
    auto n = normalizeName(name);
    return n ? openPath(root_ + *n, error) : nullptr;
}

std::optional<AssetLocation> FolderAssetSource::locate(const std::string& name) const {
    auto n = normalizeName(name);
    if (!n) return std::nullopt;
    auto size = sizeOfPath(root_ + *n);
    if (!size) return std::nullopt;
    return AssetLocation{root_ + *n, 0, *size};
}

std::vector<std::string> FolderAssetSource::list(const std::string& folder) const {
    auto n = normalizeName(folder);
    if (!n) return {};
    return listPath(n->empty() ? root_ : root_ + *n);
}

std::string FolderAssetSource::fullPath(const std::string& name) const {
    auto n = normalizeName(name);
    // Only builds the text and does not look at the disk: with root "data/", "x//y" gives
    // "data/x/y".
    return root_ + (n ? *n : name);
}

} // namespace eng
