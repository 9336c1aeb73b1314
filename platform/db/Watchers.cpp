/*
 * Keeps the watches on one tree and turns changes into snapshots queued for the frame thread. A
 * watch stays silent until primeAll gives it the current state; from then on dispatch tests each
 * change against its path and queues what differs. The text is rendered when a notice is posted,
 * so a snapshot shows the tree of that moment, however it changes before the queue is drained.
 */
#include "platform/db/Watchers.h"

#include "platform/engine/Completions.h"

#include <algorithm>

namespace sahm::db {

void postNotice(const Watch& watch, Snapshot snapshot) {
    if (!watch.notice) return;
    // The closure holds its own share of the state and its own copy of the notice, so it can
    // outlive the watch. The active flag is read when the closure runs, not when it is posted.
    completions().post([state = watch.state, notice = watch.notice, snapshot = std::move(snapshot)] {
        if (state->active) notice(snapshot);
    });
}

void Watchers::add(Watch watch) { watches_.push_back(std::move(watch)); }

void Watchers::remove(uint64_t id) {
    std::erase_if(watches_, [id](const Watch& w) { return w.id == id; });
}

void Watchers::prime(Watch& watch, const Tree& tree) {
    watch.primed = true;
    const Node* node = tree.find(watch.path);
    switch (watch.event) {
        case Event::Value:
            postNotice(watch, Snapshot{watch.path.key(), node != nullptr, text(node)});
            break;
        case Event::ChildAdded:
            if (node) {
                for (size_t i = 0; i < node->childCount(); ++i) {
                    postNotice(watch, Snapshot{std::string(node->keyAt(i)), true, text(&node->childAt(i))});
                }
            }
            break;
        // Nothing has gone from this watch's view yet, so it is only marked as primed.
        case Event::ChildRemoved:
            break;
    }
}

void Watchers::primeAll(const Tree& tree) {
    for (auto& watch : watches_) {
        if (!watch.primed) prime(watch, tree);
    }
}

void Watchers::dispatch(const Change& change, const Tree& tree) {
    if (!change.changed) return;
    for (const auto& watch : watches_) {
        // Priming will report the tree as it stands then, this change included, so a notice now
        // would tell the watch twice.
        if (!watch.primed) continue;
        if (watch.event == Event::Value) {
            if (!valueChanged(change, tree, watch.path)) continue;
            const Node* node = tree.find(watch.path);
            postNotice(watch, Snapshot{watch.path.key(), node != nullptr, text(node)});
            continue;
        }
        bool wantAdded = watch.event == Event::ChildAdded;
        for (auto& child : childChanges(change, tree, watch.path)) {
            // A removed child is shown as it was just before it went.
            if (child.added == wantAdded) postNotice(watch, Snapshot{child.key, true, std::move(child.json)});
        }
    }
}

void Watchers::cancelAll(const std::string& error) {
    for (const auto& watch : watches_) {
        if (watch.cancelled) {
            completions().post([state = watch.state, cancelled = watch.cancelled, error] {
                // The exchange lets `cancelled` run only if the subscription is still active, and
                // at most once. As the flag stays set until this point in the queue, notices
                // posted earlier still arrive first.
                if (state->active.exchange(false)) cancelled(error);
            });
        } else {
            watch.state->active = false;
        }
    }
    watches_.clear();
}

std::vector<Watch> Watchers::takeAll() {
    std::vector<Watch> out = std::move(watches_);
    watches_.clear();
    return out;
}

}  // namespace sahm::db
