#pragma once
// Asynchronous HTTP client on libcurl's multi interface. Transfers advance from a frame hook on
// the main thread (no frame waits on the network); response callbacks run on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng::network {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    using Callback = std::function<void(HttpClient*, HttpResponse*)>;

    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type t) { type_ = t; }
    Type getRequestType() const { return type_; }
    void setRequestData(const std::string& body) { body_ = body; }
    const std::string& getRequestData() const { return body_; }
    void setHeaders(const std::vector<std::string>& h) { headers_ = h; }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    // Without a callback the request is sent and forgotten: the transfer ends as soon as the
    // answer's head has arrived, and no body is read or kept.
    void setResponseCallback(Callback cb) { callback_ = std::move(cb); }
    const Callback& getCallback() const { return callback_; }
    // Largest answer body kept for the callback, in bytes. An answer announcing more, or
    // growing past it, ends the transfer as a failure ("response body over N bytes").
    static constexpr size_t kDefaultMaxResponseSize = 1024 * 1024;
    void setMaxResponseSize(size_t bytes) { maxResponse_ = bytes; }
    size_t getMaxResponseSize() const { return maxResponse_; }

private:
    std::string url_, body_, tag_;
    Type type_ = Type::GET;
    size_t maxResponse_ = kDefaultMaxResponseSize;
    std::vector<std::string> headers_;
    Callback callback_;
};

class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* req);
    ~HttpResponse() override;
    HttpRequest* getHttpRequest() const { return request_; }
    bool isSucceed() const { return succeed_; }
    long getResponseCode() const { return code_; }
    std::vector<char>* getResponseData() { return &data_; }
    const std::string& getErrorBuffer() const { return error_; }

    // Filled by the client.
    void setSucceed(bool s) { succeed_ = s; }
    void setResponseCode(long c) { code_ = c; }
    void setErrorBuffer(const std::string& e) { error_ = e; }

private:
    HttpRequest* request_;
    bool succeed_ = false;
    long code_ = 0;
    std::vector<char> data_;
    std::string error_;
};

class HttpClient {
public:
    static HttpClient* getInstance();
    static void destroyInstance();

    // Retains the request until its transfer ends; the caller may release its own reference
    // right after sending. Only http:// and https:// addresses are accepted; others complete
    // at once (on the next pump) as a failure.
    void send(HttpRequest* request);

    // Seconds. Defaults: connect 10, whole transfer 60.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const;
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const;

    // Advances all transfers without blocking and delivers finished callbacks. Registered as a
    // frame hook; tests may call it directly.
    void pump();
    size_t pendingCount() const;

    // Observers of every request sent (the automation interface records them).
    using SendObserver = std::function<void(const HttpRequest&)>;
    int addSendObserver(SendObserver obs);
    void removeSendObserver(int id);

    struct Impl;

private:
    HttpClient();
    ~HttpClient();
    Impl* impl_;
};

} // namespace eng::network
