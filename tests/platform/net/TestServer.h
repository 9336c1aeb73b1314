// A cpp-httplib server on 127.0.0.1 with a free port, and a wait that drains the frame queue.
#pragma once

#include "platform/engine/Completions.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace sahm::testing {

class TestServer {
public:
    httplib::Server http;

    // Routes are added to `http` before start().
    void start() {
        port_ = http.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http.listen_after_bind(); });
        // stop() only reaches a server whose accept loop has begun.
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~TestServer() {
        if (thread_.joinable()) {
            http.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int port_ = 0;
    std::thread thread_;
};

// Runs the frame queue until `done` holds or the time is up, as the frame loop would.
inline bool drainUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        completions().drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    completions().drain();
    return done();
}

// An address on which nothing listens: a port that was free a moment ago.
inline std::string closedAddress() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

}  // namespace sahm::testing
