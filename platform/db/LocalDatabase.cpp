/*
 * Keeps a database tree in memory, and in a JSON file when one is named, with one worker thread
 * that runs the operations of all clients. An operation becomes a task ordered by due time; the
 * worker takes the due tasks as a batch, runs them, then saves once if the tree changed.
 * Completions of reads and writes wait in `finishing` until after that save. `mutex` guards the
 * queue, the faults and the stop flag. The tree, the watchers and `finishing` have no lock, so
 * once the worker runs they may be touched only from its tasks.
 */
#include "platform/db/LocalDatabase.h"

#include "platform/db/Watchers.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sahm::db {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

constexpr const char* denied = "Permission denied";

// Who a client is, read from its token provider when an operation runs.
struct Identity {
    std::mutex mutex;
    TokenProvider provider;

    std::optional<std::string> uid() {
        // The provider is copied under the lock and called after it is released, so a slow
        // provider does not hold up setTokenProvider(), and one that calls it does not deadlock.
        TokenProvider current;
        {
            std::lock_guard lock(mutex);
            current = provider;
        }
        if (!current) return std::nullopt;
        auto token = current(false);
        // An empty uid counts as nobody signed in, so the rules never see one.
        if (!token || token->uid.empty()) return std::nullopt;
        return token->uid;
    }
};

}  // namespace

struct LocalTree::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    Tree tree;
    std::vector<std::string> rootKeys;  // as loaded
    Watchers watchers;

    std::mutex mutex;
    std::condition_variable wake;
    // The key is the due time, then `sequence`, so tasks due at the same moment run in the order
    // they were posted.
    std::multimap<std::pair<SteadyTime, uint64_t>, std::function<void()>> tasks;
    uint64_t sequence = 0;
    bool stopping = false;
    Faults faults;

    // Worker thread only: completions that wait for the next save.
    std::vector<std::function<void(bool saved)>> finishing;
    // Set by apply() when a write changed the tree; a batch that leaves it false does not touch
    // the file.
    bool dirty = false;
    std::atomic<uint64_t> nextWatch{1};
    std::thread worker;

    // Queues `work` to run on the worker after the injected latency; `failed`
    // tells it whether an injected failure hits this operation.
    void post(Operation operation, const Path& path, std::function<void(bool failed)> work) {
        std::lock_guard lock(mutex);
        // Decided when the operation is posted, not when it runs. The mutex is held during the
        // call, so `fail` must not start another operation on this tree or call setFaults().
        bool failed = faults.fail && faults.fail(operation, path);
        // A change of latency can reorder operations: one posted at 0 ms with a latency of 200 ms
        // is due at 200, and one posted at 10 ms after the latency went to zero is due at 10 and
        // runs first.
        auto due = std::chrono::steady_clock::now() + faults.latency;
        tasks.emplace(std::make_pair(due, sequence++), [work = std::move(work), failed] { work(failed); });
        wake.notify_one();
    }

    // The earliest possible time sorts before every delayed task, so `work` skips the injected
    // latency and runs in the next batch.
    void postNow(std::function<void()> work) {
        std::lock_guard lock(mutex);
        tasks.emplace(std::make_pair(SteadyTime::min(), sequence++), std::move(work));
        wake.notify_one();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (tasks.empty()) {
                // The worker ends only with an empty queue, so operations posted before the stop
                // are still carried out.
                if (stopping) break;
                wake.wait(lock);
                continue;
            }
            auto now = std::chrono::steady_clock::now();
            auto first = tasks.begin();
            // After a wait the loop looks at the queue again, since an earlier task or the stop
            // may have ended it. When stopping, tasks count as due whatever their time.
            if (!stopping && first->first.first > now) {
                wake.wait_until(lock, first->first.first);
                continue;
            }
            std::vector<std::function<void()>> batch;
            while (!tasks.empty() && (stopping || tasks.begin()->first.first <= now)) {
                batch.push_back(std::move(tasks.begin()->second));
                tasks.erase(tasks.begin());
            }
            // The tasks and the save run without the mutex, so clients can go on posting meanwhile
            // and a task can itself post.
            lock.unlock();
            for (auto& work : batch) work();
            // The closures must be destroyed here, while the mutex is free. One may hold the last
            // client, and then the LocalTree destructor runs and locks the mutex; left to the end
            // of the scope, that would come after lock.lock() and the worker would deadlock on
            // itself.
            batch.clear();
            finishBatch();
            lock.lock();
        }
    }

    // One save covers every write of the batch; their completions are only
    // posted once it is on disk.
    void finishBatch() {
        // Stays true when nothing changed or no file is named, so those completions are not
        // failed.
        bool saved = true;
        if (dirty) {
            dirty = false;
            if (!options.file.empty()) {
                saved = files::atomicWrite(options.file, text(&tree.root()));
                if (!saved) Log::error("database: could not save " + options.file);
            }
        }
        auto done = std::move(finishing);
        finishing.clear();
        for (auto& finish : done) finish(saved);
    }

    // Runs in the constructor before the worker starts, so it may fill the tree without a lock. A
    // file that does not exist leaves the tree empty.
    void load() {
        const std::string& file = options.file;
        if (file.empty() || !files::exists(file)) return;
        Stored stored = storeFile(file);
        if (stored.problem.empty()) {
            tree.set(Path(), std::move(stored.node));
            const Node& root = tree.root();
            for (size_t i = 0; i < root.childCount(); ++i) rootKeys.emplace_back(root.keyAt(i));
            return;
        }
        const std::string& problem = stored.problem;
        std::error_code ec;
        // The unreadable file is moved aside because the next save writes to the same name and
        // would replace it.
        std::filesystem::rename(file, file + ".broken", ec);
        Log::error("database: " + file + " " + problem + "; kept as " + file + ".broken, starting empty");
    }

    bool allowed(bool write, const Path& path, const std::optional<std::string>& uid) const {
        // Without rules every client may read and write everything, signed in or not.
        if (!options.rules) return true;
        return write ? options.rules->canWrite(path, uid) : options.rules->canRead(path, uid);
    }
};

