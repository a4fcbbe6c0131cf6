#pragma once
// One libcurl multi handle shared by the HTTP client and the downloaders. It is advanced from a
// frame hook (registered on first use) without ever waiting on a socket, and it hands finished
// transfers to their owners on the main thread.
#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eng::network {

class CurlMulti {
public:
    // Called once when a transfer ends; the easy handle is cleaned up right after it returns.
    using Done = std::function<void(CURL* easy, CURLcode result)>;

    static CurlMulti& instance();

    // Takes ownership of `easy` and starts it. Returns a transfer id for cancel().
    uint64_t add(CURL* easy, Done done);
    // Stops a transfer without calling its Done handler. Unknown ids are ignored.
    void cancel(uint64_t id);
    // Runs `job` at the start of the next pump (used to report errors never synchronously).
    void post(std::function<void()> job);

    // Advances every transfer without blocking and delivers finished ones. To keep each call
    // short when many transfers start or end together, it starts at most kStartsPerPump new
    // transfers and stops delivering once kDeliveryBudget has been spent (at least one is
    // delivered per call); the rest wait for the next frame.
    void pump();
    static constexpr size_t kStartsPerPump = 1;
    static constexpr double kDeliveryBudgetSeconds = 0.0003;
    size_t activeCount() const { return transfers_.size(); }

    // Applies the settings every transfer shares: protocols limited to http and https, redirects
    // bounded and followed only to https (a redirect may not downgrade a request, whose address
    // can carry keys or a family's details, to plain HTTP), no signals, the timeouts given in
    // milliseconds.
    static void applyCommonOptions(CURL* easy, long connectTimeoutMs, long totalTimeoutMs);
    // Lets redirects lead to plain http as well, for tests against a loopback server (which has
    // no TLS); the game never calls it. Applies to transfers created afterwards.
    static void setPlainHttpRedirectsAllowed(bool allowed);
    // scheme://host/path without query or fragment: safe to log (queries may carry keys).
    static std::string redactedUrl(const std::string& url);
    // True for http:// and https:// addresses (case-insensitive scheme).
    static bool isHttpUrl(const std::string& url);

private:
    CurlMulti();
    ~CurlMulti() = default;  // never called: the instance lives for the whole process

    struct Transfer {
        CURL* easy;
        Done done;
        bool inMulti = false;
    };
    CURLM* multi_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Transfer> transfers_;
    std::deque<uint64_t> waiting_;                      // added, not yet handed to curl
    std::deque<std::pair<uint64_t, CURLcode>> ended_;  // finished, not yet delivered
    std::vector<std::function<void()>> posted_;
};

} // namespace eng::network
