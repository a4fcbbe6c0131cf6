/*
 * Sends HTTP requests through CurlMulti and passes each finished response to its request's
 * callback. send() builds a Transfer that owns the response, which in turn retains the request,
 * and keeps it under a key in the shared State. appendBody() collects the body, the completion
 * handler fills in the outcome, and deliver() runs the callback before everything is released.
 * Completion handlers hold the State weakly, so those of a destroyed client do nothing.
 */
#include "engine/network/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/network/CurlMulti.h"

#include <map>
#include <memory>

namespace eng::network {

HttpResponse::HttpResponse(HttpRequest* req) : request_(req) {
    if (request_) request_->retain();
}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

namespace {

HttpClient* g_instance = nullptr;

// One request in flight. Owns the response (which holds the request) until delivery.
struct Transfer {
    HttpResponse* response = nullptr;
    curl_slist* headers = nullptr;
    uint64_t curlId = 0;  // 0 while waiting for a posted failure
    char errbuf[CURL_ERROR_SIZE] = {};
    size_t limit = 0;       // largest body kept
    bool keepBody = true;   // false for requests without a callback
    bool stoppedAtBody = false;
    bool tooLarge = false;
    ~Transfer() {
        // libcurl uses the header list without copying it, so the list has to live as long as the
        // transfer.
        if (headers) curl_slist_free_all(headers);
        if (response) response->release();
    }
};

size_t appendBody(char* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* t = static_cast<Transfer*>(userdata);
    size_t n = size * nmemb;
    // For an empty chunk 0 is the full count, so this is success and not an abort.
    if (n == 0) return 0;
    if (!t->keepBody) {
        // Nobody reads the answer: the head has arrived, the transfer can end here.
        t->stoppedAtBody = true;
        return 0;
    }
    auto* data = t->response->getResponseData();
    // With a limit of 10 and 8 bytes held, a chunk of 2 still fits, while a chunk of 3 aborts the
    // transfer without being added.
    if (data->size() + n > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    data->insert(data->end(), ptr, ptr + n);
    return n;
}

// Owns the transfer for the length of the callback, so response and request stay valid during it.
// A callback that wants to keep the response longer has to retain it.
void deliver(HttpClient* client, std::unique_ptr<Transfer> t) {
    HttpResponse* response = t->response;
    HttpRequest* request = response->getHttpRequest();
    // The callback is copied: it may drop the request's last other reference or even the client.
    HttpRequest::Callback cb = request->getCallback();
    if (cb) cb(client, response);
    // t goes out of scope here and releases the response and with it the request.
}

} // namespace

struct HttpClient::Impl {
    struct State {
        int connectTimeout = 10;
        int readTimeout = 60;
        uint64_t nextKey = 1;
        std::map<uint64_t, std::unique_ptr<Transfer>> live;
        std::map<int, SendObserver> observers;
        int nextObserverId = 1;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

HttpClient* HttpClient::getInstance() {
    if (!g_instance) g_instance = new HttpClient();
    return g_instance;
}

void HttpClient::destroyInstance() {
    HttpClient* c = g_instance;
    // Cleared before the delete, so a getInstance() call made during destruction creates a new
    // client instead of returning the dying one.
    g_instance = nullptr;
    delete c;
}

HttpClient::HttpClient() : impl_(new Impl) {}

HttpClient::~HttpClient() {
    // Transfers still running are dropped without calling their callbacks.
    auto& live = impl_->state->live;
    // Cancelling first makes libcurl let go of the error buffer, header list and write target that
    // clear() then frees.
    for (auto& [key, t] : live)
        if (t->curlId) CurlMulti::instance().cancel(t->curlId);
    live.clear();
    delete impl_;
}

void HttpClient::setTimeoutForConnect(int seconds) { impl_->state->connectTimeout = seconds; }
int HttpClient::getTimeoutForConnect() const { return impl_->state->connectTimeout; }
void HttpClient::setTimeoutForRead(int seconds) { impl_->state->readTimeout = seconds; }
int HttpClient::getTimeoutForRead() const { return impl_->state->readTimeout; }

// Includes refused requests whose failure is still posted; a request being delivered has already
// left the set.
size_t HttpClient::pendingCount() const { return impl_->state->live.size(); }

int HttpClient::addSendObserver(SendObserver obs) {
    auto& st = *impl_->state;
    // Ids count up and are not reused, so a stale id cannot remove a newer observer.
    int id = st.nextObserverId++;
    st.observers[id] = std::move(obs);
    return id;
}

void HttpClient::removeSendObserver(int id) { impl_->state->observers.erase(id); }

void HttpClient::pump() { CurlMulti::instance().pump(); }

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    std::shared_ptr<Impl::State> st = impl_->state;
    {
        // Observers run inside send() and before the URL check, so they also see requests that are
        // then refused. One removed during the loop is still called in this round, because the
        // loop walks the copy.
        auto observers = st->observers;  // an observer may remove itself
        for (auto& [id, obs] : observers) obs(*request);
    }

