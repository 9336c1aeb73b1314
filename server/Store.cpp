#include "server/Store.h"

#include "platform/db/EventStream.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sahm::server {

using db::Json;
using db::Path;

namespace {

// "database-12.json" -> 12.
std::optional<uint64_t> generationOf(const std::string& name, std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
    std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// {"op":...,"path":...,"data":...}: the bytes that object dumps to, spelt
// without first copying the written value into it.
std::string journalLine(const db::Write& write) {
    std::string line = write.kind == db::Write::Kind::Update ? R"({"op":"update","path":)" : R"({"op":"set","path":)";
    line += db::dump(Json(write.path.str()));
    line += R"(,"data":)";
    line += write.kind == db::Write::Kind::Remove ? std::string("null") : db::dump(write.data);
    line += '}';
    return line;
}

}  // namespace

Store::Store(Options options) : options_(std::move(options)) {}

Store::~Store() {
    stop();
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string Store::snapshotFile(uint64_t generation) const {
    return options_.folder + "/database-" + std::to_string(generation) + ".json";
}

std::string Store::journalFile(uint64_t generation) const {
    return options_.folder + "/journal-" + std::to_string(generation) + ".log";
}

std::unique_ptr<Store> Store::open(Options options, std::string* problem) {
    std::unique_ptr<Store> store(new Store(std::move(options)));
    std::error_code ec;
    std::filesystem::create_directories(store->options_.folder, ec);
    // Two servers appending to one journal would each lose the other's writes.
    std::string lock = store->options_.folder + "/lock";
    store->lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (store->lockFd_ < 0 || ::flock(store->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (problem) *problem = "another sahm-db already serves " + store->options_.folder;
        return nullptr;
    }
    store->removeLeftovers();
    if (!store->load(problem)) return nullptr;
    store->journal_ = std::make_unique<Journal>(store->journalFile(store->generation_), store->options_.compactAfter);
    if (!store->journal_->open(problem)) return nullptr;
    Store* raw = store.get();
    store->journal_->start([raw](size_t lines, bool durable) { raw->flushed(lines, durable); }, [raw] { raw->compact(); });
    return store;
}

// A snapshot is written beside its final name and renamed; one the server was
// killed in the middle of is left behind under its temporary name.
void Store::removeLeftovers() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(options_.folder, ec)) {
        std::string name = entry.path().filename().string();
        size_t mark = name.find(".tmp-");
        if (mark == std::string::npos) continue;
        std::string base = name.substr(0, mark);
        // Only the server's own files: the snapshots, the sign-in secret and the profile secrets.
        if (!generationOf(base, "database-", ".json") && base != "auth-secret" && base != "profiles.json") continue;
        std::error_code removed;
        auto bytes = entry.file_size(removed);
        if (std::filesystem::remove(entry.path(), removed)) {
            Log::info("sahm-db: removed " + entry.path().string() + " (" + std::to_string(removed ? 0 : bytes) +
                      " bytes), left by a stop in the middle of a write");
        }
    }
}

bool Store::load(std::string* problem) {
    std::error_code ec;
    std::optional<uint64_t> newestSnapshot, newestJournal;
    for (const auto& entry : std::filesystem::directory_iterator(options_.folder, ec)) {
        std::string name = entry.path().filename().string();
        if (auto g = generationOf(name, "database-", ".json")) newestSnapshot = std::max(newestSnapshot.value_or(0), *g);
        if (auto g = generationOf(name, "journal-", ".log")) newestJournal = std::max(newestJournal.value_or(0), *g);
    }
    if (ec) {
        if (problem) *problem = "cannot read the folder " + options_.folder + ": " + ec.message();
        return false;
    }
    // A journal only ever follows its own snapshot, so the newest snapshot is
    // where the data starts; before the first snapshot there is journal 0 only.
    generation_ = newestSnapshot.value_or(0);
    fresh_ = !newestSnapshot && !newestJournal;
    if (newestSnapshot) {
        std::string file = snapshotFile(generation_);
        // Straight from the file into nodes: no Json value of the whole tree on the way.
        db::Stored stored = db::storeFile(file);
        if (!stored.problem.empty()) {
            if (problem) *problem = file + " " + stored.problem + "; move it away to start without it";
            return false;
        }
        tree_.set(Path(), std::move(stored.node));
    }
    std::string journal = journalFile(generation_);
    if (files::exists(journal) && !replay(journal, problem)) return false;
    if (fresh_ && files::exists(journal)) fresh_ = false;
    // Older generations are wholly inside the snapshot now.
    for (const auto& entry : std::filesystem::directory_iterator(options_.folder, ec)) {
        std::string name = entry.path().filename().string();
        auto s = generationOf(name, "database-", ".json");
        auto j = generationOf(name, "journal-", ".log");
        if ((s && *s < generation_) || (j && *j < generation_)) std::filesystem::remove(entry.path(), ec);
    }
    return true;
}

bool Store::replay(const std::string& file, std::string* problem) {
    auto content = files::readFile(file);
    if (!content) {
        if (problem) *problem = "cannot read " + file;
        return false;
    }
    // The journal is zeroed ahead of its lines: they end at the first NUL.
    // Bytes after a gap of zeros are the part of a flush that was under way
    // when the server stopped (never answered); the journal drops them.
    size_t end = std::min(content->size(), content->find('\0'));
    if (size_t beyond = content->find_first_not_of('\0', end); beyond != std::string::npos) {
        Log::warning("sahm-db: " + file + " holds " + std::to_string(content->size() - beyond) +
                     " bytes past the end of its lines, from an unfinished flush; dropping them");
    }
    content->resize(end);
    size_t offset = 0, lineNumber = 0, good = 0;
    std::optional<size_t> badLine;
    while (offset < content->size()) {
        size_t end = content->find('\n', offset);
        bool complete = end != std::string::npos;
        std::string_view line(content->data() + offset, (complete ? end : content->size()) - offset);
        ++lineNumber;
        offset = complete ? end + 1 : content->size();
        auto json = db::parseJson(line);
        bool valid = complete && json && json->is_object() && json->contains("op") && json->contains("path");
        std::optional<Path> path;
        if (valid) path = Path::parse((*json)["path"].is_string() ? (*json)["path"].get<std::string>() : "\x01");
        if (!valid || !path) {
            if (!badLine) badLine = lineNumber;
            continue;
        }
        if (badLine) {
            // Damage followed by good lines is not a torn tail: refuse rather than guess.
            if (problem) {
                *problem = file + " line " + std::to_string(*badLine) +
                           " is damaged; move the file away to start without it";
            }
            return false;
        }
        db::Write write;
        write.path = *path;
        write.kind = (*json)["op"] == "update" ? db::Write::Kind::Update : db::Write::Kind::Set;
        write.data = (*json)["data"];
        apply(prepare(write), nullptr);
        good = offset;
    }
    if (badLine) {
        // The last lines were being written when the server stopped; they were never answered.
        Log::warning("sahm-db: " + file + " ends in an unfinished write from line " + std::to_string(*badLine) +
                     "; dropping it");
        if (::truncate(file.c_str(), static_cast<off_t>(good)) != 0) {
            if (problem) *problem = "cannot cut the unfinished end of " + file;
            return false;
        }
    }
    return true;
}

Store::Value Store::valueAt(const Path& path, bool versioned) const {
    Value value;
    const db::Node* node = tree_.find(path);
    value.text = db::text(node);
    if (versioned) value.version = node ? db::versionOfText(value.text) : db::version(nullptr);
    return value;
}

std::function<void()> Store::whenDurable(const Path& path, bool versioned, std::function<void(Value)> done) const {
    if (applied_ == durable_) {
        return [value = valueAt(path, versioned), done = std::move(done)]() mutable { done(std::move(value)); };
    }
    std::lock_guard lock(waitersMutex_);
    waiters_.push_back(Waiter{applied_, path, versioned, valueAt(path, versioned), std::move(done)});
    return {};
}

bool Store::read(const Path& path, bool versioned, const ReadGuard& allowed, std::function<void(Value)> done) {
    std::function<void()> now;
    {
        std::shared_lock lock(mutex_);
        if (allowed && !allowed(&tree_.root())) return false;
        now = whenDurable(path, versioned, std::move(done));
    }
    if (now) now();
    return true;
}

Store::Prepared Store::prepare(const db::Write& write) {
    Prepared out{write.kind, write.path, {}};
    if (write.kind == db::Write::Kind::Update) {
        for (auto it = write.data.begin(); it != write.data.end(); ++it) {
            auto rel = Path::parse(it.key());
            if (rel && !rel->isRoot()) out.nodes.emplace_back(std::move(*rel), db::store(it.value()).node);
        }
    } else {
        out.nodes.emplace_back(Path(), write.kind == db::Write::Kind::Set ? db::store(write.data).node : nullptr);
    }
    return out;
}

db::RuleData Store::ruleData(const db::Tree& tree, const Prepared& prepared) {
    db::RuleData data{&tree.root(), {}};
    for (const auto& [rel, node] : prepared.nodes) data.writes.push_back({prepared.path.joined(rel), node.get()});
    return data;
}

namespace {

// The first node on the way to path[0..last] that is absent or a leaf: there
// a write reshapes the tree (creates parents, or turns a leaf into one), and
// what was there is all it takes to put it back.
std::optional<Path> reshapedAt(const db::Tree& tree, const Path& path, size_t last) {
    const db::Node* node = &tree.root();
    for (size_t i = 0;; ++i) {
        if (!node || !node->isParent()) return path.prefix(i);
        if (i == last) return std::nullopt;
        node = node->child(path[i]);
    }
}

}  // namespace

Store::Undo Store::apply(Prepared prepared, Events* events) {
    Undo undo;
    bool merge = prepared.kind == db::Write::Kind::Update;
    std::optional<Path> reshaped;
    if (merge) reshaped = reshapedAt(tree_, prepared.path, prepared.path.size());
    else if (!prepared.path.isRoot()) reshaped = reshapedAt(tree_, prepared.path, prepared.path.size() - 1);
    if (reshaped) undo.restore.emplace_back(*reshaped, db::copy(tree_.find(*reshaped)));

    db::Change change;
    if (merge) {
        change = tree_.update(prepared.path, std::move(prepared.nodes));
    } else {
        change = tree_.set(prepared.path, std::move(prepared.nodes.front().second));
    }
    if (!change.changed) {
        undo.restore.clear();
        return undo;
    }
    // The events read the old values out of the change; the undo takes them after.
    if (events) {
        for (auto& [keys, group] : streams_) {
            auto event = db::streamEvent(change, tree_, group.path);
            if (!event) continue;
            auto text = std::make_shared<const std::string>(db::eventText(event->type, db::dump(event->data)));
            if (!group.shared) group.shared = std::make_shared<const std::vector<Stream>>(group.streams);
            events->emplace_back(group.shared, std::move(text));
        }
    }
    if (!reshaped) {
        if (!merge) {
            undo.restore.emplace_back(prepared.path, std::move(change.before));
        } else {
            for (const auto& key : change.keys) {
                std::unique_ptr<db::Node> old;
                if (change.before) {
                    db::Node taken = change.before->take(key);
                    if (!taken.empty()) old = std::make_unique<db::Node>(std::move(taken));
                }
                undo.restore.emplace_back(prepared.path.child(key), std::move(old));
            }
        }
    }
    return undo;
}

void Store::write(const db::Write& write, std::function<void(Outcome)> done, const std::optional<std::string>& ifMatch,
                  const WriteGuard& allowed) {
    Prepared prepared = prepare(write);
    std::string line = journalLine(write);
    std::unique_lock lock(mutex_);
    auto refuse = [&](Outcome outcome) {
        lock.unlock();
        if (done) done(std::move(outcome));
    };
    if (allowed && !allowed(ruleData(tree_, prepared))) return refuse(Outcome{Outcome::Kind::Denied, {}});
    if (ifMatch) {
        const db::Node* node = tree_.find(write.path);
        if (db::version(node) != *ifMatch) {
            // The refusal shows the node as it is, which may itself wait for the disk.
            auto conflict = [done = std::move(done)](Value current) {
                if (done) done(Outcome{Outcome::Kind::Conflict, std::move(current)});
            };
            auto now = whenDurable(write.path, true, std::move(conflict));
            lock.unlock();
            if (now) now();
            return;
        }
    }
    Unflushed entry;
    entry.undo = apply(std::move(prepared), &entry.events);
    entry.done = std::move(done);
    unflushed_.push_back(std::move(entry));
    ++applied_;
    // Appending under the lock keeps the journal in the order writes were applied.
    journal_->append(std::move(line));
    lock.unlock();
    journal_->flushHere();
}

void Store::flushed(size_t lines, bool durable) {
    std::vector<Unflushed> finished;
    std::vector<std::pair<std::function<void(Value)>, Value>> ready;
    {
        std::unique_lock lock(mutex_);
        if (durable) {
            for (size_t i = 0; i < lines && !unflushed_.empty(); ++i) {
                finished.push_back(std::move(unflushed_.front()));
                unflushed_.pop_front();
            }
            durable_ += finished.size();
            std::lock_guard waiting(waitersMutex_);
            while (!waiters_.empty() && waiters_.front().seq <= durable_) {
                ready.emplace_back(std::move(waiters_.front().done), std::move(waiters_.front().value));
                waiters_.pop_front();
            }
        } else {
            // The failed writes and every one applied after them leave the
            // tree, newest first, so each undo finds the tree as its write left it.
            journal_->cut();
            while (!unflushed_.empty()) {
                auto& undo = unflushed_.back().undo;
                for (auto it = undo.restore.rbegin(); it != undo.restore.rend(); ++it) {
                    tree_.set(it->first, std::move(it->second));
                }
                finished.push_back(std::move(unflushed_.back()));
                unflushed_.pop_back();
            }
            std::reverse(finished.begin(), finished.end());
            applied_ = durable_;
            std::lock_guard waiting(waitersMutex_);
            for (auto& w : waiters_) ready.emplace_back(std::move(w.done), valueAt(w.path, w.versioned));
            waiters_.clear();
        }
        // A stream's first event must reach it before any change that follows
        // it; those are sent below, after the lock, so the order holds.
        for (auto& [callback, value] : ready) callback(std::move(value));
    }
    for (auto& entry : finished) {
        if (durable) {
            for (const auto& [streams, text] : entry.events) {
                for (const auto& stream : *streams) stream.sink(text);
            }
        }
        if (entry.done) entry.done(Outcome{durable ? Outcome::Kind::Saved : Outcome::Kind::Failed, {}});
    }
}

bool Store::watch(const Path& path, Sink sink, uint64_t& id, const ReadGuard& allowed) {
    std::unique_lock lock(mutex_);
    if (allowed && !allowed(&tree_.root())) return false;
    id = nextStream_++;
    auto& group = streams_[path.keys()];
    group.path = path;
    group.streams.push_back(Stream{id, sink});
    group.shared.reset();
    streamPaths_[id] = path.keys();
    auto first = [sink](Value value) {
        // The node's text as it is: no second pass through a JSON value.
        sink(std::make_shared<const std::string>(db::eventText("put", "{\"path\":\"/\",\"data\":" + value.text + "}")));
    };
    // Given under the lock: no change of this node can be sent before it.
    if (auto now = whenDurable(path, false, std::move(first))) now();
    return true;
}

void Store::unwatch(uint64_t id) {
    std::unique_lock lock(mutex_);
    auto it = streamPaths_.find(id);
    if (it == streamPaths_.end()) return;
    auto group = streams_.find(it->second);
    if (group != streams_.end()) {
        std::erase_if(group->second.streams, [id](const Stream& s) { return s.id == id; });
        group->second.shared.reset();
        if (group->second.streams.empty()) streams_.erase(group);
    }
    streamPaths_.erase(it);
}

size_t Store::streamCount() const {
    std::shared_lock lock(mutex_);
    return streamPaths_.size();
}

void Store::compact() {
    Journal::Cut cut;
    std::string content;
    {
        std::unique_lock lock(mutex_);
        cut = journal_->cut();
        content = db::text(&tree_.root());
    }
    uint64_t next = generation_ + 1;
    std::string snapshot = snapshotFile(next);
    std::string oldSnapshot = snapshotFile(generation_);
    std::string oldJournal = journal_->file();
    // Players' progress and e-mail-derived ids: readable by the server's owner only, like the journal.
    bool ok = files::atomicWritePrivate(snapshot, content);
    std::string why;
    if (ok && !journal_->restartAt(journalFile(next), &why)) {
        Log::error("sahm-db: " + why);
        // Without its journal the new snapshot must not be taken for the newest.
        std::filesystem::remove(snapshot);
        ok = false;
    }
    if (ok) {
        generation_ = next;
        std::error_code ec;
        std::filesystem::remove(oldSnapshot, ec);
        std::filesystem::remove(oldJournal, ec);
        Log::info("sahm-db: snapshot " + snapshot + " written (" + std::to_string(content.size()) + " bytes)");
    }
    // The writes cut out are in the snapshot, or else go to the journal after all.
    bool durable = ok || cut.lines == 0 || journal_->writeDurably(cut.text);
    if (cut.lines) flushed(cut.lines, durable);
}

void Store::stop() {
    if (stopped_ || !journal_) return;
    stopped_ = true;
    journal_->stop();
    compact();
}

}  // namespace sahm::server
