#include "server/Store.h"

#include "platform/db/EventStream.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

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

std::string journalLine(const db::Write& write) {
    Json line = Json::object();
    line["op"] = write.kind == db::Write::Kind::Update ? "update" : "set";
    line["path"] = write.path.str();
    line["data"] = write.kind == db::Write::Kind::Remove ? Json(nullptr) : write.data;
    return db::dump(line);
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
    if (!store->load(problem)) return nullptr;
    store->journal_ = std::make_unique<Journal>(store->journalFile(store->generation_), store->options_.compactAfter);
    if (!store->journal_->open(problem)) return nullptr;
    store->journal_->start([raw = store.get()] { return raw->compact(); });
    return store;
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
        auto content = files::readFile(file);
        std::string why = "cannot be read";
        std::optional<Json> json;
        if (content) json = db::parseJson(*content, &why);
        db::Stored stored;
        if (json) {
            stored = db::store(*json);
            why = stored.problem;
        }
        if (!json || !stored.problem.empty()) {
            if (problem) *problem = file + " " + why + "; move it away to start without it";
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

std::string Store::read(const Path& path) const {
    std::shared_lock lock(mutex_);
    return db::text(tree_.find(path));
}

std::optional<Store::Value> Store::read(const Path& path, bool versioned, const ReadGuard& allowed) const {
    Value value;
    std::shared_lock lock(mutex_);
    if (allowed && !allowed(&tree_.root())) return std::nullopt;
    const db::Node* node = tree_.find(path);
    value.text = db::text(node);
    if (versioned) value.version = db::version(node);
    return value;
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

void Store::apply(Prepared prepared, Events* events) {
    db::Change change;
    if (prepared.kind == db::Write::Kind::Update) {
        change = tree_.update(prepared.path, std::move(prepared.nodes));
    } else {
        change = tree_.set(prepared.path, std::move(prepared.nodes.front().second));
    }
    if (!events || !change.changed) return;
    for (const auto& [keys, group] : streams_) {
        auto event = db::streamEvent(change, tree_, group.path);
        if (!event) continue;
        auto text = std::make_shared<const std::string>(db::eventText(event->type, db::dump(event->data)));
        std::vector<Sink> sinks;
        for (const auto& stream : group.streams) sinks.push_back(stream.sink);
        events->emplace_back(std::move(sinks), std::move(text));
    }
}

void Store::write(const db::Write& write, std::function<void(Outcome)> done, const std::optional<std::string>& ifMatch,
                  const WriteGuard& allowed) {
    auto events = std::make_shared<Events>();
    Prepared prepared = prepare(write);
    std::unique_lock lock(mutex_);
    auto refuse = [&](Outcome outcome) {
        lock.unlock();
        if (done) done(std::move(outcome));
    };
    if (allowed && !allowed(ruleData(tree_, prepared))) return refuse(Outcome{Outcome::Kind::Denied, {}});
    if (ifMatch) {
        const db::Node* node = tree_.find(write.path);
        std::string version = db::version(node);
        if (version != *ifMatch) return refuse(Outcome{Outcome::Kind::Conflict, {db::text(node), std::move(version)}});
    }
    apply(std::move(prepared), events.get());
    auto answered = [done = std::move(done)](bool durable) {
        if (done) done(Outcome{durable ? Outcome::Kind::Saved : Outcome::Kind::Failed, {}});
    };
    // Appending under the lock keeps the journal in the order writes were applied.
    journal_->append(journalLine(write), [events, answered = std::move(answered)](bool durable) {
        for (const auto& [sinks, text] : *events) {
            for (const auto& sink : sinks) sink(text);
        }
        answered(durable);
    });
}

bool Store::watch(const Path& path, Sink sink, std::string& firstEvent, uint64_t& id, const ReadGuard& allowed) {
    std::unique_lock lock(mutex_);
    if (allowed && !allowed(&tree_.root())) return false;
    id = nextStream_++;
    auto& group = streams_[path.keys()];
    group.path = path;
    group.streams.push_back(Stream{id, std::move(sink)});
    streamPaths_[id] = path.keys();
    Json body = Json::object();
    body["path"] = "/";
    body["data"] = db::load(tree_.find(path));
    firstEvent = db::eventText("put", db::dump(body));
    return true;
}

void Store::unwatch(uint64_t id) {
    std::unique_lock lock(mutex_);
    auto it = streamPaths_.find(id);
    if (it == streamPaths_.end()) return;
    auto group = streams_.find(it->second);
    if (group != streams_.end()) {
        std::erase_if(group->second.streams, [id](const Stream& s) { return s.id == id; });
        if (group->second.streams.empty()) streams_.erase(group);
    }
    streamPaths_.erase(it);
}

size_t Store::streamCount() const {
    std::shared_lock lock(mutex_);
    return streamPaths_.size();
}

bool Store::compact() {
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
    journal_->finish(std::move(cut), ok);
    return ok;
}

void Store::stop() {
    if (stopped_ || !journal_) return;
    stopped_ = true;
    journal_->stop();
    compact();
}

}  // namespace sahm::server
