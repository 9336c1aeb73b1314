/*
 * Steps an engine by hand through frames of chosen length and checks what runs, in which order and
 * at what game time. Components, coroutines, hooks and posted completions push words into a
 * Journal that is compared with the expected sequence, while the timing tests read the engine's
 * Time instead. Where Start or Awake would blur the result, a short first step is taken and its
 * entries are dropped with take before the frame under test.
 */
#include "platform/engine/Completions.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace sahm {
namespace {

using testing::Journal;
using testing::take;

// Leaves a mark in every phase a component can reach.
struct PhaseProbe : ComponentOf<PhaseProbe> {
    Journal* journal = nullptr;
    void FixedUpdate() override { journal->push_back("fixed step"); }
    void Update() override { journal->push_back("update"); }
};

// The awaited type decides where the mark lands: right after the updates for NextFrame, behind the
// draw for EndOfFrame. The journal is held by reference across the suspension, so it must outlive
// the routine.
Task routineMark(Journal& journal, const char* mark, bool endOfFrame) {
    if (endOfFrame)
        co_await EndOfFrame{};
    else
        co_await NextFrame{};
    journal.push_back(mark);
}

TEST(FrameLoop, a_frame_runs_its_phases_in_order) {
    Journal journal;
    Engine engine;
    engine.scenes.registerScene("Next", [&](Engine&) { journal.push_back("scene load"); });
    engine.layoutHook = [&] { journal.push_back("layout"); };
    engine.drawHook = [&] { journal.push_back("draw"); };
    GameObject& object = engine.create("probe");
    PhaseProbe& probe = object.AddComponent<PhaseProbe>();
    probe.journal = &journal;
    GameObject& doomed = engine.create("doomed");
    // Its own updates would clutter the expected list; its disable and destroy entries are what
    // this object is here for.
    doomed.AddComponent<testing::Recorder>(journal, "doomed").recordUpdates = false;
    engine.step(0.001);  // Start is behind us; the next frame is the one under test
    take(journal);

    // The end-of-frame routine is started first yet must finish after the plain one, so the result
    // cannot come from the order of the requests.
    probe.StartCoroutine(routineMark(journal, "end-of-frame routine", true));
    probe.StartCoroutine(routineMark(journal, "routine", false));
    probe.Invoke([&] { journal.push_back("delayed call"); }, 0.01);
    completions().post([&] { journal.push_back("completion"); });
    // Both requests are made in the first phase of the frame, yet they take effect behind the
    // end-of-frame routines, the destruction first and the scene load after it.
    completions().post([&] {
        Destroy(doomed);
        engine.scenes.LoadScene("Next");
    });
    // With the 0.001 left from the first step this makes 0.021 of game time, enough for one fixed
    // step of 0.02, and it passes the 0.01 delay of the Invoke.
    engine.step(0.02);
    EXPECT_EQ(journal, (Journal{"completion", "fixed step", "update", "routine", "delayed call", "layout", "draw",
                                "end-of-frame routine", "doomed.OnDisable", "doomed.OnDestroy", "scene load"}));
}

// A frame-end call sees everything its frame did, the end-of-frame routines
// that asked for it included; one asked for by a frame-end call waits a frame.
TEST(FrameLoop, frame_end_calls_run_last_in_the_frame_they_are_asked_in) {
    Journal journal;
    Engine engine;
    engine.scenes.registerScene("Next", [&](Engine&) { journal.push_back("scene load"); });
    GameObject& object = engine.create("probe");
    PhaseProbe& probe = object.AddComponent<PhaseProbe>();
    probe.journal = &journal;
    engine.step(0.001);
    take(journal);

    engine.atFrameEnd([&] { journal.push_back("asked between frames"); });
    // The engine and journal are parameters rather than captures, because a coroutine keeps its
    // parameters while suspended but not the lambda object that holds its captures.
    auto endOfFrame = [](Engine& engine, Journal& journal) -> Task {
        co_await EndOfFrame{};
        journal.push_back("end-of-frame routine");
        engine.atFrameEnd([&] {
            journal.push_back("asked at the end of the frame");
            engine.atFrameEnd([&] { journal.push_back("asked by a frame-end call"); });
        });
        engine.scenes.LoadScene("Next");
    };
    probe.StartCoroutine(endOfFrame(engine, journal));
    // Two steps of 0.001 stay far below a fixed step, so no "fixed step" entry is expected.
    engine.step(0.001);
    EXPECT_EQ(journal, (Journal{"update", "end-of-frame routine", "scene load", "asked between frames",
                                "asked at the end of the frame"}));
    take(journal);
    engine.step(0.001);
    // The probe's "update" is gone as well, since the scene was changed in the frame before.
    EXPECT_EQ(journal, (Journal{"asked by a frame-end call"}));
}

// A fixed step lasts 0.02 of scaled time, and what a frame leaves over is kept for the next.
// Frames of 0.03 give one step with 0.01 left, then 0.04 and two steps. At sixty frames a second
// the sums are 0.0167 (none), 0.0333 (one, 0.0133 left) and 0.03 (one).
TEST(FrameLoop, fixed_steps_follow_accumulated_game_time) {
    struct Case {
        const char* name;
        std::vector<double> frames;
        double timeScale;
        std::vector<int> stepsPerFrame;
    };
    const Case cases[] = {
        {"two half steps make one", {0.01, 0.01}, 1, {0, 1}},
        {"sixty frames a second", {1.0 / 60, 1.0 / 60, 1.0 / 60}, 1, {0, 1, 1}},
        {"a long frame catches up", {0.1}, 1, {5}},
        {"a remainder carries over", {0.03, 0.03}, 1, {1, 2}},
        {"exact steps never drift", {0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02}, 1,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"half speed halves them", {0.04, 0.04}, 0.5, {1, 1}},
        {"a pause stops them", {0.1}, 0, {0}},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.setTimeScale(c.timeScale);
        std::vector<int> counts;
        for (double frame : c.frames) {
            // The count runs on over the engine's whole life, so the steps of one frame are the
            // difference around it.
            auto before = engine.time().fixedStepCount;
            engine.step(frame);
            counts.push_back(static_cast<int>(engine.time().fixedStepCount - before));
        }
        EXPECT_EQ(counts, c.stepsPerFrame) << c.name;
    }
}

TEST(FrameLoop, game_time_follows_the_time_scale_and_real_time_does_not) {
    Engine engine;
    engine.step(0.5);
    engine.setTimeScale(0.5);
    // The new scale applies from this step on: 0.5 at full speed plus 1.0 at half speed gives a
    // game time of 1.0, against 1.5 unscaled.
    engine.step(1.0);
    const Time& t = engine.time();
    EXPECT_DOUBLE_EQ(t.time, 1.0);
    EXPECT_DOUBLE_EQ(t.deltaTime, 0.5);
    EXPECT_DOUBLE_EQ(t.unscaledTime, 1.5);
    EXPECT_DOUBLE_EQ(t.unscaledDeltaTime, 1.0);
    EXPECT_EQ(t.frameCount, 2u);
}

TEST(FrameLoop, completions_posted_from_another_thread_run_on_the_frame_thread_at_the_next_frame) {
    Engine engine;
    CompletionQueue queue;
    engine.setCompletionQueue(queue);
    std::thread::id ranOn;
    int runs = 0;
    std::thread worker([&] {
        queue.post([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
            // Posted while draining: waits for the frame after.
            queue.post([&] { ++runs; });
        });
    });
    // Joining first guarantees that the worker's completion is queued ahead of the two below, so
    // the failing one sits in the middle of the batch.
    worker.join();
    queue.post([] { throw std::runtime_error("reply unreadable"); });
    queue.post([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    LogCapture log;
    engine.step(0.01);
    EXPECT_EQ(runs, 2);  // a failing completion does not drop the rest of its batch
    EXPECT_TRUE(log.contains("A completion failed: reply unreadable"));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    engine.step(0.01);
    EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace sahm
