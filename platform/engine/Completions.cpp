/*
 * Collects work from any thread and runs it in posting order on the thread that drains. The mutex
 * is held only to push, swap or count, not while work runs, so a completion may itself post
 * without deadlock.
 */
#include "platform/engine/Completions.h"

#include "platform/engine/Log.h"

#include <exception>

namespace sahm {

void CompletionQueue::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

size_t CompletionQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    // One failing completion must not drop the others of its batch.
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::error(std::string("A completion failed: ") + e.what());
        } catch (...) {
            Log::error("A completion failed");
        }
    }
    // Completions that threw are counted too.
    return batch.size();
}

size_t CompletionQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

CompletionQueue& completions() {
    static CompletionQueue queue;
    return queue;
}

}  // namespace sahm
