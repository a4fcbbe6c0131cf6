/*
 * Judges a picture file by its size and first bytes and answers with a reason, or with an empty
 * string when it passes. The file check does the disk work and hands the bytes to the header
 * check, which needs no file.
 */
#include "Classes/crossads/CrossAdsPicture.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace crossads {

namespace {
// The bytes 00 00 04 00 give 1024. Widening before the shift keeps a first byte of 0x80 or more
// from overflowing a signed int.
uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
} // namespace

std::string pictureHeaderProblem(const std::string& header) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 8 bytes of signature, 4 of length, 4 of type, 4 of width and 4 of height.
    if (header.size() < 24) return "too short for a PNG";
    const auto* p = reinterpret_cast<const unsigned char*>(header.data());
    if (std::memcmp(p, kSignature, 8) != 0) return "not a PNG";
    // The first chunk is IHDR (13 bytes): width and height come first.
    if (bigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return "PNG without a header chunk";
    uint32_t w = bigEndian32(p + 16), h = bigEndian32(p + 20);
    if (w == 0 || h == 0) return "PNG of no pixels";
    if (w > kMaxPictureSide || h > kMaxPictureSide)
        return "PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels (limit " +
               std::to_string(kMaxPictureSide) + " each way)";
    return "";
}

std::string pictureFileProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "no such file";
    if (st.st_size > kMaxPictureBytes)
        return std::to_string(static_cast<long long>(st.st_size)) + " bytes (limit " +
               std::to_string(static_cast<long long>(kMaxPictureBytes)) + ")";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "unreadable";
    char buf[24];
    // A file shorter than 24 bytes yields a smaller count, which the header check refuses.
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return pictureHeaderProblem(std::string(buf, n));
}

} // namespace crossads
