#pragma once
// File systems of a test's own: a small tmpfs (a disk that is full at a known size) or a
// read-only one (it refuses writes even to root, which file modes do not). The test process
// first moves into a mount namespace of its own, so its mounts are seen by it alone and vanish
// when it ends, also when it crashes. Needs the right to mount (CI runs the tests as root).
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testmounts {

// Empty when this process has mounts of its own now (or had them already); otherwise why not.
inline std::string enterPrivateMounts() {
    static const std::string error = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + std::strerror(errno);
        return "";
    }();
    return error;
}

// A tmpfs of `bytes` mounted on `dir` (created when missing) for the life of the object.
class Tmpfs {
public:
    Tmpfs(const std::filesystem::path& dir, size_t bytes) : dir_(dir) {
        error_ = enterPrivateMounts();
        if (!error_.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            error_ = "mount tmpfs on " + dir_.string() + ": " + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    // Empty when mounted; otherwise why not.
    const std::string& error() const { return error_; }

    // From now on every write into the file system fails with EROFS.
    bool makeReadOnly() {
        if (!mounted_) return false;
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool makeWritable() {
        if (!mounted_) return false;
        return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
    }

private:
    std::filesystem::path dir_;
    std::string error_;
    bool mounted_ = false;
};

} // namespace testmounts
