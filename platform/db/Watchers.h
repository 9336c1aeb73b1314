// The subscriptions on one tree, and the value and child notices each change gives them.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Tree.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sahm::db {

struct Watch {
    uint64_t id = 0;
    Path path;
    Event event = Event::Value;
    Notice notice;
    Cancelled cancelled;
    std::shared_ptr<SubscriptionState> state;
    // A watch is primed once it has had its first notices (the current value,
    // or every existing child); only primed watches hear about changes.
    bool primed = false;
};

// Not thread-safe: the owner calls it from one thread. Notices are posted to
// the completions queue and dropped there if the subscription ended meanwhile.
class Watchers {
public:
    void add(Watch watch);
    void remove(uint64_t id);
    bool empty() const { return watches_.empty(); }
    size_t size() const { return watches_.size(); }

    // Gives every watch that is not primed yet its first notices from `tree`.
    void primeAll(const Tree& tree);
    // Notices of `change` (already applied to `tree`) for every primed watch.
    void dispatch(const Change& change, const Tree& tree);
    // Ends every watch with `error`.
    void cancelAll(const std::string& error);

    // Moves the watches out, e.g. to another stream that now covers them.
    std::vector<Watch> takeAll();

private:
    void prime(Watch& watch, const Tree& tree);

    std::vector<Watch> watches_;
};

void postNotice(const Watch& watch, Snapshot snapshot);

}  // namespace sahm::db
