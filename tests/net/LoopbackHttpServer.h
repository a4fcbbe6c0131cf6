/*
 * Binds a listening socket to a free loopback port and records each complete request before
 * passing it, with a Connection to answer on, to the given handler. An accept thread starts a
 * thread per connection, which reads, records, runs the handler and closes the socket. The record
 * and the list of threads share one mutex. An atomic stop flag ends the accept loop, unfinished
 * reads and waits inside handlers. Destruction joins all those threads, so a handler must return
 * once the server is stopping.
 */
#pragma once
// A small threaded HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. One request per
// connection ("Connection: close"); each connection runs the handler on its own thread, so a
// handler may stall or trickle bytes without holding up the others.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

struct HttpRequestSeen {
    std::string method;
    std::string path;  // with query
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// Borrows the socket and the server's stop flag: serve() closes the socket after the handler
// returns, so a handler must not keep the Connection.
class Connection {
public:
    Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // Sends everything; false when the peer has gone.
    bool send(const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            // A send may take just part of the bytes, hence the offset. MSG_NOSIGNAL turns a write
            // to a closed peer into an error; otherwise SIGPIPE could end the whole test process.
            ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }
    // Each line in extraHeaders must bring its own line break, as in "Location: /ok\r\n", because
    // the blank line that ends the head follows directly.
    void respond(int status, const std::string& body, const std::string& extraHeaders = "") {
        send("HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
    }
    // Waits until the server stops or `ms` elapse; true when the server is stopping.
    bool waitStopping(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping_) {
            if (std::chrono::steady_clock::now() >= end) return false;
            // Sleeps in steps of at most 5 ms, so a long wait such as 30000 ms still ends soon
            // after the server begins to stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
        }
        return true;
    }
    bool stopping() const { return stopping_; }

private:
    static const char* reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default: return "Status";
        }
    }
    int fd_;
    const std::atomic<bool>& stopping_;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<void(const HttpRequestSeen&, Connection&)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
        addr.sin_port = 0;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listenFd_, 128);
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because the loop uses the listening socket at once.
        acceptThread_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHttpServer() {
        stopping_ = true;
        // Joined before the socket is closed, so the loop never polls a closed descriptor, and
        // before the swap below, so no connection thread can be added after it.
        acceptThread_.join();
        ::close(listenFd_);
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Taken out under the lock but joined outside it: serve() needs the same mutex to
            // record its request, and joining while holding it could deadlock.
            threads.swap(connThreads_);
        }
        for (auto& t : threads) t.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy, so the caller can read it while connection threads go on recording.
    std::vector<HttpRequestSeen> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    size_t requestCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }

    // A port on 127.0.0.1 that nothing listens on (connections to it are refused).
    static int unusedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

    // True when something on 127.0.0.1 takes connections on the port.
    static bool accepts(int port) {
        // The probe connects and closes without sending anything. If the port belongs to a
        // LoopbackHttpServer, readRequest() fails on it and no request is counted.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 20 ms timeout brings the loop back to the stop flag even when nobody connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            connThreads_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Reads one request (head and Content-Length body); false on a closed or stopped socket.
    bool readRequest(int fd, HttpRequestSeen& req) {
        std::string buf;
        size_t headEnd = std::string::npos;
        size_t need = 0;
        char chunk[4096];
        while (true) {
            // The 4 is the blank line's "\r\n\r\n". With a 40-byte head and Content-Length 5,
            // reading goes on until 49 bytes are there.
            if (headEnd != std::string::npos && buf.size() >= headEnd + 4 + need) break;
            if (stopping_) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buf.append(chunk, static_cast<size_t>(n));
            if (headEnd == std::string::npos) {
                // Searches the whole buffer, so an end of head split between two reads is still
                // found. It is parsed once; later reads only add body bytes.
                headEnd = buf.find("\r\n\r\n");
                if (headEnd == std::string::npos) continue;
                parseHead(buf.substr(0, headEnd), req);
                auto it = req.headers.find("content-length");
                if (it != req.headers.end()) need = std::stoul(it->second);
            }
        }
        req.body = buf.substr(headEnd + 4, need);
        return true;
    }

    // For "GET /ok?x=1 HTTP/1.1" the spaces are at 3 and 11, so the path is the 7 characters from
    // 4: "/ok?x=1".
    static void parseHead(const std::string& head, HttpRequestSeen& req) {
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t sp1 = first.find(' ');
        size_t sp2 = first.find(' ', sp1 + 1);
        req.method = first.substr(0, sp1);
        req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            // The last header line has no line break of its own, since readRequest() cuts the head
            // just before the blank line.
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values other than EOF.
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                size_t v = line.find_first_not_of(' ', colon + 1);
                // A repeated header keeps its last value.
                req.headers[name] = v == std::string::npos ? "" : line.substr(v);
            }
            pos = e + 2;
        }
    }

    void serve(int fd) {
        HttpRequestSeen req;
        if (readRequest(fd, req)) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the handler runs, so a request is counted even while its handler
                // stalls, and a client that has its answer can rely on the record.
                seen_.push_back(req);
            }
            Connection conn(fd, stopping_);
            handler_(req, conn);
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connThreads_;
    std::vector<HttpRequestSeen> seen_;
};

} // namespace testnet
