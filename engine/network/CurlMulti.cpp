/*
 * Queues libcurl transfers, drives them from a frame hook and calls their Done handlers. An added
 * transfer waits in waiting_, is handed to the multi handle by pump(), moves to ended_ when
 * libcurl reports it done, and is then delivered and cleaned up. transfers_ is the authority on
 * what is still wanted: both queues hold bare ids, and an id without an entry there is skipped.
 * Posted jobs run first in a pump, even when there are no transfers.
 */
#include "engine/network/CurlMulti.h"

#include "engine/base/FrameHooks.h"

#include <cctype>
#include <chrono>

namespace eng::network {

CurlMulti& CurlMulti::instance() {
    // Deliberately never destroyed: transfers may still be referenced while statics go away.
    static CurlMulti* self = new CurlMulti();
    return *self;
}

CurlMulti::CurlMulti() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    addFrameHook([](float) { CurlMulti::instance().pump(); });
}

uint64_t CurlMulti::add(CURL* easy, Done done) {
    uint64_t id = nextId_++;
    // The id, not the handle address, names the transfer: a handle freed by a cancel during
    // delivery may be reallocated for a new transfer at the same address.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    transfers_[id] = Transfer{easy, std::move(done), false};
    waiting_.push_back(id);
    return id;
}

// An entry with inMulti set is detached before its cleanup, as libcurl requires; one that is still
// waiting or has already ended needs only the cleanup. During its own Done handler a transfer is
// already out of the map, so cancelling it there does nothing.
void CurlMulti::cancel(uint64_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    // Stale ids left in waiting_ or ended_ are skipped when they come up.
    if (t.inMulti) curl_multi_remove_handle(multi_, t.easy);
    curl_easy_cleanup(t.easy);
}

void CurlMulti::post(std::function<void()> job) { posted_.push_back(std::move(job)); }

void CurlMulti::pump() {
    if (!posted_.empty()) {
        std::vector<std::function<void()>> jobs;
        // Swapping first lets a job post another one without disturbing this loop; the new job
        // runs in the next pump.
        jobs.swap(posted_);
        for (auto& job : jobs) job();
    }
    if (transfers_.empty()) return;

    for (size_t started = 0; started < kStartsPerPump && !waiting_.empty();) {
        uint64_t id = waiting_.front();
        waiting_.pop_front();
        auto it = transfers_.find(id);
        // A skipped id does not count as a start, so cancelled entries do not use up this pump's
        // allowance.
        if (it == transfers_.end()) continue;  // cancelled before it started
        it->second.inMulti = true;
        curl_multi_add_handle(multi_, it->second.easy);
        ++started;
    }

    int running = 0;
    curl_multi_perform(multi_, &running);

    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(priv));
        // Copied before the handle is removed, because the removal invalidates the memory msg
        // points to.
        CURLcode result = msg->data.result;
        curl_multi_remove_handle(multi_, msg->easy_handle);
        auto it = transfers_.find(id);
        // From here until delivery, cancel() must not detach the handle a second time.
        if (it != transfers_.end()) it->second.inMulti = false;
        ended_.emplace_back(id, result);
    }

    const auto start = std::chrono::steady_clock::now();
    size_t delivered = 0;
    while (!ended_.empty()) {
        // The budget is checked between deliveries, not during one. If the first handler takes 1
        // ms against a budget of 0.3 ms, it still completes and the remaining entries stay in
        // ended_ for the next pump.
        if (delivered > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                                 kDeliveryBudgetSeconds)
            break;
        auto [id, result] = ended_.front();
        ended_.pop_front();
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;  // cancelled after it ended
        Transfer t = std::move(it->second);
        transfers_.erase(it);
        if (t.done) t.done(t.easy, result);
        curl_easy_cleanup(t.easy);
        ++delivered;
    }
}

namespace {
bool g_plainHttpRedirects = false;
}

void CurlMulti::setPlainHttpRedirectsAllowed(bool allowed) { g_plainHttpRedirects = allowed; }

void CurlMulti::applyCommonOptions(CURL* easy, long connectTimeoutMs, long totalTimeoutMs) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, g_plainHttpRedirects ? "http,https" : "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // A timeout of zero or less sets nothing and leaves libcurl's own default in force.
    if (connectTimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    if (totalTimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
}

std::string CurlMulti::redactedUrl(const std::string& url) {
    size_t cut = url.find_first_of("?#");
    std::string out = url.substr(0, cut);
    // Drop user:password@ from the authority as well.
    size_t scheme = out.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t slash = out.find('/', start);
    // The search runs backwards from the first slash after the authority, so an @ in the path is
    // not taken for credentials. With start at 7 and the @ at 10, four characters are erased from
    // position 7.
    size_t at = out.rfind('@', slash == std::string::npos ? out.size() : slash);
    if (at != std::string::npos && at >= start) out.erase(start, at + 1 - start);
    return out;
}

bool CurlMulti::isHttpUrl(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace eng::network
