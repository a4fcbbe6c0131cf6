/*
 * Downloads a URL into a temporary file beside the target and renames it into place on success.
 * createDownloadFileTask() stores a FileTransfer under a key in the shared State, then hands an
 * easy handle to CurlMulti; writeToFile() receives the body, and the completion handler sorts the
 * outcome and passes it to report(). Handlers hold the State weakly and look the key up again, so
 * a destroyed downloader or an already reported task is ignored. Early failures take the same
 * report() path through a posted job.
 */
#include "engine/network/Downloader.h"

#include "engine/base/Log.h"
#include "engine/network/CurlMulti.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace eng::network {

namespace {

// Copied into each downloader when it is constructed, so a later change does not reach existing
// ones.
Downloader::Timeouts g_defaultTimeouts;

// One running download: its task, its temporary file and what was written so far.
struct FileTransfer {
    std::shared_ptr<DownloadTask> task;
    std::string tempPath;
    FILE* file = nullptr;
    curl_off_t written = 0;
    // Taken from the downloader when the task is created; changing the maximum later does not
    // affect a running transfer.
    curl_off_t limit = 0;
    bool writeFailed = false;
    bool tooLarge = false;
    // Stays 0 for a task that failed before reaching CurlMulti, which tells the destructor there
    // is nothing to cancel.
    uint64_t curlId = 0;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Closes the temporary file; returns false when buffered data could not be written.
    bool close() {
        // Only the call that really closes the file can report a failure; a repeated call returns
        // true.
        if (!file) return true;
        bool ok = std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
    // May be called repeatedly: the cleared path keeps a second call, such as the one from the
    // destructor, from unlinking anything.
    void discard() {
        close();
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        tempPath.clear();
    }
    ~FileTransfer() { discard(); }
};

size_t writeToFile(char* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* t = static_cast<FileTransfer*>(userdata);
    size_t n = size * nmemb;
    // Checked before writing, so the file never grows past the limit. With a limit of 100 and 90
    // bytes written, a chunk of 10 is accepted, while a chunk of 20 aborts and none of it is
    // stored.
    if (t->written + static_cast<curl_off_t>(n) > t->limit) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    if (std::fwrite(ptr, 1, n, t->file) != n) {
        t->writeFailed = true;
        return 0;  // makes curl abort with CURLE_WRITE_ERROR
    }
    t->written += static_cast<curl_off_t>(n);
    return n;
}

// Creates an empty, not yet existing file next to `target`. The name is never reused by this
// process and O_EXCL refuses anything already there (including a planted link).
bool createTempFile(const std::string& target, std::string& pathOut, FILE*& fileOut) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        // For target "a.bin", process 42 and counter 0 this gives "a.bin.42-0.part". Staying in
        // the target's folder keeps both names on one file system, which rename() needs.
        std::string candidate = target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A taken name leads to another try with the next counter value. Other errors end the
            // loop at once, with errno left for the caller's message.
            if (errno == EEXIST) continue;
            return false;
        }
        fileOut = ::fdopen(fd, "wb");
        if (!fileOut) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return false;
        }
        // Set only on success, so after a failure the transfer has no path and discard() removes
        // nothing.
        pathOut = candidate;
        return true;
    }
    return false;
}

} // namespace

struct Downloader::Impl {
    // Shared so that a running report can keep it alive while a callback destroys the downloader;
    // handlers waiting elsewhere hold weak references.
    struct State {
        Downloader* owner;
        Timeouts timeouts;
        int64_t maxFileSize = kDefaultMaxFileSize;
        uint64_t nextKey = 1;
        std::map<uint64_t, std::unique_ptr<FileTransfer>> live;
    };
    std::shared_ptr<State> state;
};

Downloader::Downloader() : impl_(std::make_unique<Impl>()) {
    impl_->state = std::make_shared<Impl::State>();
    impl_->state->owner = this;
    impl_->state->timeouts = g_defaultTimeouts;
}

Downloader::~Downloader() {
    // Pending reports hold only a weak reference to the state and go quiet once it is gone;
    // running transfers are cancelled and their temporary files removed.
    auto& st = *impl_->state;
    st.owner = nullptr;
    // Cancel comes before clear(): libcurl holds raw pointers to each FileTransfer and its error
    // buffer until its handle is gone.
    for (auto& [key, t] : st.live)
        if (t->curlId) CurlMulti::instance().cancel(t->curlId);
    st.live.clear();
}

void Downloader::setTimeouts(const Timeouts& t) { impl_->state->timeouts = t; }
const Downloader::Timeouts& Downloader::getTimeouts() const { return impl_->state->timeouts; }
void Downloader::setDefaultTimeouts(const Timeouts& t) { g_defaultTimeouts = t; }
Downloader::Timeouts Downloader::getDefaultTimeouts() { return g_defaultTimeouts; }
// Values below 1 become 1, because libcurl reads a maximum size of 0 as no limit.
void Downloader::setMaxFileSize(int64_t bytes) { impl_->state->maxFileSize = bytes < 1 ? 1 : bytes; }
int64_t Downloader::getMaxFileSize() const { return impl_->state->maxFileSize; }