    auto t = std::make_unique<Transfer>();
    t->response = new HttpResponse(request);  // retains the request until delivery
    const uint64_t key = st->nextKey++;
    std::weak_ptr<Impl::State> weak = st;

    // Completes the transfer identified by key: takes it out of the live set first, so that
    // the callback may send, destroy the client, or release everything it likes.
    auto finish = [weak, key](auto fill) {
        auto state = weak.lock();
        if (!state) return;
        auto it = state->live.find(key);
        if (it == state->live.end()) return;
        std::unique_ptr<Transfer> tr = std::move(it->second);
        state->live.erase(it);
        fill(*tr);
        deliver(g_instance, std::move(tr));
    };

    const std::string& url = request->getUrl();
    if (!CurlMulti::isHttpUrl(url)) {
        log("HttpClient: refused %s (only http and https are supported)", CurlMulti::redactedUrl(url).c_str());
        st->live[key] = std::move(t);
        // Posted so that the callback does not run inside send(), just as for a request that
        // reaches the network.
        CurlMulti::instance().post([finish] {
            finish([](Transfer& tr) {
                tr.response->setSucceed(false);
                tr.response->setResponseCode(0);
                tr.response->setErrorBuffer("unsupported URL scheme");
            });
        });
        return;
    }

    CURL* easy = curl_easy_init();
    // Seconds become milliseconds, so 60 turns into 60000. The read timeout is passed as the limit
    // for the whole transfer, not for a pause between chunks.
    CurlMulti::applyCommonOptions(easy, st->connectTimeout * 1000L, st->readTimeout * 1000L);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    // Decided at send time: a callback set on the request afterwards would get a response without
    // a body.
    t->keepBody = static_cast<bool>(request->getCallback());
    t->limit = request->getMaxResponseSize();
    // Left out when the body is unwanted, since a large announced length would otherwise fail a
    // request whose body is dropped anyway.
    if (t->keepBody) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->limit));
    for (auto& h : request->getHeaders()) t->headers = curl_slist_append(t->headers, h.c_str());
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    if (request->getRequestType() == HttpRequest::Type::POST) {
        const std::string& body = request->getRequestData();
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must be set before the copy below. libcurl would otherwise measure the body as
        // a C string and cut it at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }

    Transfer* raw = t.get();
    st->live[key] = std::move(t);
    // live holds the transfer before libcurl gets pointers into use, and add() only queues it, so
    // raw is still valid when the id is stored.
    raw->curlId = CurlMulti::instance().add(easy, [finish](CURL* e, CURLcode result) {
        finish([e, result](Transfer& tr) {
            // Stays 0 when the transfer ended before any response arrived.
            long code = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
            tr.response->setResponseCode(code);
            const std::string where = CurlMulti::redactedUrl(tr.response->getHttpRequest()->getUrl());
            CURLcode rc = result;
            // appendBody() ends an unwanted body by returning 0, which libcurl reports as a write
            // error. The flag tells that planned stop from a real failure, and the status code
            // then decides success.
            if (rc == CURLE_WRITE_ERROR && tr.stoppedAtBody) rc = CURLE_OK;  // the body was not wanted
            // Tested before the general error branch, because exceeding the limit in appendBody()
            // also arrives as a write error. The partial body is cleared so the callback cannot
            // take it for a full answer.
            if (tr.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
                tr.response->setSucceed(false);
                tr.response->getResponseData()->clear();
                tr.response->setErrorBuffer("response body over " + std::to_string(tr.limit) + " bytes");
                log("HttpClient: %s failed: %s", where.c_str(), tr.response->getErrorBuffer().c_str());
            } else if (rc != CURLE_OK) {
                tr.response->setSucceed(false);
                // The buffer holds libcurl's specific message when there is one; otherwise the
                // general text for the code is used.
                tr.response->setErrorBuffer(tr.errbuf[0] ? tr.errbuf : curl_easy_strerror(rc));
                log("HttpClient: %s failed: %s", where.c_str(), tr.response->getErrorBuffer().c_str());
            } else if (code < 200 || code >= 300) {
                // Unlike the size failure above, the body is kept, so the callback can read the
                // server's error answer.
                tr.response->setSucceed(false);
                tr.response->setErrorBuffer("HTTP status " + std::to_string(code));
            } else {
                tr.response->setSucceed(true);
            }
        });
    });
}

} // namespace eng::network
