#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) for tests of downloads: each
// path answers with a fixed status and body, or holds the connection open without answering.
// One thread accepts and serves connections one at a time; the destructor stops it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace sc::test {

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        bool hang = false;          // read the request, then never answer
        bool declareLength = true;  // send Content-Length (false: the body ends when the connection closes)
    };

    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("no socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void route(const std::string& path, Response response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }

    // An address on loopback where nothing listens: a port this server had and let go.
    static std::string unreachableUrl() {
        int port = 0;
        {
            LoopbackHttpServer gone;
            port = gone.port_;
        }
        return "http://127.0.0.1:" + std::to_string(port) + "/ad-config.json";
    }

private:
    // Waits for `fd` to be readable, looking at the stop flag between short polls.
    bool readable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve() {
        while (readable(listener_)) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!readable(client)) return;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, size_t(n));
            if (request[0] == '\x16') return;  // a TLS handshake: this server speaks plain HTTP only
        }
        ++requests_;
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Response response{404, "not found"};
        {
            std::lock_guard lock(mutex_);
            if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
        }
        if (response.hang) {
            // Holds the connection until the client gives up or the server stops.
            while (readable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nConnection: close\r\n";
        if (response.declareLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        head += "Content-Type: application/json\r\n\r\n";
        if (!sendAll(client, head)) return;
        sendAll(client, response.body);
    }

    static bool sendAll(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;  // the client went away (a capped download does)
            sent += size_t(n);
        }
        return true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<int> requests_ = 0;
    std::mutex mutex_;
    std::map<std::string, Response> routes_;
    std::thread thread_;
};

}  // namespace sc::test