namespace {

// One client of the tree. Its tasks carry the Impl pointer, the shared identity and their
// arguments but not the client itself, so it may be destroyed while operations are queued: the
// worker holds Impl and empties the queue before it ends.
class LocalClient final : public Database {
public:
    LocalClient(std::shared_ptr<LocalTree> owner, LocalTree::Impl* impl)
        : owner_(std::move(owner)), impl_(impl), identity_(std::make_shared<Identity>()) {}

    void setTokenProvider(TokenProvider provider) override {
        std::lock_guard lock(identity_->mutex);
        identity_->provider = std::move(provider);
    }

    void read(const Path& path, ReadDone done) override {
        auto* impl = impl_;
        impl->post(LocalTree::Operation::Read, path, [impl, identity = identity_, path, done = std::move(done)](bool failed) {
            ReadResult result;
            if (failed) {
                result.error = "injected failure";
            } else if (!impl->allowed(false, path, identity->uid())) {
                Log::info("database: read of " + path.str() + " denied");
                result.error = denied;
            } else {
                const Node* node = impl->tree.find(path);
                result.ok = true;
                result.snapshot = Snapshot{path.key(), node != nullptr, text(node)};
            }
            // The result is already settled, but it waits with the writes of the batch so that
            // completions are posted in the order the operations ran.
            impl->finishing.push_back([done, result](bool) {
                if (done) completions().post([done, result] { done(result); });
            });
        });
    }

    void write(Write write, WriteDone done) override {
        auto* impl = impl_;
        Path path = write.path;
        impl->post(LocalTree::Operation::Write, path,
                   [impl, identity = identity_, write = std::move(write), done = std::move(done)](bool failed) {
                       // An injected failure skips apply(), so the tree stays as it was. Empty
                       // error text means success.
                       std::string error = failed ? "injected failure" : apply(*impl, write, identity->uid());
                       impl->finishing.push_back([done, error](bool saved) {
                           if (error.empty() && !saved) {
                               postWriteResult(done, false, "the database could not be saved");
                           } else {
                               postWriteResult(done, error.empty(), error);
                           }
                       });
                   });
    }

