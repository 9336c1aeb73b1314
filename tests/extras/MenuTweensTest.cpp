/*
 * Drives the main menu's and the quit dialog's tweens by stepping a headless engine through
 * simulated time, reading scales, places, active flags, scene loads and quit requests between
 * steps. The base fixture registers two scenes that note each load, and the derived one builds a
 * menu whose parts are plain child objects. Parts are attached while the root is inactive, so
 * activation starts the component with its references already in place. Many checks come in pairs,
 * one step before a tween ends and one step after, so a changed delay or duration shows up as a
 * failure.
 */
#include "extras/TweenGame.h"
#include "extras/TweenMainMenu.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/host/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace sahm;

namespace {

// Events closer together than this step cannot be told apart, so the waits in the tests are
// multiples of it.
constexpr double kFrame = 0.1;

struct Menus : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the host is installed before
    // the engine exists and outlives it.
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    Engine engine;
    std::vector<std::string> loads;

    void SetUp() override {
        for (const char* name : {"Game", "Main Menu"})
            engine.scenes.registerScene(name, [this, name](Engine& e) {
                // The callback runs long after the loop variable has gone, so the name is captured
                // by value.
                loads.push_back(name);
                e.create(name);
            });
    }

    void seconds(double s) {
        // Rounding matters: 0.6 / 0.1 comes out just below 6 in floating point, and truncating it
        // would run five steps instead of six.
        for (int i = 0, n = static_cast<int>(std::lround(s / kFrame)); i < n; ++i) engine.step(kFrame);
    }
};

float scaleOf(const ObjectRef& o) { return o->transform.localScale.x; }

struct MainMenuScene : Menus {
    TweenMainMenu* menu = nullptr;

    void SetUp() override {
        Menus::SetUp();
        GameObject& root = engine.create("Menu");
        root.SetActive(false);
        menu = &root.AddComponent<TweenMainMenu>();
        // Each reference gets a child of its own, so scaling one part cannot hide a mistake in
        // another.
        for (ObjectRef* field : {&menu->PlayButton, &menu->OptionsButton, &menu->QuitButton, &menu->volumeSlider,
                                 &menu->vibrToggle, &menu->backButton, &menu->BackPanel, &menu->playObjects,
                                 &menu->optionsObjects})
            *field = root.addChild("part");
        root.SetActive(true);  // created: pages set, everything at 0, then the opening
    }
};

}  // namespace

TEST_F(MainMenuScene, the_menu_opens_from_nothing) {
    EXPECT_TRUE(menu->playObjects->activeSelf());
    EXPECT_FALSE(menu->optionsObjects->activeSelf());
    EXPECT_FLOAT_EQ(scaleOf(menu->vibrToggle), 0);
    EXPECT_FLOAT_EQ(scaleOf(menu->QuitButton), 0);
    seconds(1.5);
    for (const ObjectRef& shown : {menu->BackPanel, menu->PlayButton, menu->OptionsButton, menu->QuitButton})
        EXPECT_FLOAT_EQ(scaleOf(shown), 1);
    // The back button belongs to the options page, so the opening must leave it at nothing.
    EXPECT_FLOAT_EQ(scaleOf(menu->backButton), 0);
}

TEST_F(MainMenuScene, play_loads_the_game_only_when_its_last_tween_ends) {
    seconds(1.5);
    menu->Play();
    // Eight steps after the press nothing has loaded and the ninth brings the load, which ties it
    // to the end of the tweens.
    seconds(0.8);
    EXPECT_TRUE(loads.empty());
    seconds(0.1);
    EXPECT_EQ(loads, std::vector<std::string>{"Game"});
}

TEST_F(MainMenuScene, main_menu_loads_at_once_without_waiting_for_its_tweens) {
    seconds(1.5);
    menu->MainMenu();
    seconds(0.1);
    EXPECT_EQ(loads, std::vector<std::string>{"Main Menu"});
    // Two more seconds would expose a second load from any tween still pending.
    seconds(2);
    EXPECT_EQ(loads, std::vector<std::string>{"Main Menu"});  // the menu's objects went with the load
}

