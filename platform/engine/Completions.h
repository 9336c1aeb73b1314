// The hand-over from service threads to the frame thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace sahm {

// Worker threads post; the frame loop drains once at the start of each frame,
// so every completion and change notice runs on the frame thread.
class CompletionQueue {
public:
    void post(std::function<void()> work);
    // Runs everything posted before the call; work posted while draining waits
    // for the next frame. Returns how many ran.
    size_t drain();
    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

// The queue the engine drains; services post to it.
CompletionQueue& completions();

}  // namespace sahm
