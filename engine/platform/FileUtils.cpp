/*
 * Resolves file names against an ordered list of search paths and runs reads, size checks,
 * listings and writes on plain files or package entries. A relative name is tried on the sources
 * in turn until one holds it as a file; packageOf then decides from the full path whether a
 * package or the file system answers. Whole-file reads end in readRaw, while writes, removals and
 * renames go straight to the file system. Nothing here locks, so the instance and its search paths
 * must not change while another thread uses them.
 */
#include "engine/platform/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/PackageAssetSource.h"

#include <algorithm>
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
        // The constructor is protected, so make_unique cannot reach it. init runs only for an
        // instance made here, not for one given to setDelegate.
        instance_.reset(new FileUtils());
        instance_->init();
    }
    return instance_.get();
}

// Deletes the previous instance, so pointers obtained from getInstance earlier become invalid.
// With null, the next getInstance makes a default one.
void FileUtils::setDelegate(FileUtils* replacement) { instance_.reset(replacement); }

void FileUtils::destroyInstance() { instance_.reset(); }

// The closing "/" lets names be appended directly and makes "a" and "a/" compare equal as search
// paths. An empty path stays empty.
static std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

// Tries the separators from right to left. For "/x/game.apk!/assets/" the separator is at 11, so
// the package is "/x/game.apk" and the folder, two characters further on, is "assets/".
std::shared_ptr<AssetSource> FileUtils::sourceFor(const std::string& searchPath) {
    // "package!/folder/": the package is the longest prefix before a "!/" that is a plain file.
    for (size_t at = searchPath.rfind(PackageAssetSource::kSeparator); at != std::string::npos;
         at = at == 0 ? std::string::npos : searchPath.rfind(PackageAssetSource::kSeparator, at - 1)) {
        std::string package = searchPath.substr(0, at);
        // A folder name may itself contain "!/". If no prefix is a plain file, the whole path is
        // taken as a folder.
        if (FolderAssetSource::kindOfPath(package) != AssetKind::File) continue;
        std::string error;
        auto source = PackageAssetSource::open(package, searchPath.substr(at + 2), error);
        if (!source) log("FileUtils: package %s cannot be used: %s", package.c_str(), error.c_str());
        // A package that fails to open gives null and is not tried as a folder. The null keeps its
        // place in sources_, so loops over the sources test for it.
        return source;
    }
    return std::make_shared<FolderAssetSource>(searchPath);
}

std::shared_ptr<AssetSource> FileUtils::packageOf(const std::string& fullPath, std::string& name) {
    // Paths without the separator are answered at once and leave `name` untouched, so ordinary
    // files cost no package lookup.
    if (fullPath.find(PackageAssetSource::kSeparator) == std::string::npos) return nullptr;
    return PackageAssetSource::forFullPath(fullPath, name);
}

// Replaces both lists and fills them in step, so that sources_[i] belongs to searchPaths_[i].
// Repeated paths are kept here, unlike in addSearchPath.
void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    sources_.clear();
    for (auto& p : paths) {
        searchPaths_.push_back(withSlash(p));
        sources_.push_back(sourceFor(searchPaths_.back()));
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string p = withSlash(path);
    for (auto& s : searchPaths_)
        if (s == p) return;
    auto source = sourceFor(p);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), p);
        sources_.insert(sources_.begin(), std::move(source));
    } else {
        searchPaths_.push_back(p);
        sources_.push_back(std::move(source));
    }
}

std::string FileUtils::getWritablePath() const {
    // The default is not stored, so it is worked out and its folder created on each call until a
    // path is set. A failure to create the folder is not reported; the path is returned all the
    // same.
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
    // An empty path stays empty here and so brings back the default of getWritablePath.
    writablePath_ = withSlash(path);
    std::error_code ec;
    fs::create_directories(writablePath_, ec);
}

// The first source holding the name as a file wins: with "a/" and "b/" both holding x, the result
// is "a/x". Folders do not count as matches. Nothing is cached, so each call asks the sources
// again.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return filename;
    if (isAbsolutePath(filename)) return filename;
    for (auto& source : sources_)
        if (source && source->kind(filename) == AssetKind::File) return source->fullPath(filename);
    return filename;
}

// A full path's kind: inside a package open now, or on the file system.
static AssetKind kindOf(const std::string& fullPath, const std::shared_ptr<AssetSource>& package, const std::string& name) {
    return package ? package->kind(name) : FolderAssetSource::kindOfPath(fullPath);
}

