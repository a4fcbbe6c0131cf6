#pragma once
// File utilities: search paths, the writable folder, and the two reads ("as text", "as data")
// that a replacement delegate may override (the encrypted-file reader plugs in here).
//
// Each search path is an asset source (engine/platform/AssetSource.h): a folder, or a folder
// inside an APK-format package, written package + "!/" + folder ("/x/game.apk!/assets/", see
// PackageAssetSource::searchPath). Full paths of files found in a package have the same form,
// and every read, size and existence check here accepts them. The writable folder is always a
// plain folder; writes, removals and renames work on plain files only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/AssetSource.h"

namespace eng {

class FileUtils {
public:
    virtual ~FileUtils();

    static FileUtils* getInstance();
    // Installs a replacement; the engine owns it from now on. Search paths and the writable
    // folder are not carried over automatically: the caller copies what it needs.
    static void setDelegate(FileUtils* replacement);
    // Drops the current instance (tests start over with a fresh one).
    static void destroyInstance();

    virtual bool init() { return true; }

    // Reads through the search paths. Missing files yield an empty result.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);

    // The first existing match of a relative name in the search paths; absolute names are
    // returned as they are. When nothing matches, the name itself.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool isDirectoryExist(const std::string& dirPath) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    // Bytes of the file (uncompressed, for a package entry); -1 when there is none.
    int64_t getFileSize(const std::string& filename) const;

    // Reads a file from its start to its end without holding it whole (see AssetStream); null
    // when it does not exist or cannot be opened.
    std::unique_ptr<AssetStream> openFile(const std::string& filename) const;
    // Where the file's bytes lie unchanged: the file itself, or the package and the offset of a
    // stored entry. Nothing for a missing file or a compressed entry (read it with openFile).
    std::optional<AssetLocation> locateFile(const std::string& filename) const;
    // What a folder holds directly, over all search paths (relative) or in one place (absolute),
    // sorted, without repeats; folders end with "/".
    std::vector<std::string> listFiles(const std::string& dirPath) const;

    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    void addSearchPath(const std::string& path, bool front = false);

    // Always ends with "/". Created on first use.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    bool writeStringToFile(const std::string& data, const std::string& fullPath);
    bool writeDataToFile(const Data& data, const std::string& fullPath);
    bool createDirectory(const std::string& path);
    bool removeFile(const std::string& path);
    bool removeDirectory(const std::string& path);
    bool renameFile(const std::string& from, const std::string& to);

protected:
    FileUtils() = default;
    // Reads a file's bytes without any transformation (full path already resolved; a package
    // entry's full path too). False on any error, with `out` then empty.
    static bool readRaw(const std::string& fullPath, Data& out);

private:
    // The source a search path names; null (with a log line) for a package that cannot be read.
    static std::shared_ptr<AssetSource> sourceFor(const std::string& searchPath);
    // For a package entry's full path, the package's source and the entry's name; null for a
    // plain path.
    static std::shared_ptr<AssetSource> packageOf(const std::string& fullPath, std::string& name);

    std::vector<std::string> searchPaths_;
    std::vector<std::shared_ptr<AssetSource>> sources_; // one per search path; null when unusable
    std::string writablePath_;
    static std::unique_ptr<FileUtils> instance_;
    friend struct FileUtilsAccess;
};

} // namespace eng
