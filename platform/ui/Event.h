// A listener list, like a button's click event: add, remove all, invoke in order.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sahm {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    std::uint64_t AddListener(Listener listener) {
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(std::uint64_t id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    // Runs on a copy, so a listener may add or remove listeners (a button that
    // rebinds itself) without upsetting this call.
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& entry : snapshot) entry.listener(args...);
    }

private:
    struct Entry {
        std::uint64_t id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    std::uint64_t lastId_ = 0;
};

}  // namespace sahm