bool FileUtils::isFileExist(const std::string& filename) const {
    if (filename.empty()) return false;
    std::string full = fullPathForFilename(filename), name;
    auto package = packageOf(full, name);
    // The kind is checked again because the resolved path proves nothing: absolute names and names
    // without a match come back unchecked.
    return kindOf(full, package, name) == AssetKind::File;
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    std::string name;
    if (isAbsolutePath(dirPath)) {
        auto package = packageOf(dirPath, name);
        return kindOf(dirPath, package, name) == AssetKind::Folder;
    }
    for (auto& source : sources_)
        if (source && source->kind(dirPath) == AssetKind::Folder) return true;
    // After the search paths, a relative folder is also looked for from the process's working
    // directory.
    return FolderAssetSource::kindOfPath(dirPath) == AssetKind::Folder;
}

int64_t FileUtils::getFileSize(const std::string& filename) const {
    std::string full = fullPathForFilename(filename), name;
    auto package = packageOf(full, name);
    auto size = package ? package->size(name) : FolderAssetSource::sizeOfPath(full);
    // -1 means no file, while an empty file gives 0. A size above INT64_MAX would turn negative in
    // the cast, so it also gives -1.
    if (!size || *size > static_cast<uint64_t>(INT64_MAX)) return -1;
    return static_cast<int64_t>(*size);
}

std::unique_ptr<AssetStream> FileUtils::openFile(const std::string& filename) const {
    if (filename.empty()) return nullptr;
    std::string full = fullPathForFilename(filename), name, error;
    auto package = packageOf(full, name);
    auto stream = package ? package->open(name, &error) : FolderAssetSource::openPath(full, &error);
    // An empty error text means the file is missing, which is ordinary and not logged.
    if (!stream && !error.empty()) log("FileUtils: cannot read %s: %s", full.c_str(), error.c_str());
    return stream;
}

std::optional<AssetLocation> FileUtils::locateFile(const std::string& filename) const {
    if (filename.empty()) return std::nullopt;
    std::string full = fullPathForFilename(filename), name;
    // A package entry has a location only if its bytes are stored unchanged; otherwise the empty
    // answer is passed on.
    if (auto package = packageOf(full, name)) return package->locate(name);
    auto size = FolderAssetSource::sizeOfPath(full);
    if (!size) return std::nullopt;
    return AssetLocation{full, 0, *size};
}

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const {
    std::vector<std::string> names;
    std::string name;
    if (isAbsolutePath(dirPath)) {
        if (auto package = packageOf(dirPath, name)) return package->list(name);
        return FolderAssetSource::listPath(dirPath);
    }
    for (auto& source : sources_) {
        if (!source) continue;
        auto more = source->list(dirPath);
        names.insert(names.end(), more.begin(), more.end());
    }
    // unique drops only neighbouring repeats, so the merged lists are sorted first: "a", "b" and
    // "b", "c/" become "a", "b", "c/". A file "x" and a folder "x/" both stay.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Needs a resolved path, since the search paths are not consulted. Failures that carry an error
// text are logged; a missing file returns false silently.
bool FileUtils::readRaw(const std::string& fullPath, Data& out) {
    std::string name, error;
    auto package = packageOf(fullPath, name);
    bool ok = package ? package->read(name, out, &error) : FolderAssetSource::readPath(fullPath, out, &error);
    if (!ok && !error.empty()) log("FileUtils: reading %s failed: %s", fullPath.c_str(), error.c_str());
    return ok;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data d;
    if (filename.empty()) return d;
    // A read that fails part-way gives nothing, never the shorter start of the file.
    readRaw(fullPathForFilename(filename), d);
    return d;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    // Goes through the virtual getDataFromFile, so a delegate that overrides only that one changes
    // text reads too. NUL bytes are kept in the string.
    Data d = getDataFromFile(filename);
    return std::string(d.begin(), d.end());
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) {
    return writeDataToFile(Data(data.begin(), data.end()), fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    // Opening with "wb" empties an existing file before anything is written. Missing parent
    // folders are not created and make the open fail.
    FILE* f = std::fopen(fullPath.c_str(), "wb");
    if (!f) {
        log("FileUtils: cannot write %s", fullPath.c_str());
        return false;
    }
    // Empty data skips fwrite and counts as success, leaving an empty file.
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands first
    // in the && so that the file is closed even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool FileUtils::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so success is judged by
    // whether the folder is there afterwards.
    return fs::is_directory(path, ec);
}

bool FileUtils::removeFile(const std::string& path) {
    std::error_code ec;
    // False also when there was nothing to remove, unlike removeDirectory, which counts a missing
    // path as success.
    return fs::remove(path, ec) && !ec;
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code ec;
    // Removes the folder with everything below it.
    fs::remove_all(path, ec);
    return !ec;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

} // namespace eng
