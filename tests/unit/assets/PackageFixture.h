#pragma once
// The asset tests' fixture: one small content set, written as a folder or as an APK-like package
// made by minizip (an independent ZIP writer), and the ZIP fields the damaged-package cases
// rewrite, found from the end record the way the format defines them.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "unit/resources/ResTestSupport.h"

namespace assettest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using restest::randomBytes;
using restest::readFile;
using restest::textBytes;
using restest::writeFile;

struct File {
    std::string name;
    Bytes data;
    bool deflate;
};

inline const std::vector<File>& content() {
    static const std::vector<File> files = {
        {"gfx/stored.png", randomBytes(70001, 1), false},
        {"gfx/menu/button.png", randomBytes(333, 2), false},
        {"sfx/deflated.json", textBytes(300000, 3), true},
        {"empty.bin", {}, false},
    };
    return files;
}
inline const Bytes& dataOf(const std::string& name) {
    for (auto& f : content())
        if (f.name == name) return f.data;
    static const Bytes none;
    return none;
}

inline void zipEntries(const fs::path& path, const std::vector<File>& files) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const File& f : files) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip3_64(zf, f.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          f.deflate ? Z_DEFLATED : 0, f.deflate ? 9 : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, 0),
                  ZIP_OK);
        if (!f.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zf, f.data.data(), static_cast<unsigned>(f.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// The fixture package: an APK-like layout with the content under "assets/" and two entries
// beside it that a source of "assets/" must not show.
inline Bytes intactPackage(const fs::path& scratch) {
    std::vector<File> files = {{"AndroidManifest.xml", textBytes(900, 4), true}, {"outside.txt", textBytes(50, 5), false}};
    for (auto& f : content()) files.push_back({"assets/" + f.name, f.data, f.deflate});
    fs::path p = scratch / "intact.apk";
    zipEntries(p, files);
    return readFile(p);
}

// ZIP fields, little-endian, found from the end record the way the format defines them.
inline uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline size_t endRecord(const Bytes& b) { return b.size() - 22; } // the fixture has no comment
// Offset of the central-directory header of `name`.
inline size_t centralHeader(const Bytes& b, const std::string& name) {
    size_t p = le32(b, endRecord(b) + 16);
    while (le32(b, p) == 0x02014b50) {
        size_t n = le16(b, p + 28);
        if (std::string(b.begin() + long(p) + 46, b.begin() + long(p + 46 + n)) == name) return p;
        p += 46 + n + le16(b, p + 30) + le16(b, p + 32);
    }
    ADD_FAILURE() << "no central header for " << name;
    return 0;
}

// A fresh, empty scratch folder for one test.
inline fs::path scratchFolder(const std::string& tag) {
    fs::path p = fs::temp_directory_path() / ("zelto_assets_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

} // namespace assettest
