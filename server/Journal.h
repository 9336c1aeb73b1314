// The server's write-ahead journal: appended lines, flushed to disk in groups before writes are answered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sahm::server {

class Journal {
public:
    // Makes a new snapshot of everything applied so far; true when it is on disk.
    using Snapshotter = std::function<bool()>;

    // Appends to `file` (created when missing). `compactAfter` bytes of journal
    // ask for a snapshot.
    Journal(std::string file, uint64_t compactAfter);
    ~Journal();

    bool open(std::string* problem);
    // The thread that writes; `snapshot` runs on it when the journal grew large.
    void start(Snapshotter snapshot);
    // Writes what is queued, then stops the thread.
    void stop();

    // Queues one line (without its newline). `done` runs on the journal thread
    // once the line is on disk, or with false when the disk refused it. Callers
    // append in the order their writes were applied.
    void append(std::string line, std::function<void(bool durable)> done);

    // For the snapshotter, on the journal thread, while no write can be
    // applied: takes the queued entries out. Once the snapshot holding them is
    // on disk they are answered through `finish` without being written; if it
    // could not be made, `finish` writes them here first.
    struct Cut {
        std::string text;
        std::vector<std::function<void(bool)>> done;
    };
    Cut cut();
    void finish(Cut cut, bool inSnapshot);
    // Continues in a new, empty file; the old one is left for the caller to delete.
    bool restartAt(std::string file, std::string* problem);

    uint64_t size() const { return bytes_; }
    const std::string& file() const { return file_; }

private:
    void run();
    bool writeDurably(const std::string& text);

    std::string file_;
    uint64_t compactAfter_;
    int fd_ = -1;
    uint64_t bytes_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pendingText_;
    std::vector<std::function<void(bool)>> pendingDone_;
    bool stopping_ = false;
    std::thread thread_;
    Snapshotter snapshot_;
};

}  // namespace sahm::server
