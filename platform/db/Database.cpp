/*
 * Turns calls on a Reference into checked operations on the Database behind it. A bad key does not
 * throw: it yields a refused Reference that carries its problem, and an operation on it logs the
 * reason and posts the failure to the completions. A bad value takes the same route through a
 * refused copy. Accepted operations go to the Database with the path filled in. Transactions are
 * built on top as one versioned read followed by conditional writes, repeated on conflict up to a
 * limit.
 */
#include "platform/db/Database.h"

#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace sahm::db {

namespace {

// Keys that were refused may hold control characters; keep log lines on one line.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // A newline (0x0A) comes out as the four characters \x0A; with the terminator that takes 5
        // of the 8 bytes in code.
        if (u < 0x20 || u == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", u);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The subscription held so far is ended first; overwriting its state would lose the means
        // to detach it.
        end();
        state_ = std::move(other.state_);
    }
    return *this;
}

void Subscription::end() {
    // The exchange lets one caller see the switch from active to inactive, so detach runs at most
    // once for a state, and active is already false when it runs.
    if (state_ && state_->active.exchange(false) && state_->detach) state_->detach();
    state_.reset();
}

// With no callback nothing is posted. Otherwise the callback and the error move into the posted
// task, which builds the result when it runs.
void postReadFailure(ReadDone done, std::string error) {
    if (!done) return;
    completions().post([done = std::move(done), error = std::move(error)] {
        ReadResult result;
        result.error = error;
        done(result);
    });
}

void postWriteResult(WriteDone done, bool ok, std::string error) {
    if (!done) return;
    completions().post([done = std::move(done), ok, error = std::move(error)] { done(WriteResult{ok, error}); });
}

void postConditionalFailure(ConditionalDone done, std::string error) {
    if (!done) return;
    completions().post([done = std::move(done), error = std::move(error)] {
        ConditionalResult result;
        result.error = error;
        done(result);
    });
}

// shared_from_this needs the Database to be owned by a shared_ptr already; the Reference then
// shares that ownership.
Reference Database::root() { return Reference(shared_from_this(), Path()); }

Reference Database::at(std::string_view slashPath) {
    Reference ref = root();
    size_t start = 0;
    while (start <= slashPath.size()) {
        size_t end = slashPath.find('/', start);
        if (end == std::string_view::npos) end = slashPath.size();
        std::string_view key = slashPath.substr(start, end - start);
        bool edge = start == 0 || end == slashPath.size();
        // Empty pieces at either end are skipped, so "/a/b/" gives a and b, and an empty path
        // gives the root. An empty piece in the middle, as in "a//b", goes to child to be judged
        // there.
        if (!(key.empty() && edge)) ref = ref.child(key);
        start = end + 1;
    }
    return ref;
}

Reference Reference::refused(std::string why) const {
    Reference out = *this;
    out.problem_ = std::move(why);
    return out;
}

Reference Reference::child(std::string_view key) const {
    // The first problem stays and further keys just lengthen the path shown in messages, so a
    // chain of child calls needs no checks in between.
    if (!problem_.empty()) {
        Reference out = *this;
        out.shownPath_ += "/" + printable(key);
        return out;
    }
    std::string why = keyProblem(key);
    if (!why.empty()) {
        Reference out = refused("key \"" + printable(key) + "\" " + why);
        // path_ still ends at the parent, so the shown path is put together here with the refused
        // key.
        out.shownPath_ = (path_.isRoot() ? std::string() : path_.str()) + "/" + printable(key);
        return out;
    }
    return Reference(db_, path_.child(std::string(key)));
}

Reference Reference::child(long long index) const { return child(std::to_string(index)); }

std::string Reference::path() const { return problem_.empty() ? path_.str() : shownPath_; }

// Returns true when the operation must stop. fail runs before this returns, so callers may pass
// lambdas that capture their locals by reference, and move done on afterwards.
bool Reference::refuse(const char* operation, const std::function<void(const std::string&)>& fail) const {
    std::string why = problem_;
    if (why.empty() && !db_) why = "no database";
    if (why.empty()) return false;
    Log::error(std::string("database: ") + operation + " of " + path() + " refused: " + why);
    fail(why);
    return true;
}

void Reference::get(ReadDone done) const {
    if (refuse("read", [&](const std::string& why) { postReadFailure(done, why); })) return;
    db_->read(path_, std::move(done));
}

