#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace sahm;

namespace {

struct StartScene : ::testing::Test {
    test::TempFolder folder;
    Engine engine;
    GameObject* fbcp = nullptr;
    GameObject* dsp = nullptr;

    void SetUp() override {
        engine.scenes.registerScene("Persistent", [this](Engine& e) {
            GameObject& root = e.create("Persistent");
            auto& state = root.AddComponent<Persistent>();
            // Panels live in the start scene; they are rebuilt with it.
            fbcp = &e.create("FBCP");
            fbcp->SetActive(false);
            dsp = &e.create("DSP");
            dsp->SetActive(false);
            state.FBCP = fbcp;
            state.DSP = dsp;
        });
        engine.scenes.LoadScene("Persistent");
        engine.step(0.016);
        engine.step(0.016);
    }
};

}  // namespace

TEST_F(StartScene, starts_with_empty_records_and_shows_the_configuration_loader) {
    Persistent* state = Persistent::instance(engine);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->playerData.levelInfos.empty());
    EXPECT_TRUE(state->rooms_Historic.room_Played.empty());
    EXPECT_EQ(state->typeChabaka, Persistent::TypeChabaka::All);
    EXPECT_FALSE(state->GameIsReady);
    EXPECT_TRUE(fbcp->activeSelf());
    EXPECT_FALSE(dsp->activeSelf());

    // The three local files are these of the data folder.
    state->SaveDataSavedInGame();
    state->SaveChabakaToGame();
    state->Save_Rooms_Played();
    engine.step(1.0 / 60);  // the progress save asked for is written at the end of the frame
    for (const char* name : {"CharactersSaved2.json", "chabakaData.json", "Hystorica.json"})
        EXPECT_TRUE(files::exists(folder.file(name))) << name;
}

TEST_F(StartScene, both_play_buttons_choose_the_way_of_playing_and_show_the_loader) {
    Persistent* state = Persistent::instance(engine);
    state->Play();
    EXPECT_EQ(state->play_Method, Persistent::Play_Method::With_Internet);
    EXPECT_TRUE(dsp->activeSelf());
    state->Passe();
    EXPECT_EQ(state->play_Method, Persistent::Play_Method::Without_Internet);
}

TEST_F(StartScene, loading_the_start_scene_again_keeps_the_one_instance_and_its_data) {
    Persistent* first = Persistent::instance(engine);
    first->play_Method = Persistent::Play_Method::With_Internet;
    first->UserName = "Samira";
    first->chabakaData.level.resize(7);
    first->FBCP->SetActive(false);

    engine.scenes.LoadScene("Persistent");
    for (int i = 0; i < 3; ++i) engine.step(0.016);

    EXPECT_EQ(Persistent::instance(engine), first);
    EXPECT_EQ(engine.FindObjectOfType<Persistent>(true), first);
    int count = 0;
    for (GameObject* root : engine.roots())
        if (root->GetComponent<Persistent>()) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first->play_Method, Persistent::Play_Method::With_Internet);
    EXPECT_EQ(first->UserName, "Samira");
    EXPECT_EQ(first->chabakaData.level.size(), 7u);

    // Once destroyed, the instance is none rather than a freed object.
    Destroy(first->gameObject());
    engine.step(0.016);
    EXPECT_EQ(Persistent::instance(engine), nullptr);
}

TEST(PersistentInstances, two_engines_keep_two_separate_games) {
    test::TempFolder folder;
    Engine a, b;
    for (Engine* e : {&a, &b}) {
        e->create("Persistent").AddComponent<Persistent>();
        e->step(0.016);
    }
    ASSERT_NE(Persistent::instance(a), nullptr);
    ASSERT_NE(Persistent::instance(b), nullptr);
    EXPECT_NE(Persistent::instance(a), Persistent::instance(b));
    Persistent::shared(a).Score = 5;
    EXPECT_EQ(Persistent::shared(b).Score, 0);
}
