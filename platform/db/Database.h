// The realtime database as the game sees it: references, one-time reads, writes and change notices.
#pragma once

#include "platform/db/Path.h"
#include "platform/db/Tree.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sahm::db {

// A node as read: its key ("" for the root), whether it holds anything, and
// its value as JSON text ("null" when it does not exist).
struct Snapshot {
    std::string key;
    bool exists = false;
    std::string json = "null";
};

struct ReadResult {
    bool ok = false;  // false: refused, denied or unreachable; `error` says why
    Snapshot snapshot;
    std::string error;
};

struct WriteResult {
    bool ok = false;
    std::string error;
};

// The version of a node as the database names it (the hosted database's ETag):
// opaque text, equal for equal values. `absentVersion` names a node that does
// not exist, so a write conditional on it only creates.
inline constexpr std::string_view absentVersion = "null_etag";

struct VersionedRead {
    bool ok = false;
    Snapshot snapshot;
    std::string version;
    std::string error;
};

// How a conditional write ended. On a conflict `current` and `version` hold
// the node as it is now, so the caller can judge again without another read.
// Committed: `current` is what was written, and `version` its version when
// the database names it in its answer (empty when it does not).
enum class Commit { Committed, Conflict, Failed };
struct ConditionalResult {
    Commit status = Commit::Failed;
    Snapshot current;
    std::string version;
    std::string error;
};

// A transaction's update: given the node as it is, the JSON text it should
// become ("null" removes it), or nothing to give up without writing.
using TransactionUpdate = std::function<std::optional<std::string>(const Snapshot& current)>;
struct TransactionResult {
    enum class End { Committed, Aborted, Failed };
    End end = End::Failed;
    Snapshot snapshot;  // what was written (Committed) or last seen (Aborted)
    int attempts = 0;
    std::string error;
    bool committed() const { return end == End::Committed; }
};

// Every completion and notice runs on the frame thread, from the completions queue.
using ReadDone = std::function<void(const ReadResult&)>;
using WriteDone = std::function<void(const WriteResult&)>;
using Notice = std::function<void(const Snapshot&)>;
using Cancelled = std::function<void(const std::string& error)>;
using VersionedReadDone = std::function<void(const VersionedRead&)>;
using ConditionalDone = std::function<void(const ConditionalResult&)>;
using TransactionDone = std::function<void(const TransactionResult&)>;

// The signed-in user as a backend needs it. A local tree trusts `uid`; a
// server is only shown `idToken`.
struct AuthToken {
    std::string uid;
    std::string idToken;
    std::chrono::system_clock::time_point expiresAt;
};
// Asked for a token whenever the current one is missing or about to expire
// (`forceRefresh` then asks for a new one rather than a cached one). Runs on
// the backend's own thread, so it must not wait for the frame thread. Nothing
// means nobody is signed in.
using TokenProvider = std::function<std::optional<AuthToken>(bool forceRefresh)>;

enum class Event { Value, ChildAdded, ChildRemoved };

// Shared by a subscription handle and its backend; notices already queued are
// dropped once it is no longer active.
struct SubscriptionState {
    std::atomic<bool> active{true};
    std::function<void()> detach;
};

// A live subscription; it ends when ended or destroyed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<SubscriptionState> state) : state_(std::move(state)) {}
    Subscription(Subscription&& other) noexcept : state_(std::move(other.state_)) {}
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { end(); }

    void end();
    bool active() const { return state_ && state_->active; }

private:
    std::shared_ptr<SubscriptionState> state_;
};

// A write as a backend carries it out.
struct Write {
    enum class Kind { Set, Update, Remove };
    Kind kind = Kind::Set;
    Path path;
    // Set: the new value. Update: an object whose keys are paths relative to
    // `path` ("a" or "a/b") and whose values replace those nodes.
    Json data;
};

class Reference;

// One client of a database. Backends implement the four operations; game code
// goes through Reference.
class Database : public std::enable_shared_from_this<Database> {
public:
    virtual ~Database() = default;

    Reference root();
    // A reference by a slash-separated path of keys, each checked: for paths
    // fixed in code. A name that comes from a player goes through child(), so
    // a '/' in it is refused instead of taken for a separator.
    Reference at(std::string_view slashPath);

