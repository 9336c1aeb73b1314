#include "server/Journal.h"

#include "platform/engine/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace sahm::server {

namespace {

void syncFolderOf(const std::string& file) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

Journal::Journal(std::string file, uint64_t compactAfter) : file_(std::move(file)), compactAfter_(compactAfter) {}

Journal::~Journal() {
    stop();
    if (fd_ >= 0) ::close(fd_);
}

bool Journal::open(std::string* problem) {
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        if (problem) *problem = "cannot open " + file_ + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0) bytes_ = static_cast<uint64_t>(info.st_size);
    syncFolderOf(file_);
    return true;
}

bool Journal::restartAt(std::string file, std::string* problem) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (problem) *problem = "cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    syncFolderOf(file);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    file_ = std::move(file);
    bytes_ = 0;
    return true;
}

void Journal::start(Flushed flushed, Grown grown) {
    flushed_ = std::move(flushed);
    grown_ = std::move(grown);
    thread_ = std::thread([this] { run(); });
}

void Journal::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

void Journal::append(std::string line) {
    std::lock_guard lock(mutex_);
    pending_.text += line;
    pending_.text += '\n';
    ++pending_.lines;
    wake_.notify_one();
}

Journal::Cut Journal::cut() {
    std::lock_guard lock(mutex_);
    Cut out = std::move(pending_);
    pending_ = Cut{};
    return out;
}

bool Journal::writeDurably(const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    auto failed = [&](const char* what) {
        Log::error(std::string("sahm-db: cannot ") + what + " the journal " + file_ + ": " + std::strerror(errno));
        // A half-written line would spoil every line after it at the next start.
        if (::ftruncate(fd_, static_cast<off_t>(bytes_)) != 0) Log::error("sahm-db: cannot cut the journal back");
        return false;
    };
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed("write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fdatasync(fd_) != 0) return failed("flush");
    bytes_ += text.size();
    return true;
}

void Journal::flushBatch(std::unique_lock<std::mutex>& lock) {
    Cut batch = std::move(pending_);
    pending_ = Cut{};
    lock.unlock();
    bool durable = writeDurably(batch.text);
    if (flushed_) flushed_(batch.lines, durable);
    lock.lock();
    flushing_ = false;
    if (durable && grown_ && bytes_ > compactAfter_) compactWanted_ = true;
    // What queued meanwhile, or a snapshot, is the journal thread's.
    if (pending_.lines || compactWanted_) wake_.notify_one();
}

bool Journal::flushHere() {
    std::unique_lock lock(mutex_);
    if (flushing_ || pending_.lines == 0 || stopping_) return false;
    flushing_ = true;
    flushBatch(lock);
    return true;
}

void Journal::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (flushing_ || (pending_.lines == 0 && !compactWanted_)) {
            if (stopping_ && !flushing_) break;
            wake_.wait(lock);
            continue;
        }
        if (pending_.lines) {
            // Everything queued while the last flush ran goes to disk in one flush.
            flushing_ = true;
            flushBatch(lock);
            continue;
        }
        compactWanted_ = false;
        flushing_ = true;
        lock.unlock();
        grown_();
        lock.lock();
        flushing_ = false;
    }
}

}  // namespace sahm::server
