// The database over HTTP: the hosted database's REST and event-stream protocol, which sahm-db speaks too.
#pragma once

#include "platform/db/Database.h"

#include <chrono>
#include <memory>
#include <string>

namespace sahm::db {

struct RestOptions {
    // "https://NAME.firebaseio.com" or a sahm-db such as "http://127.0.0.1:8470".
    std::string url;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds requestTimeout{30000};
    // Servers send a keep-alive every 30 s; a stream silent for longer is dead.
    std::chrono::seconds streamSilence{90};
    // Reconnecting waits this long after a drop, doubling up to `retryLongest`.
    std::chrono::milliseconds retryFirst{250};
    std::chrono::milliseconds retryLongest{30000};
    // A token this close to its expiry is renewed before it is sent.
    std::chrono::seconds refreshBefore{300};
};

// One worker thread drives every transfer of the client through one libcurl
// multi handle. Subscriptions at or below a node that is already streamed
// share its connection, so a lobby and all its room views hold one stream.
class RestDatabase final : public Database {
public:
    static std::shared_ptr<RestDatabase> create(RestOptions options);
    ~RestDatabase() override;

    void setTokenProvider(TokenProvider provider) override;
    void read(const Path& path, ReadDone done) override;
    void write(Write write, WriteDone done) override;
    Subscription subscribe(const Path& path, Event event, Notice notice, Cancelled cancelled) override;
    void readVersioned(const Path& path, VersionedReadDone done) override;
    void writeIf(Write write, std::string version, ConditionalDone done) override;
    std::chrono::milliseconds serverClockOffset() const override;

    // Event-stream connections open or being opened right now.
    size_t openStreams() const;

    struct Impl;

private:
    explicit RestDatabase(RestOptions options);

    std::shared_ptr<Impl> impl_;
};

}  // namespace sahm::db
