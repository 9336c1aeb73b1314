/*
 * Exercises small interface components one at a time: each test builds the few objects its
 * component needs, changes the state or text it reads, steps some frames and checks what it did.
 * The fixture supplies a headless host, the interface systems and the one Persistent that holds
 * the progress and the player. Several components act only while a frame runs, so a change is
 * followed by at least one step before its effect is checked.
 */
#include "extras/BenificesScipte.h"
#include "extras/InputTextController.h"
#include "extras/SliderHorLine.h"
#include "extras/SliderOnLine.h"
#include "extras/Smanager.h"
#include "extras/ToScene.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layout.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Media.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sahm;

namespace {

struct SmallControls : ::testing::Test {
    // The order counts: the host is installed before the engine is built, and the engine is
    // destroyed before the folder and the host.
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    test::TempFolder folder;
    Engine engine;
    Persistent* state = nullptr;

    void SetUp() override {
        // Done before any control is created, so the tests run with the interface systems in
        // place.
        ui::install(engine);
        state = &engine.create("Persistent").AddComponent<Persistent>();
    }
    // The default frame is as long as one physics step, so the movement test can count one step
    // for each frame.
    void frames(int n, double seconds = 0.02) {
        for (int i = 0; i < n; ++i) engine.step(seconds);
    }
};

}  // namespace

TEST_F(SmallControls, the_progress_bars_follow_the_current_grid_and_the_players_room_entry) {
    state->playerData.levelInfos.resize(2);
    state->playerData.levelInfos[1].chabakaInfos.resize(3);
    // Taken only after both resizes; resizing either vector later could leave this reference
    // dangling.
    ChabakaInfo& record = state->playerData.levelInfos[1].chabakaInfos[2];
    record.TotalCharacters = 40;
    record.TotalCorrectCharacters = 12;
    // Both numbers are indexes from zero: 1 and 2 pick the second level's third grid, the record
    // filled in above.
    Demarage::shared(engine).LevelNumber = 1;
    Demarage::shared(engine).ChabakaNumber = 2;
    GameObject& single = engine.create("Single");
    Slider& singleBar = single.AddComponent<Slider>();
    single.AddComponent<SliderHorLine>();
    GameObject& room = engine.create("Room");
    Slider& roomBar = room.AddComponent<Slider>();
    room.AddComponent<SliderOnLine>();
    // Figures different from the grid's, so a bar reading the wrong source would fail.
    state->This_Player.TotalCharacters = 30;
    state->This_Player.TotalCorrectCharacters = 29;
    frames(1);
    EXPECT_FLOAT_EQ(singleBar.maxValue, 40);
    EXPECT_FLOAT_EQ(singleBar.value(), 12);
    EXPECT_FLOAT_EQ(roomBar.maxValue, 30);
    EXPECT_FLOAT_EQ(roomBar.value(), 29);
    // Changing the record alone, with no call to the bar, shows that the value is read again on a
    // later frame.
    record.TotalCorrectCharacters = 13;
    frames(1);
    EXPECT_FLOAT_EQ(singleBar.value(), 13);

    // A grid the progress does not hold leaves the bar as it was.
    Demarage::shared(engine).ChabakaNumber = 9;
    frames(1);
    EXPECT_FLOAT_EQ(singleBar.value(), 13);
}

TEST_F(SmallControls, a_confirm_button_shows_once_the_name_is_longer_than_three_characters) {
    GameObject& holder = engine.create("Names");
    // Kept inactive until both references are set, so the check is not enabled without them.
    holder.SetActive(false);
    auto& check = holder.AddComponent<InputTextController>();
    Text& name = holder.addChild("Name").AddComponent<Text>();
    GameObject& confirm = holder.addChild("Confirm");
    check.UserText = Ref<Text>(name);
    check.UserButton = confirm;
    holder.SetActive(true);
    EXPECT_TRUE(check.go);
    // Length is counted in UTF-16 units, not bytes: three Arabic letters take six bytes in UTF-8
    // yet are still too short, while an emoji counts as two. The expected result goes back and
    // forth, so the button must hide again as well as appear.
    struct Case {
        const char* text;
        bool shown;
    } cases[] = {{"", false}, {"Ali", false}, {"Alia", true}, {"علي", false}, {"عليا", true},
                 {"😀😀", true},  // four UTF-16 units
                 {"😀a", false}};
    for (const Case& c : cases) {
        name.text = c.text;
        frames(1);
        EXPECT_EQ(confirm.activeSelf(), c.shown) << c.text;
    }
    // Disabled, the check stops and leaves the button as it is.
    check.setEnabled(false);
    EXPECT_FALSE(check.go);
    // Four letters would show the button if the check were still running; the last case above left
    // it hidden.
    name.text = "Omar";
    frames(1);
    EXPECT_FALSE(confirm.activeSelf());
}

