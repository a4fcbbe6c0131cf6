#pragma once
// File downloads on libcurl's multi interface, pumped from the frame loop. A download is written
// to a temporary file in the target folder and renamed onto the target only when it completed,
// so a failed or cut download never leaves a partial file under the final name. Every download
// has a size limit (kDefaultMaxFileSize unless set): an answer announcing more is refused before
// its body is read, and one that grows past it is cut off and reported as ERROR_TOO_LARGE.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng::network {

struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

class Downloader {
public:
    enum ErrorCode { ERROR_NO_ERROR = 0, ERROR_INVALID_PARAMS = -1, ERROR_OPEN_FILE = -2,
                     ERROR_NETWORK = -3, ERROR_HTTP = -4, ERROR_RENAME = -5, ERROR_ABORTED = -6,
                     ERROR_TOO_LARGE = -7 };

    Downloader();
    // Destroying a downloader cancels its running tasks without calling their callbacks.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    // errorCode: one of ErrorCode; errorCodeInternal: the curl code or the HTTP status.
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

    // Starts a download. Missing folders of storagePath are created. Every outcome, including
    // invalid parameters, is reported through the callbacks from a later pump, never from here.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                                               const std::string& identifier = "");
    // Tasks started and not yet reported.
    size_t runningTasks() const;

    // Milliseconds; 0 means no limit. They apply to tasks created afterwards.
    struct Timeouts {
        long connectMs = 10000;
        long totalMs = 600000;
    };
    void setTimeouts(const Timeouts& t);
    const Timeouts& getTimeouts() const;
    // What new downloaders start with.
    static void setDefaultTimeouts(const Timeouts& t);
    static Timeouts getDefaultTimeouts();

    // Largest body a download may have, in bytes (at least 1); applies to tasks created
    // afterwards.
    static constexpr int64_t kDefaultMaxFileSize = 64 * 1024 * 1024;
    void setMaxFileSize(int64_t bytes);
    int64_t getMaxFileSize() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace eng::network