size_t Downloader::runningTasks() const { return impl_->state->live.size(); }

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<DownloadTask>();
    task->identifier = identifier;
    task->requestURL = url;
    task->storagePath = storagePath;

    std::shared_ptr<Impl::State> st = impl_->state;
    const uint64_t key = st->nextKey++;
    auto t = std::make_unique<FileTransfer>();
    t->task = task;
    std::weak_ptr<Impl::State> weak = st;

    // Reports the outcome of transfer `key`: it leaves the live set before any callback runs,
    // and callbacks are copied, so a callback may destroy this downloader.
    auto report = [weak, key](int code, int internal, const std::string& desc) {
        auto state = weak.lock();
        if (!state || !state->owner) return;
        auto it = state->live.find(key);
        // A key that is no longer live was already reported, so a task gets at most one callback.
        if (it == state->live.end()) return;
        std::unique_ptr<FileTransfer> tr = std::move(it->second);
        state->live.erase(it);
        std::shared_ptr<const DownloadTask> taskRef = tr->task;
        if (code == Downloader::ERROR_NO_ERROR) {
            auto cb = state->owner->onFileTaskSuccess;
            tr.reset();
            if (cb) cb(*taskRef);
        } else {
            // The temporary file is gone before the error callback runs, so the callback may start
            // a new attempt for the same target.
            tr->discard();
            tr.reset();
            auto cb = state->owner->onTaskError;
            if (cb) cb(*taskRef, code, internal, desc);
        }
    };

    // Takes t away, so callers must return straight after it. The task stays in live, and counts
    // as running, until the posted job reports it.
    auto failLater = [&](int code, int internal, const std::string& desc) {
        st->live[key] = std::move(t);
        CurlMulti::instance().post([report, code, internal, desc] { report(code, internal, desc); });
        return task;
    };

    if (url.empty() || storagePath.empty() || storagePath.back() == '/')
        return failLater(ERROR_INVALID_PARAMS, 0, "empty address or storage path");
    if (!CurlMulti::isHttpUrl(url)) {
        log("Downloader: refused %s (only http and https are supported)", CurlMulti::redactedUrl(url).c_str());
        return failLater(ERROR_INVALID_PARAMS, 0, "unsupported URL scheme");
    }

    std::error_code ec;
    fs::path parent = fs::path(storagePath).parent_path();
    // An error here is not examined; if the folder is still missing, createTempFile() fails to
    // open its file and that error is reported.
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (!createTempFile(storagePath, t->tempPath, t->file)) {
        // Saved first, since building the message could change errno.
        int err = errno;
        return failLater(ERROR_OPEN_FILE, err, "cannot create a file next to " + storagePath + ": " + std::strerror(err));
    }

    CURL* easy = curl_easy_init();
    CurlMulti::applyCommonOptions(easy, st->timeouts.connectMs, st->timeouts.totalMs);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToFile);
    // The FileTransfer lives on the heap, so this pointer and the one to errbuf stay valid when
    // ownership moves into live below.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    t->limit = static_cast<curl_off_t>(st->maxFileSize);
    // Refuses an answer whose announced length is over the limit before its body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, t->limit);

    FileTransfer* raw = t.get();
    st->live[key] = std::move(t);
    // add() only queues the transfer, so the handler cannot run before curlId is stored and raw is
    // still valid here.
    raw->curlId = CurlMulti::instance().add(easy, [weak, key, report](CURL* e, CURLcode result) {
        auto state = weak.lock();
        if (!state) return;
        auto it = state->live.find(key);
        if (it == state->live.end()) return;
        // report() destroys this object, so each branch returns right after calling it and copies
        // out beforehand what it still needs.
        FileTransfer& tr = *it->second;
        // Closing flushes the last buffered bytes, so a full disk may show up only here; it has to
        // happen before the file is judged complete.
        bool closed = tr.close();
        const std::string where = CurlMulti::redactedUrl(tr.task->requestURL);

        // The flags are tested before the general result check because an abort from writeToFile()
        // reaches this point as a libcurl write error, which would otherwise be reported as a
        // network failure.
        if (tr.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            log("Downloader: %s refused: body over %lld bytes", where.c_str(), static_cast<long long>(tr.limit));
            report(ERROR_TOO_LARGE, CURLE_FILESIZE_EXCEEDED,
                   "body over " + std::to_string(static_cast<long long>(tr.limit)) + " bytes");
            return;
        }
        if (tr.writeFailed || !closed) {
            report(ERROR_OPEN_FILE, result, "cannot write " + tr.task->storagePath);
            return;
        }
        if (result != CURLE_OK) {
            std::string desc = tr.errbuf[0] ? tr.errbuf : curl_easy_strerror(result);
            log("Downloader: %s failed: %s", where.c_str(), desc.c_str());
            report(ERROR_NETWORK, result, desc);
            return;
        }
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        // libcurl counts a 404 as a successful transfer, so the status needs its own test. The
        // error page sits in the temporary file and is discarded with it.
        if (status < 200 || status >= 300) {
            log("Downloader: %s answered HTTP %ld", where.c_str(), status);
            report(ERROR_HTTP, static_cast<int>(status), "HTTP status " + std::to_string(status));
            return;
        }
        curl_off_t expected = -1;
        curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        // The length is -1 when the server announced none, and the check is then skipped. With
        // 1000 announced and 800 written, the download fails.
        if (expected >= 0 && expected != tr.written) {
            report(ERROR_NETWORK, CURLE_PARTIAL_FILE, "body shorter than announced");
            return;
        }
        // On POSIX this replaces an existing target in one step, so readers see either the old
        // file or the complete new one.
        if (std::rename(tr.tempPath.c_str(), tr.task->storagePath.c_str()) != 0) {
            int err = errno;
            report(ERROR_RENAME, err, std::string("cannot rename onto ") + tr.task->storagePath + ": " + std::strerror(err));
            return;
        }
        tr.tempPath.clear();  // now the final file: nothing to clean up
        report(ERROR_NO_ERROR, 0, "");
    });
    return task;
}

} // namespace eng::network
