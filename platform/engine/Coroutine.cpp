/*
 * Passes control between nested coroutine frames and records what a routine waits for. Awaiting a
 * Task links the inner frame to the awaiting one and makes it the routine's leaf; when it ends,
 * the awaiting frame becomes the leaf again.
 */
#include "platform/engine/Coroutine.h"

#include "platform/engine/Engine.h"

namespace sahm {

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Task::~Task() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Task::await_suspend(Handle awaiting) {
    detail::Routine* routine = awaiting.promise().routine;
    handle_.promise().routine = routine;
    handle_.promise().continuation = awaiting;
    routine->leaf = handle_;
    // Returning the handle resumes the inner frame by symmetric transfer, so long chains of awaits
    // do not pile up on the stack.
    return handle_;
}

void Task::await_resume() {
    // An exception that ended the inner frame was kept in its promise and continues here, in the
    // awaiting frame.
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle finished) noexcept {
    promise_type& p = finished.promise();
    if (p.continuation) {
        p.routine->leaf = p.continuation;
        return p.continuation;
    }
    // No continuation means the outermost frame has ended; the no-op handle gives control back to
    // whoever resumed the routine.
    p.routine->done = true;
    return std::noop_coroutine();
}

namespace detail {

void beginWait(Routine& routine, WaitKind kind, double seconds, std::function<bool()> predicate) {
    const Engine& engine = *routine.engine;
    const Time& time = engine.time_;
    routine.wait = kind;
    routine.predicate = std::move(predicate);
    switch (kind) {
    // A wait of 2 seconds begun at game time 10.0 ends at 12.0.
    case WaitKind::GameSeconds: routine.until = time.time + seconds; break;
    case WaitKind::RealSeconds: routine.until = time.unscaledTime + seconds; break;
    default: break;
    }
    switch (kind) {
    case WaitKind::EndOfFrame: routine.mark = engine.endOfFrameCount_; break;
    case WaitKind::FixedStep: routine.mark = time.fixedStepCount; break;
    default: routine.mark = time.frameCount; break;
    }
}

}  // namespace detail

}  // namespace sahm
