// The server's write-ahead journal: appended lines, flushed to disk in groups.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sahm::server {

class Journal {
public:
    // After each group: how many of the oldest unflushed lines it held, and
    // whether they are on disk. Runs on the journal thread.
    using Flushed = std::function<void(size_t lines, bool durable)>;
    // Runs on the journal thread after a group once the journal is large.
    using Grown = std::function<void()>;

    // Appends to `file` (created when missing). `compactAfter` bytes of
    // journal make it call `grown`. The file is zeroed ahead of its lines (a
    // chunk at a time), so its lines end at the first NUL byte.
    Journal(std::string file, uint64_t compactAfter);
    ~Journal();

    bool open(std::string* problem);
    void start(Flushed flushed, Grown grown);
    // Writes what is queued, then stops the thread.
    void stop();

    // Queues one line (without its newline), in the order writes were applied.
    void append(std::string line);
    // Flushes what is queued on the calling thread when no flush is under way
    // and writes do not overlap (a lone write is then answered without waking
    // the journal thread); false when the journal thread or another flush has it. Never call it holding a lock that
    // `flushed` takes.
    bool flushHere();

    // Takes the queued lines out (for a snapshot that holds them, or for a
    // failure that drops them): their text and count.
    struct Cut {
        std::string text;
        size_t lines = 0;
    };
    Cut cut();
    // On the journal thread only.
    bool writeDurably(const std::string& text);
    // Continues in a new, empty file; the old one is left for the caller to delete.
    bool restartAt(std::string file, std::string* problem);

    uint64_t size() const { return bytes_; }
    const std::string& file() const { return file_; }

private:
    void run();
    // Zeroes the file ahead up to a chunk boundary past `needed` bytes, and flushes that.
    bool preallocate(uint64_t needed);
    // Takes the queue and flushes it; the caller holds `lock` and set flushing_.
    void flushBatch(std::unique_lock<std::mutex>& lock);

    std::string file_;
    uint64_t compactAfter_;
    int fd_ = -1;
    uint64_t bytes_ = 0;      // lines written; zeros follow up to allocated_
    uint64_t allocated_ = 0;
    bool dsync_ = true;  // writes may carry RWF_DSYNC
    static constexpr uint64_t chunk = 1u << 20;

    std::mutex mutex_;
    std::condition_variable wake_;
    Cut pending_;
    bool stopping_ = false;
    bool flushing_ = false;       // one flush at a time keeps the groups in order
    bool overlapping_ = false;    // the last flush ended with writes waiting
    bool compactWanted_ = false;  // snapshots are made on the journal thread only
    std::thread thread_;
    Flushed flushed_;
    Grown grown_;
};

}  // namespace sahm::server