    virtual void setTokenProvider(TokenProvider provider) = 0;

    // `path` is always made of valid keys and `write.data` of stored-ready JSON.
    virtual void read(const Path& path, ReadDone done) = 0;
    virtual void write(Write write, WriteDone done) = 0;
    virtual Subscription subscribe(const Path& path, Event event, Notice notice, Cancelled cancelled) = 0;

    // A read that also names the node's version.
    virtual void readVersioned(const Path& path, VersionedReadDone done) = 0;
    // A Set or Remove applied only while the node still has `version`
    // (`absentVersion`: only while it does not exist). The check and the
    // write are one step: no other write can come between them.
    virtual void writeIf(Write write, std::string version, ConditionalDone done) = 0;
    // How far the database's clock runs ahead of this machine's, learnt from
    // its answers; zero until known, and always zero for an in-process tree.
    virtual std::chrono::milliseconds serverClockOffset() const { return {}; }
};

// A node of the database by its path. A reference built from a key the
// database refuses (empty, . $ # [ ] /, control characters) addresses nothing:
// every operation on it fails with a log line, so a hostile room or player
// name can never reach another node.
class Reference {
public:
    Reference() = default;
    Reference(std::shared_ptr<Database> db, Path path) : db_(std::move(db)), path_(std::move(path)) {}

    Reference child(std::string_view key) const;
    Reference child(long long index) const;

    bool valid() const { return db_ && problem_.empty(); }
    const std::string& problem() const { return problem_; }
    // "/Lobby5/Room/Game", for log lines.
    std::string path() const;
    std::string key() const { return path_.key(); }

    void get(ReadDone done) const;
    // Replaces the node by a JSON value; `null` removes it.
    void setJson(std::string_view json, WriteDone done = {}) const;
    void setText(std::string_view text, WriteDone done = {}) const;
    void setInt(long long value, WriteDone done = {}) const;
    // Replaces the children named in a JSON object (keys may be paths "a/b").
    void update(std::string_view jsonObject, WriteDone done = {}) const;
    void remove(WriteDone done = {}) const;

    // Conditional forms, for data several players write at once.
    void getVersioned(VersionedReadDone done) const;
    void setJsonIf(std::string_view version, std::string_view json, ConditionalDone done) const;
    void removeIf(std::string_view version, ConditionalDone done) const;
    // Reads with version, runs `update` on the frame thread, writes on
    // condition and starts again on a conflict, at most `maxAttempts` times.
    // Each round of a race lets one writer through, so the default lets a full
    // room of 30 players who all write at once get through.
    void transaction(TransactionUpdate update, TransactionDone done, int maxAttempts = 50) const;

    // The value notice comes once with the current value, then after each
    // change. Child notices come for the existing children first, in key
    // order, then for each child as it appears or goes.
    Subscription onValue(Notice notice, Cancelled cancelled = {}) const;
    Subscription onChildAdded(Notice notice, Cancelled cancelled = {}) const;
    Subscription onChildRemoved(Notice notice, Cancelled cancelled = {}) const;

private:
    Reference refused(std::string why) const;
    bool refuse(const char* operation, const std::function<void(const std::string&)>& fail) const;
    void writeValue(const char* operation, Write write, WriteDone done) const;
    void writeIfValue(const char* operation, Write write, std::string_view version, ConditionalDone done) const;
    // Parses and checks a value as the database would store it here; calls
    // `fail` (after a log line) when it refuses it.
    bool storedValue(std::string_view json, Json& value, const std::function<void(const std::string&)>& fail) const;
    Subscription watch(Event event, Notice notice, Cancelled cancelled) const;

    std::shared_ptr<Database> db_;
    Path path_;
    std::string problem_;
    std::string shownPath_;  // the path as asked for, when refused
};

// The message of a failed operation, posted to the frame thread.
void postReadFailure(ReadDone done, std::string error);
void postWriteResult(WriteDone done, bool ok, std::string error = {});
void postConditionalFailure(ConditionalDone done, std::string error);

}  // namespace sahm::db
