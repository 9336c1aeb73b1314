// The server's tree: each write applied, journaled and on disk before it is answered, and the streams it feeds.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Rules.h"
#include "platform/db/Tree.h"
#include "server/Journal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace sahm::server {

class Store {
public:
    struct Options {
        std::string folder;
        // A journal this large is folded into a new snapshot.
        uint64_t compactAfter = 16u << 20;
    };

    // Loads the newest snapshot of the folder and replays its journal. Nothing,
    // with the reason, when the files are damaged: starting empty over them
    // would lose the data.
    static std::unique_ptr<Store> open(Options options, std::string* problem);
    ~Store();

    // Nothing was stored in the folder before this start.
    bool fresh() const { return fresh_; }

    // A node's JSON text and, when asked for, its version (db::version).
    struct Value {
        std::string text;
        std::string version;
    };
    // A check of the access rules, run under the store's lock so that what it
    // looks at cannot change before the read or write it allows.
    using ReadGuard = std::function<bool(const db::Node* root)>;
    using WriteGuard = std::function<bool(const db::RuleData& data)>;

    // Nothing when `allowed` refuses.
    std::optional<Value> read(const db::Path& path, bool versioned, const ReadGuard& allowed = {}) const;
    std::string read(const db::Path& path) const;

    struct Outcome {
        enum class Kind { Saved, Conflict, Failed, Denied };
        Kind kind = Kind::Saved;
        Value current;  // Conflict: the node as it is, with its version
    };
    // Applies the write, so later reads see it; `done` runs once it is on disk
    // (Failed if the disk refused it), on the journal thread. The events it
    // causes reach their streams just before. With `ifMatch`, the write
    // applies only while the node's version is that one ("null_etag": while
    // it is absent); otherwise it is refused as Conflict, never journaled nor
    // streamed.
    // `allowed` sees the write before it is applied; Denied when it refuses.
    void write(const db::Write& write, std::function<void(Outcome)> done,
               const std::optional<std::string>& ifMatch = std::nullopt, const WriteGuard& allowed = {});

    // Receives event texts of one stream, on the journal thread.
    using Sink = std::function<void(const std::shared_ptr<const std::string>& event)>;
    // Registers a stream of `path` and gives its first "put" (the whole node),
    // taken together so that no write falls between the two.
    // Nothing registered (false) when `allowed` refuses.
    bool watch(const db::Path& path, Sink sink, std::string& firstEvent, uint64_t& id, const ReadGuard& allowed = {});
    void unwatch(uint64_t id);
    size_t streamCount() const;

    // Writes what is queued and a final snapshot.
    void stop();

private:
    explicit Store(Options options);
    bool load(std::string* problem);
    bool replay(const std::string& file, std::string* problem);
    // A write made into nodes: the paths it replaces (absolute; for a merge,
    // relative to its path too) and their new values.
    struct Prepared {
        db::Write::Kind kind;
        db::Path path;
        std::vector<std::pair<db::Path, std::unique_ptr<db::Node>>> nodes;  // relative to `path`
    };
    static Prepared prepare(const db::Write& write);
    static db::RuleData ruleData(const db::Tree& tree, const Prepared& prepared);
    using Events = std::vector<std::pair<std::vector<Sink>, std::shared_ptr<const std::string>>>;
    void apply(Prepared prepared, Events* events);
    bool compact();
    std::string snapshotFile(uint64_t generation) const;
    std::string journalFile(uint64_t generation) const;

    Options options_;
    mutable std::shared_mutex mutex_;
    db::Tree tree_;
    uint64_t generation_ = 0;
    bool fresh_ = false;
    bool stopped_ = false;
    int lockFd_ = -1;
    std::unique_ptr<Journal> journal_;

    struct Stream {
        uint64_t id;
        Sink sink;
    };
    struct Group {
        db::Path path;
        std::vector<Stream> streams;
    };
    // Streams of one node share the event text of each change.
    std::map<std::vector<std::string>, Group> streams_;
    std::map<uint64_t, std::vector<std::string>> streamPaths_;
    uint64_t nextStream_ = 1;
};

}  // namespace sahm::server
