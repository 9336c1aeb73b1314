#include "platform/engine/Files.h"

#include "platform/engine/Log.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace sahm::files {

namespace {

std::mutex folderMutex;
std::string overrideFolder;

std::string defaultFolder() {
    if (const char* env = std::getenv("SAHM_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/sahm";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/sahm";
}

bool writeAll(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The file a write replaces, held open across the rename. Renaming over the
// last link of a file frees its blocks inside the rename, which costs about as
// much as the flush of the folder after it; held open, the old file is freed
// when this closes instead, once the new bytes are already on disk.
class ReplacedFile {
public:
    ReplacedFile() = default;
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() { close(); }
    void hold(const std::string& path) { fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// NAME.tmp-XXXXXX beside the file it will replace, open for writing.
struct TempFile {
    std::string name;
    int fd = -1;

    bool create(const std::string& path, mode_t mode) {
        std::filesystem::path target(path);
        std::error_code ec;
        if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
        name = path + ".tmp-XXXXXX";
        fd = ::mkstemp(name.data());
        if (fd < 0) {
            Log::error("cannot create a temporary file beside " + path + ": " + std::strerror(errno));
            return false;
        }
        if (::fchmod(fd, mode) != 0) {
            const int failure = errno;
            discard();
            Log::error("cannot write " + path + ": " + std::strerror(failure));
            return false;
        }
        return true;
    }
    void discard() {
        if (fd < 0) return;
        ::close(fd);
        ::unlink(name.c_str());
        fd = -1;
    }
};

// `ready`, when it holds a temporary file made beforehand for `path`, is used
// (and emptied) instead of making one.
bool writeReplacing(const std::string& path, std::string_view content, mode_t mode, ReplacedFile& replaced,
                    TempFile* ready = nullptr) {
    TempFile temp;
    const bool madeBefore = ready && ready->fd >= 0;
    if (madeBefore) std::swap(temp, *ready);
    else if (!temp.create(path, mode)) return false;

    bool ok = writeAll(temp.fd, content) && ::fsync(temp.fd) == 0;
    int savedErrno = errno;
    ok = (::close(temp.fd) == 0) && ok;
    temp.fd = -1;
    if (ok) replaced.hold(path);
    if (ok && ::rename(temp.name.c_str(), path.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.name.c_str());
        replaced.close();
        // The file made beforehand may have gone with its folder since: start afresh.
        if (madeBefore) return writeReplacing(path, content, mode, replaced);
        Log::error("cannot write " + path + ": " + std::strerror(savedErrno));
        return false;
    }
    // The rename is only durable once the folder entry is on disk too.
    std::filesystem::path target(path);
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool existsNow(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The one writer thread of writeInBackground. It starts with the first write
// asked for and, when the program ends, finishes what is queued before it goes.
class BackgroundWriter {
public:
    static BackgroundWriter& get() {
        static BackgroundWriter writer;
        return writer;
    }

    ~BackgroundWriter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        asked_++;
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        ready_.discard();
        for (int fd : toClose_) ::close(fd);
    }

    // A file replaced by a write made on another thread, freed here once that
    // write has returned, as the writer's own are: the caller waits for its
    // bytes to be on disk, not for the old file's blocks to be given back.
    void closeBehind(ReplacedFile& replaced) {
        int fd = replaced.release();
        if (fd < 0) return;
        {
            std::lock_guard lock(mutex_);
            toClose_.push_back(fd);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void expect(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            expected_ = path;
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void ask(const std::string& path, std::string content, std::string savedLine) {
        {
            std::lock_guard lock(mutex_);
            auto [job, fresh] = pending_.try_emplace(path);
            job->second.content = std::move(content);
            job->second.savedLine = std::move(savedLine);
            if (fresh) queue_.push_back(path);
            failed_.erase(path);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        asked_++;
        wake_.notify_one();
    }

    bool wait(const std::string& path) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] {
            return !pending_.contains(path) && writing_ != path && expected_ != path && preparing_ != path;
        });
        return !failed_.contains(path);
    }

    void waitAll() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock,
                       [&] { return pending_.empty() && writing_.empty() && expected_.empty() && preparing_.empty(); });
    }

    bool failed(const std::string& path) {
        std::lock_guard lock(mutex_);
        return failed_.contains(path);
    }

    // Someone else wrote the file: what this writer put there is no longer known.
    void forget(const std::string& path) {
        std::lock_guard lock(mutex_);
        written_.erase(path);
    }

private:
    struct Job {
        std::string content;
        std::string savedLine;
    };

    // A write is coming for `expected_`: make its temporary file now, then
    // watch for the bytes a moment rather than sleep, since waking a sleeping
    // thread costs about as much again as making the file.
    void prepare(std::unique_lock<std::mutex>& lock) {
        preparing_ = std::move(expected_);
        expected_.clear();
        const std::string path = preparing_;
        lock.unlock();
        if (!readyFor(path)) {
            ready_.discard();
            ready_.create(path, 0644);
        }
        lock.lock();
        preparing_.clear();
        finished_.notify_all();
        if (!queue_.empty() || stopping_) return;
        // Every ask counts itself once its bytes are queued, after this check.
        const size_t askedBefore = asked_;
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kWatchForBytes;
        while (asked_ == askedBefore && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        lock.lock();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !expected_.empty() || !toClose_.empty(); });
            if (!toClose_.empty()) {
                std::vector<int> closing;
                closing.swap(toClose_);
                lock.unlock();
                for (int fd : closing) ::close(fd);
                lock.lock();
                continue;
            }
            if (!expected_.empty() && queue_.empty() && !stopping_) {
                prepare(lock);
                continue;
            }
            if (queue_.empty()) return;
            writing_ = std::move(queue_.front());
            queue_.pop_front();
            if (expected_ == writing_) expected_.clear();  // it came before its file was made
            auto node = pending_.extract(writing_);
            Job job = std::move(node.mapped());
            auto last = written_.find(writing_);
            const bool same = last != written_.end() && last->second == job.content;
            const std::string path = writing_;
            lock.unlock();

            ReplacedFile replaced;
            const bool ok =
                (same && existsNow(path)) || writeReplacing(path, job.content, 0644, replaced, readyFor(path));
            if (ok && !job.savedLine.empty()) Log::info(job.savedLine);

            lock.lock();
            if (ok) {
                written_[path] = std::move(job.content);
            } else {
                written_.erase(path);
                if (!pending_.contains(path)) failed_.insert(path);
            }
            writing_.clear();
            finished_.notify_all();
            // The bytes are on disk and the waiters told: now free the old file.
            lock.unlock();
            replaced.close();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::map<std::string, Job> pending_;  // the newest bytes asked for each path
    std::deque<std::string> queue_;       // paths in the order they were first asked
    std::string writing_;                 // the path being written now, or empty
    std::map<std::string, std::string> written_;  // the bytes last put in each file
    std::set<std::string> failed_;
    bool stopping_ = false;
    std::thread thread_;

    // Openings are a few hundred microseconds of work before their save.
    static constexpr std::chrono::milliseconds kWatchForBytes{2};
    std::string expected_;   // the path a write is coming for, not yet prepared
    std::string preparing_;  // the path whose temporary file is being made
    TempFile ready_;         // made beforehand, touched by the writer thread only
    std::atomic<size_t> asked_{0};
    std::vector<int> toClose_;  // replaced files of other threads' writes

    TempFile* readyFor(const std::string& path) {
        return ready_.fd >= 0 && ready_.name.compare(0, path.size() + 5, path + ".tmp-") == 0 &&
                       ready_.name.size() == path.size() + 11
                   ? &ready_
                   : nullptr;
    }
};

}  // namespace

void writeInBackground(const std::string& path, std::string content, std::string savedLine) {
    BackgroundWriter::get().ask(path, std::move(content), std::move(savedLine));
}

void expectWrite(const std::string& path) { BackgroundWriter::get().expect(path); }

bool waitForWrites(const std::string& path) { return BackgroundWriter::get().wait(path); }

void waitForWrites() { BackgroundWriter::get().waitAll(); }

bool backgroundWriteFailed(const std::string& path) { return BackgroundWriter::get().failed(path); }

std::string dataFolder() {
    std::lock_guard lock(folderMutex);
    return overrideFolder.empty() ? defaultFolder() : overrideFolder;
}

void setDataFolder(std::string folder) {
    std::lock_guard lock(folderMutex);
    overrideFolder = std::move(folder);
}

namespace {
bool writeAfterBackground(const std::string& path, std::string_view content, mode_t mode) {
    BackgroundWriter& writer = BackgroundWriter::get();
    writer.wait(path);
    writer.forget(path);
    ReplacedFile replaced;
    const bool ok = writeReplacing(path, content, mode, replaced);
    writer.closeBehind(replaced);
    return ok;
}
}  // namespace

bool atomicWrite(const std::string& path, std::string_view content) {
    return writeAfterBackground(path, content, 0644);
}

bool atomicWritePrivate(const std::string& path, std::string_view content) {
    return writeAfterBackground(path, content, 0600);
}

std::optional<std::string> readFile(const std::string& path) {
    BackgroundWriter::get().wait(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

namespace {
// mkstemp's six characters: letters and digits.
bool isTemporaryName(const std::string& name) {
    const size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0 || name.size() - at != 11) return false;
    for (size_t i = at + 5; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}
}  // namespace

size_t removeLeftoverTemporaries(const std::string& folder) {
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code kind;
        if (!entry.is_regular_file(kind) || !isTemporaryName(entry.path().filename().string())) continue;
        std::error_code gone;
        if (std::filesystem::remove(entry.path(), gone)) {
            ++removed;
            Log::info("removed " + entry.path().string() + ", left by a write that did not finish");
        } else if (gone) {
            Log::warning("cannot remove the leftover " + entry.path().string() + ": " + gone.message());
        }
    }
    return removed;
}

std::optional<std::string> keepAside(const std::string& path) {
    const std::optional<std::string> content = readFile(path);
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".broken" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (!exists(aside)) {
            if (content ? atomicWrite(aside, *content) : ::rename(path.c_str(), aside.c_str()) == 0) {
                Log::warning("kept " + path + " aside as " + aside);
                return aside;
            }
            Log::error("cannot keep " + path + " aside as " + aside + ": " + std::strerror(errno));
            return std::nullopt;
        }
        if (content && readFile(aside) == content) return aside;
    }
    Log::error("cannot keep " + path + " aside: every name beside it is taken");
    return std::nullopt;
}

bool exists(const std::string& path) {
    BackgroundWriter::get().wait(path);
    return existsNow(path);
}

std::string assetsFolder() {
    if (const char* env = std::getenv("SAHM_ASSETS_DIR"); env && *env) return env;
    return SAHM_ASSETS_DIR;
}

}  // namespace sahm::files
