/*
 * Steps an engine by hand and checks when routines and delayed calls run, and what ends them. For
 * timing, Stage keeps the name of the frame part last entered, and resumeAfter copies it with the
 * frame number as soon as a wait is over. For endings, guardedLoop holds a FrameGuard whose
 * destructor writes to a journal, and take empties that journal between checks. The journals are
 * declared before the engine, so they outlive any frame that is torn down together with it.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sahm {
namespace {

using testing::Journal;
using testing::take;

// Tells which part of the frame is running, so a resumption can be placed.
struct PhaseMarker : ComponentOf<PhaseMarker> {
    std::string* phase = nullptr;
    void FixedUpdate() override { *phase = "fixed step"; }
    void Update() override { *phase = "update"; }
};

// A component with no behaviour of its own, to run routines and calls on.
struct Host : ComponentOf<Host> {};

// Compared as a whole, so a wait that ends in the right frame but in the wrong part of it still
// fails.
struct Resumed {
    std::uint64_t frame = 0;
    std::string phase;
    friend bool operator==(const Resumed&, const Resumed&) = default;
};

// The hooks capture this and the marker points into phase, so a Stage has to stay where it was
// built; each case makes its own.
struct Stage {
    Engine engine;
    std::string phase;
    PhaseMarker* host = nullptr;
    bool flag = false;
    Stage() {
        engine.layoutHook = [this] { phase = "layout"; };
        engine.drawHook = [this] { phase = "drawn"; };
        host = &engine.create("host").AddComponent<PhaseMarker>();
        host->phase = &phase;
        // A tiny step gets the first frame out of the way without using up a noticeable part of
        // the waits measured later.
        engine.step(0.001);  // past Start and frame 1
    }
};

// The awaitable is taken by value because the routine outlives the call that made it and needs its
// own copy in its frame. The stage and the result are references and must outlive the routine.
template <class Awaitable>
Task resumeAfter(Awaitable awaitable, Stage& stage, Resumed& out) {
    co_await std::move(awaitable);
    out = {stage.engine.time().frameCount, stage.phase};
}

// With 0 frames it would finish without waiting; with n it is done in the nth frame after its
// start.
Task framesThenDone(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
}

TEST(Coroutines, each_wait_resumes_at_its_frame_and_phase) {
    struct Case {
        const char* name;
        double frame;
        double timeScale;
        std::function<Task(Stage&, Resumed&)> start;
        Resumed expected;  // frames counted from the one after the start
    };
    // With frames of 0.1 s, a wait of 0.25 s is over in frame 3, at 0.3 s. At half speed game time
    // gains 0.05 s a frame, which makes it frame 5, while the realtime wait still ends in frame 3.
    // The fixed-step case uses frames of 0.01 s, so that the awaited step falls in the second
    // frame.
    const Case cases[] = {
        {"next frame", 0.1, 1, [](Stage& s, Resumed& r) { return resumeAfter(NextFrame{}, s, r); }, {1, "update"}},
        {"game seconds", 0.1, 1, [](Stage& s, Resumed& r) { return resumeAfter(WaitForSeconds{0.25}, s, r); },
         {3, "update"}},
        {"zero seconds still wait a frame", 0.1, 1,
         [](Stage& s, Resumed& r) { return resumeAfter(WaitForSeconds{0}, s, r); }, {1, "update"}},
        {"game seconds at half speed", 0.1, 0.5,
         [](Stage& s, Resumed& r) { return resumeAfter(WaitForSeconds{0.25}, s, r); }, {5, "update"}},
        {"real seconds at half speed", 0.1, 0.5,
         [](Stage& s, Resumed& r) { return resumeAfter(WaitForSecondsRealtime{0.25}, s, r); }, {3, "update"}},
        {"end of frame", 0.1, 1, [](Stage& s, Resumed& r) { return resumeAfter(EndOfFrame{}, s, r); }, {1, "drawn"}},
        {"next fixed step", 0.01, 1, [](Stage& s, Resumed& r) { return resumeAfter(NextFixedStep{}, s, r); },
         {2, "fixed step"}},
        {"a condition", 0.1, 1,
         [](Stage& s, Resumed& r) { return resumeAfter(WaitUntil{[&s] { return s.flag; }}, s, r); }, {3, "update"}},
        {"another task", 0.1, 1, [](Stage& s, Resumed& r) { return resumeAfter(framesThenDone(2), s, r); },
         {2, "update"}},
        {"another routine", 0.1, 1,
         [](Stage& s, Resumed& r) {
             // This routine runs on the same host by itself, and the awaiting one holds only its
             // handle. It has to resume in the very frame in which the other finishes.
             Coroutine other = s.host->StartCoroutine(framesThenDone(3));
             return resumeAfter(other, s, r);
         },
         {3, "update"}},
    };
    for (const Case& c : cases) {
        Stage stage;
        stage.engine.setTimeScale(c.timeScale);
        Resumed resumed;
        std::uint64_t startFrame = stage.engine.time().frameCount;
        Coroutine routine = stage.host->StartCoroutine(c.start(stage, resumed));
        // Six frames leave room for the slowest case, which takes five, and keep a wait that never
        // ends from hanging the test.
        for (int frame = 1; frame <= 6 && routine.running(); ++frame) {
            // Raised before the third step, so WaitUntil first finds its condition true in that
            // frame.
            stage.flag = frame >= 3;
            stage.engine.step(c.frame);
        }
        EXPECT_FALSE(routine.running()) << c.name;
        // Turns the absolute frame number into a count from the start, as the table gives it.
        resumed.frame -= startFrame;
        EXPECT_EQ(resumed, c.expected) << c.name << ": frame " << resumed.frame << ", " << resumed.phase;
    }
}

// Marks the journal when its routine's frame is torn down.
struct FrameGuard {
    Journal* journal;
    ~FrameGuard() { journal->push_back("torn down"); }
};

// Never finishes by itself, so whatever ends it has to come from outside. The guard is made when
// the body starts to run, not when the task is created.
Task guardedLoop(Journal& journal) {
    FrameGuard guard{&journal};
    for (;;) {
        co_await NextFrame{};
        journal.push_back("resumed");
    }
}

// The journal is checked right after SetActive(false), with no step in between, so the teardown
// has to happen within that call. Activating the object again must not bring the routine back.
TEST(Coroutines, a_routine_ends_for_good_when_its_object_or_an_ancestor_is_deactivated) {
    for (bool viaParent : {false, true}) {
        Journal journal;
        Engine engine;
        GameObject& parent = engine.create("parent");
        GameObject& object = parent.addChild("object");
        auto& host = object.AddComponent<Host>();
        Coroutine routine = host.StartCoroutine(guardedLoop(journal));
        engine.step(0.01);
        EXPECT_EQ(take(journal), (Journal{"resumed"}));

        (viaParent ? parent : object).SetActive(false);
        EXPECT_EQ(take(journal), (Journal{"torn down"}));
        EXPECT_FALSE(routine.running());
        (viaParent ? parent : object).SetActive(true);
        engine.step(0.01);
        EXPECT_TRUE(journal.empty());
    }
}

// Unlike deactivating the object, switching off the component leaves its routines alone.
TEST(Coroutines, disabling_the_component_lets_its_routines_run_on) {
    Journal journal;
    Engine engine;
    auto& host = engine.create("host").AddComponent<Host>();
    Coroutine routine = host.StartCoroutine(guardedLoop(journal));
    host.setEnabled(false);
    engine.step(0.01);
    EXPECT_EQ(take(journal), (Journal{"resumed"}));
    EXPECT_TRUE(routine.running());
}

TEST(Coroutines, destroying_the_object_ends_its_routines_at_the_end_of_the_frame) {
    Journal journal;
    Engine engine;
    GameObject& object = engine.create("host");
    auto& host = object.AddComponent<Host>();
    Coroutine routine = host.StartCoroutine(guardedLoop(journal));
    // Destroy only marks the object; the routine still gets its turn in the coming frame and is
    // torn down after it, which the order of the two entries shows.
    Destroy(object);
    engine.step(0.01);
    EXPECT_EQ(take(journal), (Journal{"resumed", "torn down"}));
    EXPECT_FALSE(routine.running());
}

// A journal for each routine shows which one was stopped; with a shared one, three equal entries
// could not be told apart.
TEST(Coroutines, stop_coroutine_ends_one_and_stop_all_ends_the_rest) {
    Journal first, second, third;
    Engine engine;
    auto& host = engine.create("host").AddComponent<Host>();
    Coroutine a = host.StartCoroutine(guardedLoop(first));
    Coroutine b = host.StartCoroutine(guardedLoop(second));
    Coroutine c = host.StartCoroutine(guardedLoop(third));
    host.StopCoroutine(b);
    EXPECT_EQ(take(second), (Journal{"torn down"}));
    EXPECT_TRUE(a.running());
    host.StopAllCoroutines();
    EXPECT_EQ(take(first), (Journal{"torn down"}));
    EXPECT_EQ(take(third), (Journal{"torn down"}));
    EXPECT_FALSE(c.running());
}

TEST(Coroutines, starting_one_on_an_inactive_object_is_refused) {
    Journal journal;
    Engine engine;
    GameObject& object = engine.create("host");
    auto& host = object.AddComponent<Host>();
    object.SetActive(false);
    // Has to exist before the start is attempted, because the refusal is logged during that call.
    LogCapture log;
    Coroutine routine = host.StartCoroutine(guardedLoop(journal));
    EXPECT_FALSE(routine.running());
    EXPECT_TRUE(log.contains("StartCoroutine refused: \"host\""));
    EXPECT_TRUE(journal.empty());  // the frame never started, so no guard was made
}

Task deactivatesItsOwnObject(GameObject& object, Journal& journal) {
    FrameGuard guard{&journal};
    co_await NextFrame{};
    // The routine is running at this point, so its frame cannot be destroyed under it. The next
    // line still executes, and the end comes at the wait that follows.
    object.SetActive(false);
    journal.push_back("went on to its next wait");
    co_await NextFrame{};
    journal.push_back("resumed");
}

TEST(Coroutines, a_routine_that_deactivates_its_own_object_ends_at_its_next_wait) {
    Journal journal;
    Engine engine;
    GameObject& object = engine.create("host");
    auto& host = object.AddComponent<Host>();
    host.StartCoroutine(deactivatesItsOwnObject(object, journal));
    engine.step(0.01);
    // The object is active again before the second step, so the missing "resumed" proves that the
    // routine had ended and was not merely paused.
    object.SetActive(true);
    engine.step(0.01);
    EXPECT_EQ(journal, (Journal{"went on to its next wait", "torn down"}));
}

Task throwsAfterAFrame() {
    co_await NextFrame{};
    throw std::runtime_error("lost the grid");
}

// The exception crosses from the child task into this one at the co_await, so an ordinary try
// block around it is enough.
Task catchesItsChild(Journal& journal) {
    try {
        co_await throwsAfterAFrame();
    } catch (const std::exception& e) {
        journal.push_back(std::string("caught: ") + e.what());
    }
}

// Both routines fail in the same step. The first failure is caught by the awaiting parent; the
// second has nobody waiting for it, so it goes to the log with the name of the object, and the
// step itself does not throw.
TEST(Coroutines, a_failure_reaches_the_awaiting_routine_or_else_the_log) {
    Journal journal;
    Engine engine;
    auto& host = engine.create("host").AddComponent<Host>();
    host.StartCoroutine(catchesItsChild(journal));
    Coroutine bare = host.StartCoroutine(throwsAfterAFrame());
    LogCapture log;
    engine.step(0.01);
    EXPECT_EQ(journal, (Journal{"caught: lost the grid"}));
    EXPECT_FALSE(bare.running());
    EXPECT_TRUE(log.contains("A routine on \"host\" failed: lost the grid"));
}

TEST(DelayedCalls, run_after_their_delay_even_while_the_object_is_inactive) {
    Journal journal;
    Engine engine;
    GameObject& object = engine.create("host");
    auto& host = object.AddComponent<Host>();
    // Steps of 0.1 s bring the delay of 0.5 s to its end in the fifth frame, hence "at 5". Three
    // more steps follow to show that the call is not repeated.
    host.Invoke([&] { journal.push_back("at " + std::to_string(engine.time().frameCount)); }, 0.5);
    object.SetActive(false);
    for (int i = 0; i < 8; ++i) engine.step(0.1);
    EXPECT_EQ(journal, (Journal{"at 5"}));
    EXPECT_FALSE(host.IsInvoking());
}

TEST(DelayedCalls, cancel_one_cancel_all_and_destruction_stop_them) {
    Journal journal;
    Engine engine;
    GameObject& object = engine.create("host");
    auto& first = object.AddComponent<Host>();
    auto& second = object.AddComponent<Host>();
    // The returned call keeps a copy of what, since it runs long after note has returned, and a
    // reference to the journal.
    auto note = [&](const char* what) { return [&journal, what] { journal.push_back(what); }; };
    std::uint64_t cancelled = first.Invoke(note("cancelled by id"), 0.1);
    first.Invoke(note("kept"), 0.1);
    second.Invoke(note("of a destroyed component"), 0.1);
    first.CancelInvoke(cancelled);
    // Destroys one component while the object and its other component live on, so only the calls
    // made through second may be lost.
    Destroy(&second);
    engine.step(0.01);  // the destruction takes effect before any call is due
    engine.step(0.2);
    EXPECT_EQ(take(journal), (Journal{"kept"}));

    first.Invoke(note("cancelled with the rest"), 0.1);
    first.Invoke(note("cancelled with the rest"), 0.2);
    // Without an id, all the pending calls of this component are dropped.
    first.CancelInvoke();
    // Scheduled after the cancellation, so the destruction of the object is the only thing left
    // that can stop it.
    first.Invoke(note("of a destroyed object"), 0.1);
    Destroy(object);
    engine.step(0.01);
    engine.step(0.2);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace sahm
