#pragma once
// Reads skeleton data from the JSON export format, versions 3.6 to 4.x (curves and skins are
// read in both their older and newer forms). Malformed input gives null, an error text and a
// log line; it never crashes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace skel {

class Atlas;
class AttachmentLoader;
class SkeletonData;

class SkeletonJson {
public:
    using FileReader = std::function<bool(const std::string& path, std::string& contents)>;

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

    // Where readSkeletonDataFile gets its bytes; an empty function restores plain file reading.
    static void setFileReader(FileReader reader);

private:
    AttachmentLoader* loader_;
    std::unique_ptr<AttachmentLoader> ownLoader_;
    float scale_ = 1;
    std::string error_;
};

} // namespace skel
