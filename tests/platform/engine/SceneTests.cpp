/*
 * Exercises scene switching: a requested load is carried out by the next step, removes the objects
 * of the old scene and spares those marked with DontDestroyOnLoad. Each test builds its own Scenes
 * fixture, whose engine knows two scene builders, and drives it with LoadScene followed by step.
 * Single is the component that outlives loads; it is reached through a static pointer shared by
 * the tests, so the fixture clears that pointer when it goes.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Recorder.h"

#include <gtest/gtest.h>

namespace sahm {
namespace {

using testing::Journal;

// The global-state pattern: the first copy stays for the whole run, any later
// one removes itself.
struct Single : ComponentOf<Single> {
    static inline Single* instance = nullptr;
    Journal* journal = nullptr;
    int data = 0;
    void Awake() override {
        if (instance) {
            // Destruction waits for the end of the frame, so the duplicate lives on for a while;
            // the return keeps it from claiming the instance.
            Destroy(gameObject());
            return;
        }
        instance = this;
        DontDestroyOnLoad(gameObject());
    }
    void Start() override { journal->push_back("Start"); }
    void OnDestroy() override {
        // A duplicate gets this call too. Without the comparison its removal would blank the
        // pointer while the first copy still lives.
        if (instance == this) instance = nullptr;
    }
};

struct Scenes {
    // Declared before the engine and so destroyed after it, since Single components hold its
    // address.
    Journal journal;
    Engine engine;
    Scenes() {
        engine.scenes.registerScene("Persistent", [this](Engine& e) {
            GameObject& root = e.create("Persistent");
            // Start writes through this pointer without a null check, so it has to be set before a
            // step gets that far.
            root.AddComponent<Single>().journal = &journal;
            e.create("AccountScreen").addChild("Panel");
        });
        engine.scenes.registerScene("Game", [](Engine& e) { e.create("Canvas").addChild("Board"); });
    }
    ~Scenes() { Single::instance = nullptr; }
};

TEST(Scenes, a_load_waits_for_the_end_of_the_frame_and_replaces_the_scene_objects) {
    Scenes s;
    GameObject& stray = s.engine.create("stray");
    ObjectRef strayRef = stray;
    s.engine.scenes.LoadScene("Persistent");
    EXPECT_TRUE(s.engine.scenes.loadPending());
    EXPECT_EQ(s.engine.Find("AccountScreen"), nullptr);
    s.engine.step(0.01);
    EXPECT_EQ(s.engine.scenes.activeSceneName(), "Persistent");
    EXPECT_NE(s.engine.Find("AccountScreen/Panel"), nullptr);
    EXPECT_FALSE(strayRef);

    ObjectRef account = s.engine.Find("AccountScreen");
    s.engine.scenes.LoadScene("Game");
    s.engine.step(0.01);
    EXPECT_EQ(s.engine.scenes.activeSceneName(), "Game");
    EXPECT_FALSE(account);
    EXPECT_NE(s.engine.Find("Canvas/Board"), nullptr);
    EXPECT_NE(s.engine.Find("Persistent"), nullptr);
}

TEST(Scenes, loading_the_start_scene_again_leaves_one_single_instance_with_its_data) {
    Scenes s;
    s.engine.scenes.LoadScene("Persistent");
    s.engine.step(0.01);
    // The load lands at the end of the first step; the second gives the new objects a full frame,
    // in which Start runs.
    s.engine.step(0.01);
    ASSERT_NE(Single::instance, nullptr);
    Single* first = Single::instance;
    first->data = 42;
    EXPECT_EQ(s.journal, (Journal{"Start"}));

    // Going back to Persistent builds a second Single, which must remove itself and leave the
    // first with its data.
    for (const char* scene : {"Game", "Persistent", "Game"}) {
        s.engine.scenes.LoadScene(scene);
        s.engine.step(0.01);
        s.engine.step(0.01);
    }
    EXPECT_EQ(Single::instance, first);
    EXPECT_EQ(first->data, 42);
    EXPECT_EQ(s.engine.FindObjectOfType<Single>(), first);
    int count = 0;
    for (GameObject* root : s.engine.roots()) count += static_cast<int>(root->GetComponentsInChildren<Single>(true).size());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(s.journal, (Journal{"Start"}));  // the second copy never started
}

TEST(Scenes, an_unknown_scene_is_refused_and_the_current_one_stays) {
    Scenes s;
    s.engine.scenes.LoadScene("Game");
    s.engine.step(0.01);
    LogCapture log;
    s.engine.scenes.LoadScene("Gmae");
    s.engine.step(0.01);
    EXPECT_TRUE(log.contains("no scene named \"Gmae\""));
    EXPECT_EQ(s.engine.scenes.activeSceneName(), "Game");
    EXPECT_NE(s.engine.Find("Canvas"), nullptr);
}

TEST(Scenes, a_kept_object_moved_to_the_root_from_a_kept_parent_stays_kept) {
    Scenes s;
    GameObject& keeper = s.engine.create("AdManager");
    DontDestroyOnLoad(keeper);
    GameObject& banner = keeper.addChild("Banner");
    // An empty parent makes Banner a root of its own, and it must not lose the protection it had
    // under AdManager.
    banner.SetParent({});
    GameObject& scoped = s.engine.create("Scoped");
    DontDestroyOnLoad(scoped.addChild("Popup"));  // a child is lifted to the root first
    s.engine.scenes.LoadScene("Game");
    s.engine.step(0.01);
    EXPECT_NE(s.engine.Find("AdManager"), nullptr);
    EXPECT_NE(s.engine.Find("Banner"), nullptr);
    EXPECT_NE(s.engine.Find("Popup"), nullptr);
    // Only the lifted Popup was marked, so its former parent goes with the load.
    EXPECT_EQ(s.engine.Find("Scoped"), nullptr);
}

}  // namespace
}  // namespace sahm