TEST_F(MainMenuScene, both_pages_show_during_a_switch_and_the_one_left_hides_at_its_end) {
    seconds(1.5);
    menu->Options();
    EXPECT_TRUE(menu->optionsObjects->activeSelf());
    // Twelve steps stop just short of the 1.3 seconds the longest tween needs, so the page being
    // left must still be active.
    seconds(1.2);
    EXPECT_TRUE(menu->playObjects->activeSelf());
    seconds(0.1);  // backButton: 0.7 delay, 0.6 long
    EXPECT_FALSE(menu->playObjects->activeSelf());
    EXPECT_FLOAT_EQ(scaleOf(menu->volumeSlider), 1);
    EXPECT_FLOAT_EQ(scaleOf(menu->PlayButton), 0);

    menu->Back();
    EXPECT_TRUE(menu->playObjects->activeSelf());
    // The way back is longer: 0.8 and 0.7 make 1.5 seconds, and this stops one step before it.
    seconds(1.4);
    EXPECT_TRUE(menu->optionsObjects->activeSelf());
    seconds(0.1);  // QuitButton: 0.8 delay, 0.7 long
    EXPECT_FALSE(menu->optionsObjects->activeSelf());
    EXPECT_FLOAT_EQ(scaleOf(menu->PlayButton), 1);
    EXPECT_FLOAT_EQ(scaleOf(menu->backButton), 0);
}

TEST_F(MainMenuScene, quit_closes_the_game_after_the_buttons_shrink) {
    LogCapture log;
    seconds(1.5);
    menu->Quit();
    // The quit request must reach the host on the sixth step, not on the press.
    seconds(0.5);
    EXPECT_EQ(hostHere.quits(), 0);
    seconds(0.1);
    EXPECT_EQ(hostHere.quits(), 1);
    EXPECT_TRUE(log.contains("Game Quit"));
}

TEST_F(Menus, the_quit_confirmation_opens_and_either_leaves_or_closes_again) {
    GameObject& root = engine.create("Game UI");
    root.SetActive(false);
    auto& game = root.AddComponent<TweenGame>();
    for (ObjectRef* field : {&game.yesOrNoPanel, &game.yesBtn, &game.noBtn, &game.quitBtn, &game.gameText})
        *field = root.addChild("part");
    // This is the closed place, set before activation; after a "no" the panel has to be back
    // exactly here.
    game.yesOrNoPanel->transform.anchoredPosition = {0, -615};
    root.SetActive(true);
    EXPECT_FLOAT_EQ(scaleOf(game.quitBtn), 0);
    seconds(0.6);
    EXPECT_FLOAT_EQ(scaleOf(game.quitBtn), 1);
    EXPECT_FLOAT_EQ(scaleOf(game.gameText), 1);

    game.QuitButton();
    seconds(1);
    EXPECT_FLOAT_EQ(scaleOf(game.quitBtn), 0);
    EXPECT_EQ(game.yesOrNoPanel->transform.anchoredPosition, (Vec2{0, 0}));
    EXPECT_EQ(game.yesOrNoPanel->transform.localScale, (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(scaleOf(game.noBtn), 1.5f);

    game.NoButton();
    seconds(1.2);
    EXPECT_EQ(game.yesOrNoPanel->transform.anchoredPosition, (Vec2{0, -615}));
    EXPECT_FLOAT_EQ(scaleOf(game.yesOrNoPanel), 0);
    EXPECT_FLOAT_EQ(scaleOf(game.yesBtn), 0);
    EXPECT_FLOAT_EQ(scaleOf(game.quitBtn), 1);

    // Opening the dialog a second time shows that the "no" left it usable.
    game.QuitButton();
    seconds(1);
    game.YesButton();
    seconds(0.5);
    EXPECT_TRUE(loads.empty());
    seconds(0.1);
    EXPECT_EQ(loads, std::vector<std::string>{"Main Menu"});
}