void Reference::writeValue(const char* operation, Write write, WriteDone done) const {
    auto fail = [&](const std::string& why) { postWriteResult(done, false, why); };
    if (refuse(operation, fail)) return;
    // The path is filled in here, after the check, which is why callers build their Write with an
    // empty one.
    write.path = path_;
    db_->write(std::move(write), std::move(done));
}

void Reference::setJson(std::string_view json, WriteDone done) const {
    Json value;
    if (!storedValue(json, value, [&](const std::string& why) { postWriteResult(done, false, why); })) return;
    writeValue("write", Write{Write::Kind::Set, {}, std::move(value)}, std::move(done));
}

void Reference::setText(std::string_view text, WriteDone done) const {
    writeValue("write", Write{Write::Kind::Set, {}, Json(std::string(text))}, std::move(done));
}

void Reference::setInt(long long value, WriteDone done) const {
    writeValue("write", Write{Write::Kind::Set, {}, Json(value)}, std::move(done));
}

void Reference::update(std::string_view jsonObject, WriteDone done) const {
    std::string why;
    auto value = parseJson(jsonObject, &why);
    if (value && !value->is_object()) why = "the value is not a JSON object";
    if (value && why.empty()) {
        std::vector<Path> targets;
        for (auto it = value->begin(); it != value->end() && why.empty(); ++it) {
            std::string problem;
            auto rel = Path::parse(it.key(), &problem);
            if (!rel || rel->isRoot()) {
                why = rel ? "an empty path is not a child" : problem;
                break;
            }
            for (const auto& other : targets) {
                // Both directions are tested since either path may come first: "a" and "a/b" in
                // one update would write to the same place twice.
                if (other.contains(*rel) || rel->contains(other)) why = "\"" + it.key() + "\" overlaps another path";
            }
            size_t depth = path_.size() + rel->size();
            // The value may use the depth left below its target: at depth 3, the key "a/b" leaves
            // maxDepth - 5. The subtraction is unsigned, so without the comparison it could wrap
            // to a huge allowance.
            std::string valueWhy = storeProblem(it.value(), depth < maxDepth ? maxDepth - depth : 0);
            if (!valueWhy.empty()) why = "the value of \"" + it.key() + "\" " + valueWhy;
            targets.push_back(std::move(*rel));
        }
    }
    if (!why.empty()) {
        Reference bad = refused(why);
        // The copy's shownPath_ is empty unless this reference was refused before, so it is set
        // for the log line. writeValue then takes the refusal route, and the empty Write goes
        // nowhere.
        bad.shownPath_ = path();
        bad.writeValue("update", {}, std::move(done));
        return;
    }
    writeValue("update", Write{Write::Kind::Update, {}, std::move(*value)}, std::move(done));
}

void Reference::remove(WriteDone done) const {
    writeValue("removal", Write{Write::Kind::Remove, {}, nullptr}, std::move(done));
}

void Reference::getVersioned(VersionedReadDone done) const {
    auto fail = [&](const std::string& why) {
        if (done) completions().post([done, why] { done(VersionedRead{false, {}, {}, why}); });
    };
    if (refuse("read", fail)) return;
    db_->readVersioned(path_, std::move(done));
}

// On true, value holds the parsed JSON. On false, the problem has been logged and fail has been
// called, so the caller just returns.
bool Reference::storedValue(std::string_view json, Json& value, const std::function<void(const std::string&)>& fail) const {
    std::string why;
    auto parsed = parseJson(json, &why);
    if (parsed) {
        why = storeProblem(*parsed, path_.size() < maxDepth ? maxDepth - path_.size() : 0);
    }
    if (why.empty()) {
        value = std::move(*parsed);
        return true;
    }
    Reference bad = refused("the value " + why);
    bad.shownPath_ = path();
    bad.refuse("write", fail);
    return false;
}

void Reference::writeIfValue(const char* operation, Write write, std::string_view version, ConditionalDone done) const {
    auto fail = [&](const std::string& why) { postConditionalFailure(done, why); };
    if (refuse(operation, fail)) return;
    write.path = path_;
    db_->writeIf(std::move(write), std::string(version), std::move(done));
}