TEST_F(SmallControls, clearing_empties_both_names_and_the_field_behind_a_text) {
    GameObject& holder = engine.create("Names");
    auto& check = holder.AddComponent<InputTextController>();
    GameObject& fieldObject = holder.addChild("Field");
    InputField& field = fieldObject.AddComponent<InputField>();
    Text& shownName = fieldObject.addChild("Text").AddComponent<Text>();
    // Ties the label to its field, so that clearing through the label can reach the text the field
    // holds.
    field.textComponent = Ref<Text>(shownName);
    field.setText("Yasmine");
    check.UserText = Ref<Text>(shownName);
    check.DeleteInfo();  // no room name: nothing to clear there
    EXPECT_EQ(shownName.text, "");
    // The field keeps a text of its own; emptying only the label would leave the old name in it.
    EXPECT_EQ(field.text(), "");
}

TEST_F(SmallControls, a_scene_button_loads_its_scene_and_the_quit_button_quits) {
    int loads = 0;
    engine.scenes.registerScene("Lobby", [&](Engine& e) {
        ++loads;
        e.create("Lobby root");
    });
    auto& button = engine.create("To lobby").AddComponent<ToScene>();
    button.SceneMane = "Lobby";
    button.ToSceneName();
    // The load is checked after a frame, so the test does not depend on it happening inside the
    // press.
    frames(1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(engine.scenes.activeSceneName(), "Lobby");

    engine.create("Quit").AddComponent<ToScene>().Quitt();
    EXPECT_GT(hostHere.quits(), 0);
}

TEST_F(SmallControls, a_flying_object_moves_only_when_let_go_and_stops_on_its_target) {
    GameObject& canvas = engine.create("Canvas");
    // Stretched to its parent with no size of its own, so the canvas fills the screen.
    canvas.transform.anchorMin = {0, 0};
    canvas.transform.anchorMax = {1, 1};
    canvas.transform.sizeDelta = {0, 0};
    GameObject& goal = canvas.addChild("Goal");
    // A 3-4-5 triangle: the target is 500 units from the coin's start, which keeps the distances
    // below whole.
    goal.transform.anchoredPosition = {300, 400};
    GameObject& coin = canvas.addChild("Coin");
    coin.transform.anchoredPosition = {0, 0};
    AudioSource& sound = coin.AddComponent<AudioSource>();
    auto& flying = coin.AddComponent<BenificesScipte>();
    flying.target = goal;
    flying.speed = 1000;  // 20 units a physics step
    EXPECT_EQ(flying.oldpos, (Vec2{0, 0}));
    // Speed and target are set but go is not, so ten frames must leave the coin in place.
    frames(10);
    EXPECT_EQ(coin.transform.anchoredPosition, (Vec2{0, 0}));
    EXPECT_TRUE(sound.enabled());

    flying.go = true;
    frames(5);
    // Five steps of 20 units make 100, which puts the coin near (60, 80) on the straight line to
    // the target.
    EXPECT_NEAR(std::hypot(coin.transform.anchoredPosition.x, coin.transform.anchoredPosition.y), 100, 1e-3);
    EXPECT_TRUE(flying.go);
    // Several physics steps in one frame still move it no farther than the target.
    frames(3, 0.5);
    EXPECT_NEAR(coin.transform.anchoredPosition.x, 300, 1e-3);
    EXPECT_NEAR(coin.transform.anchoredPosition.y, 400, 1e-3);
    EXPECT_FALSE(flying.go);

    // Its sound plays only while the game's sounds are on.
    Demarage::shared(engine).Sound = 1;
    frames(1);
    EXPECT_FALSE(sound.enabled());
}

TEST_F(SmallControls, a_holder_switches_its_animator_off_before_its_first_frame) {
    GameObject& object = engine.create("Holder");
    Animator& animation = object.AddComponent<Animator>();
    object.AddComponent<Smanager>().anim = Ref<Animator>(animation);
    EXPECT_TRUE(animation.enabled());
    // Adding the component changes nothing by itself; the switch happens during this first step,
    // once the reference is set.
    frames(1);
    EXPECT_FALSE(animation.enabled());
}
