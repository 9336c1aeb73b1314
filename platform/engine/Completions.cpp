#include "platform/engine/Completions.h"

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
    for (auto& work : batch) work();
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
