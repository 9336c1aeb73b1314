// The embedded database: one in-process tree, kept in the data folder, shared by any number of clients.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Rules.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sahm::db {

class LocalTree : public std::enable_shared_from_this<LocalTree> {
public:
    struct Options {
        // Where the tree is kept between runs; empty keeps it in memory only.
        std::string file;
        // Nothing lets every client read and write everything.
        std::optional<Rules> rules;
    };

    enum class Operation { Read, Write, Subscribe };
    // For tests: every operation waits `latency` before it takes effect, and
    // fails when `fail` says so.
    struct Faults {
        std::chrono::milliseconds latency{0};
        std::function<bool(Operation, const Path&)> fail;
    };

    // Loads the file when there is one. A file that cannot be read as a tree is
    // kept aside as FILE.broken (never overwritten) and the tree starts empty.
    static std::shared_ptr<LocalTree> open(Options options);
    // files::dataFolder() + "/database.json".
    static std::string defaultFile();

    // Carries out what is still queued and saves before it goes.
    ~LocalTree();
    LocalTree(const LocalTree&) = delete;
    LocalTree& operator=(const LocalTree&) = delete;

    // A new client of this tree; two clients behave like two phones on one database.
    std::shared_ptr<Database> connect();

    void setFaults(Faults faults);

    // The keys at the root of the tree as its file held them when it opened,
    // so that callers need not read the file again.
    const std::vector<std::string>& rootKeys() const;

    struct Impl;

private:
    explicit LocalTree(Options options);

    std::shared_ptr<Impl> impl_;
};

}  // namespace sahm::db
