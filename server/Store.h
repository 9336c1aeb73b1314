// The server's tree: each write applied, journaled and on disk before it is
// answered or seen, and the streams it feeds.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Rules.h"
#include "platform/db/Tree.h"
#include "server/Journal.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace sahm::server {

// Writes are applied to the tree at once, so that later writes, conditions
// and rules see them, but nothing that depends on one leaves the store before
// its journal entry is on disk: answers, stream events and reads of the tree
// all wait for the flush that holds the writes they saw. A flush that fails
// takes its writes (and those queued after them) back out of the tree.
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

    // `done` gets the value once every write it reflects is on disk (at once,
    // or later on the journal thread); false when `allowed` refuses.
    bool read(const db::Path& path, bool versioned, const ReadGuard& allowed, std::function<void(Value)> done);

    struct Outcome {
        enum class Kind { Saved, Conflict, Failed, Denied };
        Kind kind = Kind::Saved;
        Value current;  // Conflict: the node as it is, with its version
    };
    // `done` runs once the write is on disk (Failed if the disk refused it:
    // then it was never seen), on the journal thread; the events it causes
    // reach their streams just before. With `ifMatch`, the write applies only
    // while the node's version is that one ("null_etag": while it is absent);
    // otherwise Conflict, never journaled nor streamed. `allowed` sees the
    // write before it is applied; Denied when it refuses.
    void write(const db::Write& write, std::function<void(Outcome)> done,
               const std::optional<std::string>& ifMatch = std::nullopt, const WriteGuard& allowed = {});

    // Receives event texts of one stream, in order: first the whole node (a
    // "put"), then each change. Called from any thread; never under the lock.
    using Sink = std::function<void(const std::shared_ptr<const std::string>& event)>;
    // Registers a stream of `path`; nothing (false) when `allowed` refuses.
    bool watch(const db::Path& path, Sink sink, uint64_t& id, const ReadGuard& allowed = {});
    void unwatch(uint64_t id);
    size_t streamCount() const;

    // Writes what is queued and a final snapshot.
    void stop();

private:
    explicit Store(Options options);
    bool load(std::string* problem);
    bool replay(const std::string& file, std::string* problem);
    void removeLeftovers();

    // A write made into nodes: the paths it replaces, relative to its path.
    struct Prepared {
        db::Write::Kind kind;
        db::Path path;
        std::vector<std::pair<db::Path, std::unique_ptr<db::Node>>> nodes;
    };
    static Prepared prepare(const db::Write& write);
    static db::RuleData ruleData(const db::Tree& tree, const Prepared& prepared);

    struct Stream {
        uint64_t id;
        Sink sink;
    };
    // The streams of one node as they were when a change was made, shared by
    // the events of every change until a stream comes or goes: a change seen
    // by a thousand streams copies none of their sinks.
    using Streams = std::shared_ptr<const std::vector<Stream>>;
    using Events = std::vector<std::pair<Streams, std::shared_ptr<const std::string>>>;
    // What puts the tree back as it was before one write.
    struct Undo {
        std::vector<std::pair<db::Path, std::unique_ptr<db::Node>>> restore;
    };
    Undo apply(Prepared prepared, Events* events);

    // Journal thread: the oldest `lines` unflushed writes are on disk, or lost.
    void flushed(size_t lines, bool durable);
    void compact();

    struct Unflushed {
        Undo undo;
        Events events;
        std::function<void(Outcome)> done;
    };
    // What waits for the flush of write `seq` (reads, conflicts, a stream's first event).
    struct Waiter {
        uint64_t seq;
        db::Path path;
        bool versioned;
        Value value;  // as it was read; read again if the writes it saw are undone
        std::function<void(Value)> done;
    };
    Value valueAt(const db::Path& path, bool versioned) const;
    // Under the lock: `done` at once (returned to run after the lock) or queued.
    std::function<void()> whenDurable(const db::Path& path, bool versioned, std::function<void(Value)> done) const;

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

    // Writes applied (journal order) and how many of them are on disk.
    uint64_t applied_ = 0, durable_ = 0;
    std::deque<Unflushed> unflushed_;
    // Added to under the shared lock too, so guarded by a mutex of its own.
    mutable std::mutex waitersMutex_;
    mutable std::deque<Waiter> waiters_;

    struct Group {
        db::Path path;
        std::vector<Stream> streams;
        Streams shared;  // made at the first change after the streams changed
    };
    // Streams of one node share the event text of each change.
    std::map<std::vector<std::string>, Group> streams_;
    std::map<uint64_t, std::vector<std::string>> streamPaths_;
    uint64_t nextStream_ = 1;
};

}  // namespace sahm::server
