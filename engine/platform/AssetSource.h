#pragma once
// Where the packaged, read-only files come from. The file utilities search an ordered list of
// asset sources; each search path is one. Two back ends:
//   - a folder: the files of a directory tree (the desktop build's assets folder, the writable
//     folder when it is searched);
//   - a package: the entries under one folder of an APK-format package (a ZIP archive; the game's
//     files lie under "assets/"), read in place when stored and inflated when deflated.
// Names are relative to the source's root, with "/" between folders; a name with a ".."
// component, an absolute name or one with a NUL byte is refused (it is never found).
// Sources never change once made, so they may be read from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

using Data = std::vector<uint8_t>;

enum class AssetKind { Missing, File, Folder };

// Where an asset's bytes lie unchanged inside a file: for a folder's file the file itself at
// offset 0; for a stored package entry the package file at the entry's data offset.
struct AssetLocation {
    std::string file;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Reads one asset from its start to its end. read() returns the number of bytes given (at most
// n), 0 at the end, -1 on an error: a failed read, a damaged entry, or content whose length or
// checksum is not what the source promised. The end is reported only after all of size() bytes
// were given, so a stream never ends early as if it were complete.
class AssetStream {
public:
    virtual ~AssetStream();
    virtual int64_t read(void* buffer, size_t n) = 0;
    virtual uint64_t size() const = 0;
};

class AssetSource {
public:
    virtual ~AssetSource();

    // The name with "." and empty components removed, or nothing for a refused name.
    static std::optional<std::string> normalizeName(std::string_view name);

    virtual AssetKind kind(const std::string& name) const = 0;
    // Size in bytes of a file (its uncompressed size in a package), without reading it.
    virtual std::optional<uint64_t> size(const std::string& name) const = 0;
    // The whole content. False with `out` empty when the file is missing or any part of it cannot
    // be read; `error` (when given) then says why ("" for a missing file).
    virtual bool read(const std::string& name, Data& out, std::string* error = nullptr) const = 0;
    virtual std::unique_ptr<AssetStream> open(const std::string& name, std::string* error = nullptr) const = 0;
    // Set only when the bytes lie verbatim in a file (not for a deflated entry).
    virtual std::optional<AssetLocation> locate(const std::string& name) const = 0;
    // What a folder ("" is the root) holds directly, sorted; folders end with "/".
    virtual std::vector<std::string> list(const std::string& folder) const = 0;
    // The full path of a name as the file utilities report it (a folder's file path, or
    // package + "!/" + entry name).
    virtual std::string fullPath(const std::string& name) const = 0;
};

class FolderAssetSource final : public AssetSource {
public:
    // `root` is used as given, with a "/" added when it has none.
    explicit FolderAssetSource(std::string root);
    const std::string& root() const { return root_; }

    AssetKind kind(const std::string& name) const override;
    std::optional<uint64_t> size(const std::string& name) const override;
    bool read(const std::string& name, Data& out, std::string* error = nullptr) const override;
    std::unique_ptr<AssetStream> open(const std::string& name, std::string* error = nullptr) const override;
    std::optional<AssetLocation> locate(const std::string& name) const override;
    std::vector<std::string> list(const std::string& folder) const override;
    std::string fullPath(const std::string& name) const override;

    // The plain-file operations behind it, for full paths.
    static AssetKind kindOfPath(const std::string& path);
    static std::optional<uint64_t> sizeOfPath(const std::string& path);
    static bool readPath(const std::string& path, Data& out, std::string* error);
    static std::unique_ptr<AssetStream> openPath(const std::string& path, std::string* error);
    static std::vector<std::string> listPath(const std::string& folder);

private:
    std::string root_;
};

} // namespace eng
