// sahm-db's HTTP side: the database's REST and event-stream protocol and the local sign-in exchange.
#pragma once

#include "platform/auth/LocalProfile.h"
#include "platform/db/Rules.h"
#include "server/LocalProfiles.h"
#include "server/Store.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace sahm::server {

struct HttpConfig {
    std::string address = "127.0.0.1";
    unsigned short port = 8470;
    int threads = 2;
    std::chrono::seconds keepAlive{30};
    // A request must be read, and an answer written, within this time.
    std::chrono::seconds idleTimeout{60};
    size_t bodyLimit = 16u << 20;
    size_t headerLimit = 8u << 10;
    // A stream whose reader falls this far behind is closed; it resyncs when it reconnects.
    size_t streamBacklogLimit = 64u << 20;
    // What all streams together may hold for readers; past it, a stream that
    // holds more than its share is closed.
    size_t streamMemoryLimit = 256u << 20;
    std::chrono::seconds tokenLifetime{3600};
};

class HttpServer {
public:
    // `authority` may be empty: then no token is valid and sign-in is refused;
    // so is sign-in without `profiles`, which says who may sign in with an e-mail.
    HttpServer(Store& store, db::Rules rules, std::optional<auth::LocalProfileAuthority> authority,
               LocalProfiles* profiles, HttpConfig config);
    ~HttpServer();

    // Binds the address; port() then gives the port (useful with port 0).
    bool listen(std::string* problem);
    unsigned short port() const;

    // Serves on the configured number of threads until stop(); returns after.
    void run();
    // Safe from any thread and from a signal handler's asio callback.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sahm::server