    void readVersioned(const Path& path, VersionedReadDone done) override {
        auto* impl = impl_;
        impl->post(LocalTree::Operation::Read, path, [impl, identity = identity_, path, done = std::move(done)](bool failed) {
            VersionedRead result;
            if (failed) {
                result.error = "injected failure";
            } else if (!impl->allowed(false, path, identity->uid())) {
                Log::info("database: read of " + path.str() + " denied");
                result.error = denied;
            } else {
                const Node* node = impl->tree.find(path);
                result.ok = true;
                result.snapshot = Snapshot{path.key(), node != nullptr, text(node)};
                result.version = versionOfText(result.snapshot.json);
            }
            impl->finishing.push_back([done, result](bool) {
                if (done) completions().post([done, result] { done(result); });
            });
        });
    }

    // The check and the write run in one task of the worker, which alone
    // touches the tree: nothing can come between them.
    void writeIf(Write write, std::string expected, ConditionalDone done) override {
        auto* impl = impl_;
        Path path = write.path;
        impl->post(LocalTree::Operation::Write, path,
                   [impl, identity = identity_, write = std::move(write), expected = std::move(expected),
                    done = std::move(done)](bool failed) {
                       ConditionalResult result;
                       auto uid = identity->uid();
                       const Node* node = impl->tree.find(write.path);
                       if (failed) {
                           result.error = "injected failure";
                       } else if (write.kind == Write::Kind::Update) {
                           result.error = "a merge cannot be conditional";
                       } else if (!impl->allowed(true, write.path, uid)) {
                           Log::info("database: write of " + write.path.str() + " denied");
                           // The version comes from the value's text and is not a counter. If a
                           // client read 1 and others then wrote 2 and 1 again, its version still
                           // matches and the write goes through.
                           result.error = denied;
                       } else if (std::string now = text(node), nowVersion = versionOfText(now); nowVersion != expected) {
                           // The current value answers a conflict only for a client that may read it.
                           if (impl->allowed(false, write.path, uid)) {
                               result.status = Commit::Conflict;
                               result.current = Snapshot{write.path.key(), node != nullptr, std::move(now)};
                               result.version = std::move(nowVersion);
                           } else {
                               Log::info("database: read of " + write.path.str() + " denied");
                               result.error = denied;
                           }
                       } else {
                           result.error = apply(*impl, write, uid);
                           if (result.error.empty()) {
                               // Read back from the tree so that `current` and `version` describe
                               // what is stored; after a Remove the node is gone and `exists` is
                               // false.
                               const Node* written = impl->tree.find(write.path);
                               result.status = Commit::Committed;
                               result.current = Snapshot{write.path.key(), written != nullptr, text(written)};
                               result.version = versionOfText(result.current.json);
                           }
                       }
                       impl->finishing.push_back([done, result](bool saved) mutable {
                           if (result.status == Commit::Committed && !saved) {
                               result.status = Commit::Failed;
                               result.error = "the database could not be saved";
                           }
                           if (done) completions().post([done, result] { done(result); });
                       });
                   });
    }

