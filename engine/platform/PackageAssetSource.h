#pragma once
// The package back end of the asset sources: the entries under one folder of an APK-format
// package (a ZIP archive without ZIP64 records, as Android's packagers write it).
//
// Opening reads the end record and the whole central directory and checks every entry against
// its local header, so a truncated or damaged package is refused there, with a reason. Reading an
// entry checks its length and its CRC-32 as well, so a lying central directory gives an error,
// never a short or wrong content. Stored entries are read in place at their data offset,
// deflated ones inflated on the fly; nothing is extracted.
//
// Full paths of entries are the package's absolute path, "!/" and the entry's name
// ("/data/app/.../base.apk!/assets/gfx/a.png"); a search path of that form (package + "!/" +
// folder) makes a package source in the file utilities. A package is opened once per path and
// shared while any source of it lives; reads use pread and may come from any thread.
#include <memory>
#include <string>

#include "engine/platform/AssetSource.h"

namespace eng {

class ZipPackage;

class PackageAssetSource final : public AssetSource {
public:
    // Between the package's path and an entry's name in a full path.
    static constexpr const char* kSeparator = "!/";

    // Opens the package at `packagePath` (or shares the one open there) and serves the entries
    // under `folder` ("assets/"; "" serves every entry). Null with `error` set when the file
    // cannot be read or is not an intact package.
    static std::shared_ptr<PackageAssetSource> open(const std::string& packagePath, const std::string& folder,
                                                    std::string& error);
    // For "package!/name" with a package open now: a source of its whole content, and the
    // name inside it. Null for any other path.
    static std::shared_ptr<PackageAssetSource> forFullPath(const std::string& fullPath, std::string& name);
    // The search-path form of a package's folder: absolute package path + "!/" + folder.
    static std::string searchPath(const std::string& packagePath, const std::string& folder = "assets/");

    const std::string& packagePath() const;
    const std::string& folder() const { return folder_; }

    AssetKind kind(const std::string& name) const override;
    std::optional<uint64_t> size(const std::string& name) const override;
    bool read(const std::string& name, Data& out, std::string* error = nullptr) const override;
    std::unique_ptr<AssetStream> open(const std::string& name, std::string* error = nullptr) const override;
    std::optional<AssetLocation> locate(const std::string& name) const override;
    std::vector<std::string> list(const std::string& folder) const override;
    std::string fullPath(const std::string& name) const override;

    PackageAssetSource(std::shared_ptr<const ZipPackage> package, std::string folder);

private:
    // The entry name of a source-relative name, or nothing for a refused name.
    std::optional<std::string> entryName(const std::string& name) const;

    std::shared_ptr<const ZipPackage> package_;
    std::string folder_; // "" or ends with "/"
};

} // namespace eng
