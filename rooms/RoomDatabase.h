// How the room components reach the database: node references, server time, kept subscriptions.
#pragma once

#include "platform/db/Database.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace sahm {

class Persistent;

// The node at `path` of the game's database. Without a database or a path
// (a room name the database refuses) every operation fails with a log line.
db::Reference roomNode(const Persistent* state, const std::optional<db::Path>& path);

// The database's idea of now: this machine's clock corrected by what the
// database's answers said of its own, so one wrong clock cannot age a room.
std::chrono::system_clock::time_point serverNow(const Persistent* state);
// The room time stamp of serverNow().
std::string roomStampNow(const Persistent* state);

// A subscription a component holds. Copying a component (a template being
// instantiated) gives the copy none: each view subscribes for itself.
class SubscriptionSlot {
public:
    SubscriptionSlot() = default;
    SubscriptionSlot(const SubscriptionSlot&) : sub_(std::make_shared<db::Subscription>()) {}
    SubscriptionSlot& operator=(const SubscriptionSlot&) = delete;

    void hold(db::Subscription subscription) { *sub_ = std::move(subscription); }
    void end() { sub_->end(); }
    bool active() const { return sub_->active(); }

private:
    std::shared_ptr<db::Subscription> sub_ = std::make_shared<db::Subscription>();
};

}  // namespace sahm
