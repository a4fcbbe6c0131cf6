#pragma once
// Checks a downloaded promotion picture before anything decodes it: it must be a PNG of at most
// kMaxPictureBytes whose header declares at most kMaxPictureSide pixels each way. Only the
// 24-byte header is read, so a file declaring 30,000 × 30,000 pixels costs nothing to refuse.
#include <cstddef>
#include <cstdint>
#include <string>

namespace crossads {

// The largest promotion art (a full-screen exit picture) is far below both.
constexpr int64_t kMaxPictureBytes = 2 * 1024 * 1024;
constexpr uint32_t kMaxPictureSide = 2048;

// Empty when `header` (the file's first bytes, at least 24 for a PNG) is an acceptable PNG
// header; otherwise why it is not.
std::string pictureHeaderProblem(const std::string& header);
// The same for a file, also checking its size; a file that cannot be read is a problem too.
std::string pictureFileProblem(const std::string& path);

} // namespace crossads
