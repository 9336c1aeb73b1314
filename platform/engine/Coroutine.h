// Timed step routines: C++20 coroutines run by the frame loop on a component's behalf.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace sahm {

class Component;
class Engine;

namespace detail {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, FixedStep, Until };

struct RoutineState {
    bool finished = false;
};

// One started routine: the outermost coroutine frame, the innermost one being
// run (when routines await each other) and what it waits for.
struct Routine {
    std::uint64_t id = 0;
    Engine* engine = nullptr;
    Component* owner = nullptr;
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double until = 0;        // game or real time for the timed waits
    std::uint64_t mark = 0;  // frame, end-of-frame or fixed-step count when the wait began
    std::function<bool()> predicate;
    bool running = false;
    bool stopRequested = false;
    bool done = false;
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
};

void beginWait(Routine& routine, WaitKind kind, double seconds = 0, std::function<bool()> predicate = {});

}  // namespace detail

// The return type of every routine: `Task Blink() { ...; co_await NextFrame{}; ... }`.
// A Task does nothing until it is started on a component or awaited by a
// running routine; awaiting one runs it to its end as part of the awaiting routine.
class [[nodiscard]] Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::Routine* routine = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting);
    void await_resume();

    // Hands the frame over to the scheduler, which then owns it.
    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// What a routine can wait for. Each resumes at the earliest in the next frame,
// except EndOfFrame (later in the same frame) and NextFixedStep.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) { detail::beginWait(*h.promise().routine, detail::WaitKind::NextFrame); }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {  // game time: follows the time scale
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        detail::beginWait(*h.promise().routine, detail::WaitKind::GameSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {  // real time: ignores the time scale
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        detail::beginWait(*h.promise().routine, detail::WaitKind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {  // after layout and drawing of the current frame
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) { detail::beginWait(*h.promise().routine, detail::WaitKind::EndOfFrame); }
    void await_resume() const noexcept {}
};

struct NextFixedStep {  // right after the FixedUpdate calls of the next fixed step
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) { detail::beginWait(*h.promise().routine, detail::WaitKind::FixedStep); }
    void await_resume() const noexcept {}
};

// Checked once per frame, after Update. g++ 12 destroys the captures of a
// lambda written inside a co_await expression twice, so a predicate must not
// own what it reads (no shared_ptr captured by value): capture by reference,
// or keep the state in the routine's frame or its component.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        detail::beginWait(*h.promise().routine, detail::WaitKind::Until, 0, std::move(predicate));
    }
    void await_resume() const noexcept {}
};

// The handle StartCoroutine gives back. Awaiting it waits until that routine
// has ended (finished or stopped).
class Coroutine {
public:
    Coroutine() = default;
    bool running() const { return state_ && !state_->finished; }
    explicit operator bool() const { return running(); }
    std::uint64_t id() const { return id_; }

    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Task::Handle h) {
        auto state = state_;
        detail::beginWait(*h.promise().routine, detail::WaitKind::Until, 0, [state] { return state->finished; });
    }
    void await_resume() const noexcept {}

private:
    friend class Engine;
    Coroutine(std::uint64_t id, std::shared_ptr<detail::RoutineState> state) : id_(id), state_(std::move(state)) {}
    std::uint64_t id_ = 0;
    std::shared_ptr<detail::RoutineState> state_;
};

}  // namespace sahm
