#pragma once
// File utilities: search paths, the writable folder, and the two reads ("as text", "as data")
// that a replacement delegate may override (the encrypted-file reader plugs in here).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

using Data = std::vector<uint8_t>;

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
    long getFileSize(const std::string& filename) const;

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
    // Reads a file's bytes without any transformation (full path already resolved).
    static bool readRaw(const std::string& fullPath, Data& out);

private:
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
    static std::unique_ptr<FileUtils> instance_;
    friend struct FileUtilsAccess;
};

} // namespace eng
