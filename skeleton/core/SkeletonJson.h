#pragma once
// Reads skeleton data from the JSON export format, versions 3.6 to 4.2 (curves, skins, constraint
// mixes and attachment timelines in both their older and newer forms). Malformed input gives
// null, an error text and a log line; it never crashes. Input above kMaxInputBytes is refused
// before parsing; the parser is iterative, so deep nesting cannot exhaust the stack. Parts the
// runtime does not play (an unknown timeline kind, say) are listed in one log line per skeleton.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skel {

class Atlas;
class AttachmentLoader;
class SkeletonData;

class SkeletonJson {
public:
    using FileReader = std::function<bool(const std::string& path, std::string& contents)>;
    // 64 MiB: about ten times the largest character export seen; a phone could not hold the
    // data of a file much beyond it anyway.
    static constexpr size_t kMaxInputBytes = 64u << 20;

    explicit SkeletonJson(AttachmentLoader* loader); // borrows the loader
    explicit SkeletonJson(Atlas* atlas);             // borrows the atlas
    ~SkeletonJson();
    SkeletonJson(const SkeletonJson&) = delete;
    SkeletonJson& operator=(const SkeletonJson&) = delete;

    // Multiplies every length and position read (bones, attachments, translations).
    void setScale(float scale) { scale_ = scale; }
    float getScale() const { return scale_; }

    std::unique_ptr<SkeletonData> readSkeletonData(std::string_view json);
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);
    // Why the last read failed; empty after a successful read.
    const std::string& getError() const { return error_; }
    // What the last read skipped, one entry per kind (also logged in one line).
    const std::vector<std::string>& getWarnings() const { return warnings_; }

    // Where readSkeletonDataFile gets its bytes; an empty function restores plain file reading.
    static void setFileReader(FileReader reader);

private:
    AttachmentLoader* loader_;
    std::unique_ptr<AttachmentLoader> ownLoader_;
    float scale_ = 1;
    std::string error_;
    std::vector<std::string> warnings_;
};

} // namespace skel
