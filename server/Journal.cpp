#include "server/Journal.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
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

// Bytes of journal before its zeroed tail: a line never holds a NUL (the JSON
// writer escapes it), and every flushed byte lies before the first one.
std::optional<uint64_t> dataEnd(int fd) {
    char block[1 << 16];
    uint64_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return at;
        if (const void* zero = std::memchr(block, 0, static_cast<size_t>(n))) {
            return at + static_cast<uint64_t>(static_cast<const char*>(zero) - block);
        }
        at += static_cast<uint64_t>(n);
    }
}

}  // namespace

Journal::Journal(std::string file, uint64_t compactAfter) : file_(std::move(file)), compactAfter_(compactAfter) {}

Journal::~Journal() {
    stop();
    if (fd_ >= 0) ::close(fd_);
}

bool Journal::open(std::string* problem) {
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        if (problem) *problem = "cannot open " + file_ + ": " + std::strerror(errno);
        return false;
    }
    auto end = dataEnd(fd_);
    if (!end) {
        if (problem) *problem = "cannot read " + file_ + ": " + std::strerror(errno);
        return false;
    }
    // Whatever lies past the first zero was never answered: it goes, so that
    // new lines never run into it.
    bytes_ = *end;
    if (::ftruncate(fd_, static_cast<off_t>(bytes_)) != 0) {
        if (problem) *problem = "cannot cut " + file_ + ": " + std::strerror(errno);
        return false;
    }
    allocated_ = bytes_;
    preallocate(bytes_ + 1);
    syncFolderOf(file_);
    return true;
}

bool Journal::restartAt(std::string file, std::string* problem) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (problem) *problem = "cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    file_ = std::move(file);
    bytes_ = 0;
    allocated_ = 0;
    preallocate(1);
    syncFolderOf(file_);
    return true;
}

// A flush that only overwrites bytes the file already has needs no change of
// its size or extents on disk, and on ext4 that halves its time: so the
// journal is zeroed ahead, a chunk at a time, and lines overwrite the zeros.
bool Journal::preallocate(uint64_t needed) {
    if (needed <= allocated_) return true;
    static const std::vector<char> zeros(1 << 16, 0);
    uint64_t target = (needed + chunk - 1) / chunk * chunk;
    for (uint64_t at = allocated_; at < target;) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(zeros.size(), target - at));
        ssize_t n = ::pwrite(fd_, zeros.data(), piece, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // What was zeroed stays zeroed; the rest is written when lines need it.
            allocated_ = std::max(allocated_, at);
            return false;
        }
        at += static_cast<uint64_t>(n);
    }
    allocated_ = target;
    return ::fdatasync(fd_) == 0;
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
    // The writer flushes it itself (flushHere), or the flush under way hands
    // it to the journal thread when it ends: no thread to wake for it now.
    if (stopping_) wake_.notify_one();
}

Journal::Cut Journal::cut() {
    std::lock_guard lock(mutex_);
    Cut out = std::move(pending_);
    pending_ = Cut{};
    return out;
}

bool Journal::writeDurably(const std::string& text) {
    auto failed = [&](const char* what) {
        Log::error(std::string("sahm-db: cannot ") + what + " the journal " + file_ + ": " + std::strerror(errno));
        // A half-written line would spoil every line after it at the next start.
        if (::ftruncate(fd_, static_cast<off_t>(bytes_)) != 0) Log::error("sahm-db: cannot cut the journal back");
        allocated_ = bytes_;
        return false;
    };
    // Zeroing that fails leaves the lines to grow the file as they are written.
    preallocate(bytes_ + text.size());
    const char* p = text.data();
    size_t left = text.size();
    uint64_t at = bytes_;
    // A write made durable by itself (RWF_DSYNC) is one system call instead
    // of a write and an fdatasync; a kernel or file system without it gets both.
    bool synced = true;
    while (left > 0) {
        ssize_t n;
        if (dsync_) {
            iovec piece{const_cast<char*>(p), left};
            n = ::pwritev2(fd_, &piece, 1, static_cast<off_t>(at), RWF_DSYNC);
            if (n < 0 && (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)) {
                dsync_ = false;
                continue;
            }
        } else {
            n = ::pwrite(fd_, p, left, static_cast<off_t>(at));
            synced = false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed("write");
        }
        p += n;
        at += static_cast<uint64_t>(n);
        left -= static_cast<size_t>(n);
    }
    if (!synced && ::fdatasync(fd_) != 0) return failed("flush");
    bytes_ += text.size();
    allocated_ = std::max(allocated_, bytes_);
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
    // Writes queued during this flush mean writers overlap: until a flush
    // ends with none waiting, the journal thread takes every flush, so that
    // no thread serving connections sits in one while its other connections'
    // writes could be joining the next.
    overlapping_ = pending_.lines > 0;
    if (durable && grown_ && bytes_ > compactAfter_) compactWanted_ = true;
    // What queued meanwhile, or a snapshot, is the journal thread's.
    if (pending_.lines || compactWanted_) wake_.notify_one();
}

bool Journal::flushHere() {
    std::unique_lock lock(mutex_);
    if (flushing_ || pending_.lines == 0 || stopping_) return false;
    if (overlapping_) {
        wake_.notify_one();
        return false;
    }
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