void Reference::setJsonIf(std::string_view version, std::string_view json, ConditionalDone done) const {
    Json value;
    if (!storedValue(json, value, [&](const std::string& why) { postConditionalFailure(done, why); })) return;
    writeIfValue("conditional write", Write{Write::Kind::Set, {}, std::move(value)}, version, std::move(done));
}

void Reference::removeIf(std::string_view version, ConditionalDone done) const {
    writeIfValue("conditional removal", Write{Write::Kind::Remove, {}, nullptr}, version, std::move(done));
}

namespace {

// One transaction as it runs: every step happens on the frame thread.
struct Attempts : std::enable_shared_from_this<Attempts> {
    Reference ref;
    TransactionUpdate update;
    TransactionDone done;
    int maxAttempts = 0;
    int attempts = 0;

    void finish(TransactionResult::End end, Snapshot snapshot, std::string error) {
        if (!error.empty()) Log::error("database: transaction on " + ref.path() + " failed: " + error);
        if (!done) return;
        TransactionResult result;
        result.end = end;
        result.snapshot = std::move(snapshot);
        result.attempts = attempts;
        result.error = std::move(error);
        done(result);
    }

    void attempt(const Snapshot& current, const std::string& version) {
        // With maxAttempts 3, update runs up to three times; a fourth entry ends here with
        // attempts still 3 and the latest value in the snapshot.
        if (attempts >= maxAttempts) {
            finish(TransactionResult::End::Failed, current,
                   "gave up after " + std::to_string(attempts) + " attempts: others kept writing");
            return;
        }
        ++attempts;
        // update may run again with a newer value after a conflict, so it must work from the
        // snapshot it is given. With no update function, or when it returns nothing, the
        // transaction is aborted and nothing is written.
        std::optional<std::string> next = update ? update(current) : std::nullopt;
        if (!next) {
            finish(TransactionResult::End::Aborted, current, {});
            return;
        }
        // The pending callback keeps this object alive until the write is answered.
        auto self = shared_from_this();
        auto written = [self](const ConditionalResult& result) {
            switch (result.status) {
            case Commit::Committed:
                self->finish(TransactionResult::End::Committed, result.current, {});
                break;
            case Commit::Conflict:
                // A conflict brings the current value and its version along, so the next attempt
                // needs no new read.
                self->attempt(result.current, result.version);
                break;
            case Commit::Failed:
                self->finish(TransactionResult::End::Failed, result.current, result.error);
                break;
            }
        };
        // A value that stores nothing ("null", {} or []) removes the node.
        auto parsed = parseJson(*next);
        Stored stored = parsed ? store(*parsed) : Stored{};
        // Text that does not parse takes the other branch, where the checks of setJsonIf report
        // the reason.
        if (parsed && !stored.node && stored.problem.empty()) {
            ref.removeIf(version, std::move(written));
        } else {
            ref.setJsonIf(version, *next, std::move(written));
        }
    }
};

}  // namespace

void Reference::transaction(TransactionUpdate update, TransactionDone done, int maxAttempts) const {
    auto run = std::make_shared<Attempts>();
    run->ref = *this;
    run->update = std::move(update);
    run->done = std::move(done);
    // Zero or a negative limit still gives one attempt.
    run->maxAttempts = std::max(maxAttempts, 1);
    getVersioned([run](const VersionedRead& read) {
        if (!read.ok) {
            run->finish(TransactionResult::End::Failed, read.snapshot, "the read failed: " + read.error);
            return;
        }
        run->attempt(read.snapshot, read.version);
    });
}

Subscription Reference::watch(Event event, Notice notice, Cancelled cancelled) const {
    auto fail = [&](const std::string& why) {
        if (cancelled) completions().post([cancelled, why] { cancelled(why); });
    };
    // A refused subscription comes back empty, and the reason reaches cancelled through the
    // completions.
    if (refuse("subscription", fail)) return {};
    return db_->subscribe(path_, event, std::move(notice), std::move(cancelled));
}

Subscription Reference::onValue(Notice notice, Cancelled cancelled) const {
    return watch(Event::Value, std::move(notice), std::move(cancelled));
}

Subscription Reference::onChildAdded(Notice notice, Cancelled cancelled) const {
    return watch(Event::ChildAdded, std::move(notice), std::move(cancelled));
}

Subscription Reference::onChildRemoved(Notice notice, Cancelled cancelled) const {
    return watch(Event::ChildRemoved, std::move(notice), std::move(cancelled));
}

}  // namespace sahm::db
