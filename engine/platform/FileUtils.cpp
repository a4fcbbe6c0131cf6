/*
 * Resolves relative names against an ordered list of search paths and reads or writes whole files.
 * Text reads go through the virtual getDataFromFile and from there to readRaw, so overriding the
 * data read also changes what the base text read returns. Writes, removals and renames use their
 * path as given, without the search paths. The shared instance is created on first use and has no
 * locking.
 */
#include "engine/platform/FileUtils.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {

std::unique_ptr<FileUtils> FileUtils::instance_;

FileUtils::~FileUtils() = default;

FileUtils* FileUtils::getInstance() {
    if (!instance_) {
        instance_.reset(new FileUtils());
        // Runs after instance_ is set, so an init() that calls getInstance() gets this object
        // instead of recursing.
        instance_->init();
    }
    return instance_.get();
}

// Destroys the previous instance, so pointers obtained earlier dangle. init() is not called on the
// replacement, and nullptr makes the next getInstance() build a default one.
void FileUtils::setDelegate(FileUtils* replacement) { instance_.reset(replacement); }

void FileUtils::destroyInstance() { instance_.reset(); }

static std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (auto& p : paths) searchPaths_.push_back(withSlash(p));
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string p = withSlash(path);
    // A path already listed keeps its position, even when front is true.
    for (auto& s : searchPaths_)
        if (s == p) return;
    if (front) searchPaths_.insert(searchPaths_.begin(), p);
    else searchPaths_.push_back(p);
}

std::string FileUtils::getWritablePath() const {
    // The default is worked out again on each call and not stored, since the method is const.
    if (writablePath_.empty()) {
        const char* home = std::getenv("HOME");
        std::string base = home ? std::string(home) + "/.local/share/lorvik-botanza/" : "/tmp/lorvik-botanza/";
        std::error_code ec;
        fs::create_directories(base, ec);
        return base;
    }
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
    std::error_code ec;
    fs::create_directories(writablePath_, ec);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return filename;
    if (isAbsolutePath(filename)) return filename;
    std::error_code ec;
    // Order decides: with "a/" and "b/" listed, a file present in both resolves to the one in
    // "a/".
    for (auto& sp : searchPaths_) {
        std::string candidate = sp + filename;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return filename;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    if (filename.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fullPathForFilename(filename), ec);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    std::error_code ec;
    if (isAbsolutePath(dirPath)) return fs::is_directory(dirPath, ec);
    for (auto& sp : searchPaths_)
        if (fs::is_directory(sp + dirPath, ec)) return true;
    // Last resort is the name relative to the working directory.
    return fs::is_directory(dirPath, ec);
}

long FileUtils::getFileSize(const std::string& filename) const {
    std::error_code ec;
    auto n = fs::file_size(fullPathForFilename(filename), ec);
    return ec ? -1 : static_cast<long>(n);
}

// On a read error, returns false with the bytes read so far still in out; if the file cannot be
// opened, out is empty. getDataFromFile uses that difference to log partial reads.
bool FileUtils::readRaw(const std::string& fullPath, Data& out) {
    out.clear();
    FILE* f = std::fopen(fullPath.c_str(), "rb");
    if (!f) return false;
    // Reserving the known size and appending chunks writes the buffer once (a resize would
    // zero-fill it first, a second pass over a large file).
    std::error_code ec;
    auto size = fs::file_size(fullPath, ec);
    if (!ec && size > 0) out.reserve(static_cast<size_t>(size));
    static thread_local std::vector<uint8_t> chunk(256 * 1024);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) out.insert(out.end(), chunk.data(), chunk.data() + n);
    // fread returns 0 both at the end and on an error, so the stream must be asked before it is
    // closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data d;
    if (filename.empty()) return d;
    std::string path = fullPathForFilename(filename);
    // A read that fails part-way gives nothing, never the shorter start of the file.
    if (!readRaw(path, d) && !d.empty()) {
        log("FileUtils: reading %s failed part-way", path.c_str());
        d.clear();
    }
    return d;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data d = getDataFromFile(filename);
    return std::string(d.begin(), d.end());
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) {
    return writeDataToFile(Data(data.begin(), data.end()), fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    FILE* f = std::fopen(fullPath.c_str(), "wb");
    if (!f) {
        log("FileUtils: cannot write %s", fullPath.c_str());
        return false;
    }
    // Empty data skips fwrite, yet the file has already been created or truncated by "wb".
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing flushes buffered bytes, so a full disk may show up here first. fclose stands first
    // in the expression so that it runs even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool FileUtils::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so success is judged by
    // the folder being there.
    return fs::is_directory(path, ec);
}

bool FileUtils::removeFile(const std::string& path) {
    std::error_code ec;
    // A missing file counts as failure here, whereas removeDirectory reports success for a missing
    // folder.
    return fs::remove(path, ec) && !ec;
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

} // namespace eng
