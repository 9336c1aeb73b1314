/*
 * Checks which callbacks a component gets, and in what order, while objects are created, switched
 * on and off, copied, built by a scene or destroyed. Recorder components write entries such as
 * "a.Awake" into a Journal, and take empties it, so each comparison covers what happened since the
 * last one. On an active object Awake and OnEnable come as soon as the component is added, or
 * after the building when a scene builder or template makes it; Start waits for a step.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace sahm {
namespace {

using testing::Journal;
using testing::Recorder;
using testing::take;

// One action and the exact entries it must cause. The steps of a scenario share one object, so
// each starts from the state the previous one left.
struct LifecycleStep {
    const char* action;
    std::function<void(Engine&, GameObject&, Recorder&)> run;
    Journal expected;
};

// The active flag is set before the component is added, so that it already decides the first
// callbacks. Those are still in the journal when the first step runs, which is why both scenarios
// open with an empty action. A step that destroys the object must be the last, since the later
// ones would receive dead references.
void playScenario(bool startActive, const std::vector<LifecycleStep>& steps) {
    // Declared before the engine and so destroyed after it, together with the recorders that write
    // here.
    Journal journal;
    Engine engine;
    GameObject& object = engine.create("a");
    object.SetActive(startActive);
    Recorder& recorder = object.AddComponent<Recorder>(journal, "a");
    for (const auto& step : steps) {
        step.run(engine, object, recorder);
        EXPECT_EQ(take(journal), step.expected) << "after: " << step.action;
    }
}

TEST(Lifecycle, callbacks_follow_activation_enabling_and_destruction) {
    // Time for fixed steps adds up even while the component is off. After the first frame the sums
    // are 0.01, 0.03 (one step), 0.02 (one step) and 0.01, so the frame that enables it again
    // expects no FixedUpdate. The last frame reaches 0.02 again, but the object marked for
    // destruction gets neither that step nor an update. Start is not repeated after a
    // reactivation.
    playScenario(true, {
        {"adding the component", [](Engine&, GameObject&, Recorder&) {}, {"a.Awake", "a.OnEnable"}},
        {"a frame with a fixed step", [](Engine& e, GameObject&, Recorder&) { e.step(0.02); },
         {"a.Start", "a.FixedUpdate", "a.Update"}},
        {"a frame without one", [](Engine& e, GameObject&, Recorder&) { e.step(0.01); }, {"a.Update"}},
        {"deactivating", [](Engine&, GameObject& o, Recorder&) { o.SetActive(false); }, {"a.OnDisable"}},
        {"an inactive frame", [](Engine& e, GameObject&, Recorder&) { e.step(0.02); }, {}},
        {"reactivating", [](Engine&, GameObject& o, Recorder&) { o.SetActive(true); }, {"a.OnEnable"}},
        {"disabling the component", [](Engine&, GameObject&, Recorder& r) { r.setEnabled(false); }, {"a.OnDisable"}},
        {"a disabled frame", [](Engine& e, GameObject&, Recorder&) { e.step(0.01); }, {}},
        {"enabling again", [](Engine& e, GameObject&, Recorder& r) { r.setEnabled(true); e.step(0.01); },
         {"a.OnEnable", "a.Update"}},
        {"destroying", [](Engine& e, GameObject& o, Recorder&) { Destroy(o); e.step(0.01); },
         {"a.OnDisable", "a.OnDestroy"}},
    });
}

TEST(Lifecycle, an_object_never_active_gets_no_callbacks_not_even_on_destroy) {
    // Awake depends on the object being active, not on the component being enabled: activating
    // with the component off gives Awake alone, and OnEnable and Start follow once it is enabled.
    playScenario(false, {
        {"adding the component", [](Engine&, GameObject&, Recorder&) {}, {}},
        {"a frame", [](Engine& e, GameObject&, Recorder&) { e.step(0.02); }, {}},
        {"disabled, then activated", [](Engine&, GameObject& o, Recorder& r) { r.setEnabled(false); o.SetActive(true); },
         {"a.Awake"}},
        {"enabled", [](Engine& e, GameObject&, Recorder& r) { r.setEnabled(true); e.step(0.01); },
         {"a.OnEnable", "a.Start", "a.Update"}},
    });

    // Destruction without any activation in between: a component that never woke gets no OnDestroy
    // either.
    Journal journal;
    Engine engine;
    GameObject& hidden = engine.create("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>(journal, "hidden");
    Destroy(hidden);
    engine.step(0.01);
    EXPECT_TRUE(journal.empty());
}

TEST(Lifecycle, a_parent_carries_its_children_but_an_inactive_child_stays_off) {
    Journal journal;
    Engine engine;
    GameObject& parent = engine.create("p");
    GameObject& on = parent.addChild("on");
    GameObject& off = parent.addChild("off");
    off.SetActive(false);
    on.AddComponent<Recorder>(journal, "on");
    off.AddComponent<Recorder>(journal, "off");
    // Drops the Awake and OnEnable of "on"; "off" was inactive before its recorder was added and
    // has written nothing.
    take(journal);

    parent.SetActive(false);
    EXPECT_EQ(take(journal), (Journal{"on.OnDisable"}));
    EXPECT_FALSE(on.activeInHierarchy());
    // The object's own flag survives the parent's deactivation, and that is how the parent can
    // later bring back "on" and leave "off" alone.
    EXPECT_TRUE(on.activeSelf());
    parent.SetActive(true);
    EXPECT_EQ(take(journal), (Journal{"on.OnEnable"}));
    EXPECT_FALSE(off.activeInHierarchy());
}

TEST(Lifecycle, start_comes_after_every_object_of_the_same_copy_was_awake) {
    Journal journal;
    Engine engine;
    engine.resources.registerTemplate("Panel", [&](GameObject& root) {
        root.AddComponent<Recorder>(journal, "panel");
        root.addChild("Button").AddComponent<Recorder>(journal, "button");
    });
    Instantiate(engine.resources.Load("Panel"));
    // A single set of entries shows that the template itself never wakes. Each object gets Awake
    // and OnEnable as a pair, parent before child, rather than all Awakes first.
    EXPECT_EQ(take(journal), (Journal{"panel.Awake", "panel.OnEnable", "button.Awake", "button.OnEnable"}));
    engine.step(0.01);
    EXPECT_EQ(take(journal), (Journal{"panel.Start", "button.Start", "panel.Update", "button.Update"}));
}

// A component that reads, when it wakes, what the scene wired into it.
struct Wired : ComponentOf<Wired> {
    int size = 0;
    // Starts at -1 so that a component that never woke can be told from one that woke with size 0.
    int sizeAtAwake = -1;
    void Awake() override { sizeAtAwake = size; }
};

TEST(Lifecycle, a_scene_builder_wires_fields_before_any_awake_and_starts_come_after_all_awakes) {
    Journal journal;
    Engine engine;
    Wired* wired = nullptr;
    engine.scenes.registerScene("Game", [&](Engine& e) {
        e.create("first").AddComponent<Recorder>(journal, "first");
        wired = &e.create("wired").AddComponent<Wired>();
        // Set after AddComponent has returned, so it reaches Awake because waking is held back
        // until the builder is done.
        wired->size = 7;
        e.create("last").AddComponent<Recorder>(journal, "last");
    });
    engine.scenes.LoadScene("Game");
    // LoadScene merely asks; the scene is built at the end of this step, behind its updates. That
    // is why "wired" is set from here on and no Start is expected before the next step.
    engine.step(0.005);
    EXPECT_EQ(take(journal), (Journal{"first.Awake", "first.OnEnable", "last.Awake", "last.OnEnable"}));
    ASSERT_NE(wired, nullptr);
    EXPECT_EQ(wired->sizeAtAwake, 7);
    engine.step(0.005);
    EXPECT_EQ(take(journal), (Journal{"first.Start", "last.Start", "first.Update", "last.Update"}));
}

// The single-instance pattern: a second copy removes itself while waking.
struct SelfRemoving : ComponentOf<SelfRemoving> {
    Journal* journal = nullptr;
    // The removal is deferred, so AddComponent can still return the component and the test can set
    // its journal afterwards. The pointer is null while this runs, so nothing may be written here.
    void Awake() override { Destroy(gameObject()); }
    void Start() override { journal->push_back("Start"); }
    void Update() override { journal->push_back("Update"); }
};

TEST(Lifecycle, an_object_destroyed_while_waking_never_starts_nor_updates) {
    Journal journal;
    Engine engine;
    ObjectRef object = engine.create("dup");
    object->AddComponent<SelfRemoving>().journal = &journal;
    engine.step(0.02);
    EXPECT_TRUE(journal.empty());
    // The reference turns false once its object is destroyed, so it can be tested where a plain
    // pointer would dangle.
    EXPECT_FALSE(object);
}

struct Throwing : ComponentOf<Throwing> {
    void Update() override { throw std::runtime_error("boom"); }
};

TEST(Lifecycle, a_throwing_callback_is_logged_and_the_frame_goes_on) {
    Journal journal;
    Engine engine;
    // Created before "good", so its exception comes first in the frame and would cost "good" its
    // callbacks if it were not caught for each component.
    engine.create("bad").AddComponent<Throwing>();
    engine.create("good").AddComponent<Recorder>(journal, "good");
    take(journal);
    LogCapture log;
    engine.step(0.01);
    EXPECT_EQ(take(journal), (Journal{"good.Start", "good.Update"}));
    EXPECT_TRUE(log.contains("Update on \"bad\" failed: boom"));
}

TEST(Lifecycle, engines_side_by_side_keep_their_objects_apart) {
    Journal journal;
    Engine first, second;
    first.create("one").AddComponent<Recorder>(journal, "one");
    second.create("two").AddComponent<Recorder>(journal, "two");
    take(journal);
    // Stepping one engine must not start or update the objects of the other, so "one" leaves no
    // entry.
    second.step(0.01);
    EXPECT_EQ(take(journal), (Journal{"two.Start", "two.Update"}));
    EXPECT_EQ(first.Find("two"), nullptr);

    LogCapture log;
    ObjectRef tmpl = first.Find("one");
    // Copying under a parent that belongs to a different engine is refused: the result is an empty
    // reference and the reason goes to the log.
    EXPECT_FALSE(Instantiate(tmpl, second.Find("two")));
    EXPECT_TRUE(log.contains("another engine"));
}

}  // namespace
}  // namespace sahm