    Subscription subscribe(const Path& path, Event event, Notice notice, Cancelled cancelled) override {
        auto state = std::make_shared<SubscriptionState>();
        uint64_t id = impl_->nextWatch++;
        std::weak_ptr<LocalTree> weak = owner_;
        auto* impl = impl_;
        // The weak pointer keeps a subscription from holding the tree open, and makes ending it
        // after the tree is gone do nothing. The removal is posted because only the worker may
        // touch the watchers.
        state->detach = [weak, impl, id] {
            if (auto tree = weak.lock()) impl->postNow([impl, id] { impl->watchers.remove(id); });
        };
        Watch watch{id, path, event, std::move(notice), std::move(cancelled), state, false};
        impl->post(LocalTree::Operation::Subscribe, path,
                   [impl, identity = identity_, watch = std::move(watch)](bool failed) mutable {
                       // The removal skips the latency and can overtake this task: with 100 ms of
                       // latency, a subscription ended after 10 ms has its removal run first,
                       // which finds nothing. Without this check the watch would then be added and
                       // never removed.
                       if (!watch.state->active) return;
                       std::string error;
                       if (failed) error = "injected failure";
                       else if (!impl->allowed(false, watch.path, identity->uid())) error = denied;
                       if (!error.empty()) {
                           Log::info("database: subscription to " + watch.path.str() + " refused: " + error);
                           // cancelAll() addresses all watches of its set, so the refused one gets
                           // a set of its own and the other subscriptions go on.
                           Watchers single;
                           single.add(std::move(watch));
                           single.cancelAll(error);
                           return;
                       }
                       impl->watchers.add(std::move(watch));
                       // Done in the same task as the add, so no write can change the tree between
                       // the two.
                       impl->watchers.primeAll(impl->tree);
                   });
        return Subscription(state);
    }

private:
    // Carries out a write on the worker and returns the error, or empty text. All paths are parsed
    // and checked against the rules before the tree is touched, so one bad or denied child refuses
    // the whole update.
    static std::string apply(LocalTree::Impl& impl, const Write& write, const std::optional<std::string>& uid) {
        std::vector<Path> targets;
        std::vector<std::pair<Path, std::unique_ptr<Node>>> writes;
        if (write.kind == Write::Kind::Update) {
            for (auto it = write.data.begin(); it != write.data.end(); ++it) {
                auto rel = Path::parse(it.key());
                if (!rel) return "bad path " + it.key();
                // Rules are asked about the full path, while the tree takes the relative one: for
                // an update of /Lobby with the key "a/b", the check is on /Lobby/a/b and the write
                // entry is a/b.
                targets.push_back(write.path.joined(*rel));
                writes.emplace_back(std::move(*rel), store(it.value()).node);
            }
        } else {
            targets.push_back(write.path);
        }
        for (const auto& target : targets) {
            if (!impl.allowed(true, target, uid)) {
                Log::info("database: write of " + target.str() + " denied");
                return denied;
            }
        }
        Change change;
        if (write.kind == Write::Kind::Update) {
            change = impl.tree.update(write.path, std::move(writes));
        } else {
            change = impl.tree.set(write.path, write.kind == Write::Kind::Set ? store(write.data).node : nullptr);
        }
        // Writing the value a node already has succeeds without a save or notices. For a real
        // change the watchers are told before the writer's completion is posted.
        if (change.changed) {
            impl.dirty = true;
            impl.watchers.dispatch(change, impl.tree);
        }
        return {};
    }

    // Keeps the tree open as long as a client exists, which is also what keeps `impl_` valid.
    std::shared_ptr<LocalTree> owner_;
    LocalTree::Impl* impl_;
    std::shared_ptr<Identity> identity_;
};

}  // namespace

// The file is loaded before the thread starts; from then on the tree belongs to the worker.
LocalTree::LocalTree(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {
    impl_->load();
    // The worker shares the state: a completion it drops may hold the last
    // client, and then this destructor runs on the worker itself.
    impl_->worker = std::thread([impl = impl_] { impl->run(); });
}

// Waits until the worker has run all queued tasks, due or not, and made their last save.
LocalTree::~LocalTree() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->wake.notify_one();
    }
    // A thread cannot join itself. Detached, the worker goes on after this destructor returns, on
    // its own share of Impl.
    if (impl_->worker.get_id() == std::this_thread::get_id()) {
        impl_->worker.detach();
    } else {
        impl_->worker.join();
    }
}

// The tree must be owned by a shared_ptr, because connect() calls shared_from_this().
std::shared_ptr<LocalTree> LocalTree::open(Options options) {
    return std::shared_ptr<LocalTree>(new LocalTree(std::move(options)));
}

std::string LocalTree::defaultFile() { return files::dataFolder() + "/database.json"; }

std::shared_ptr<Database> LocalTree::connect() {
    return std::make_shared<LocalClient>(shared_from_this(), impl_.get());
}

// Needs no lock, since the list is filled before the worker starts and not changed later; root
// keys added or removed by writes do not show here.
const std::vector<std::string>& LocalTree::rootKeys() const { return impl_->rootKeys; }

// Applies to operations posted from now on; those already queued keep their due time and outcome.
void LocalTree::setFaults(Faults faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = std::move(faults);
}

}  // namespace sahm::db
