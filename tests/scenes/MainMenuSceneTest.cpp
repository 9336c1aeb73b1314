#include "board/BoardFixture.h"
#include "extras/OptionsPage.h"
#include "extras/TweenMainMenu.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"
#include "scenes/MainMenuScene.h"
#include "scenes/Scenes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace sahm;

namespace {

constexpr double kFrame = 1.0 / 50;
constexpr double kOpening = 1.6;  // the panel and the last button have grown (0.8 + 0.7 after the load)
constexpr double kSwitch = 1.6;   // the slowest tween of a page switch has ended

// The title screen as the game loads it, with a stand-in game scene that only
// says it was loaded.
class TitleScreen : public ::testing::Test {
protected:
    test::TempFolder folder;
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    std::unique_ptr<Engine> engine;
    std::vector<std::string> loads;

    static void SetUpTestSuite() { settings() = Settings::load(files::assetsFolder() + "/settings.json"); }

    void SetUp() override { start(); }

    // A new run of the game on the same data folder, straight into the title screen.
    void start() {
        engine.reset();
        engine = std::make_unique<Engine>();
        ui::install(*engine);
        registerMainMenuScene(*engine);
        engine->scenes.registerScene("Game", [this](Engine& e) {
            loads.push_back("Game");
            e.create("Game");
        });
        engine->scenes.LoadScene("Main Menu");
        seconds(kOpening);
    }

    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(std::lround(s / kFrame)); i < n; ++i) engine->step(kFrame);
    }
    GameObject& find(const std::string& path) {
        GameObject* object = engine->Find("Main Menu/BackPanel/" + path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    bool tap(const std::string& path) { return ui::tapObject(*engine, find(path)); }
    bool shown(const std::string& path) { return find(path).activeInHierarchy(); }
    float scaleOf(const std::string& path) { return find(path).transform.localScale.x; }
    Slider& volume() { return *find("optionsObjects/volumeSlider/Bar").GetComponent<Slider>(); }
    Toggle& vibration() { return *find("optionsObjects/vibrToggle/Switch").GetComponent<Toggle>(); }
    std::string textOf(const std::string& path) { return find(path).GetComponent<Text>()->text; }

    // Taps the volume bar this far along it.
    void tapVolumeAt(float along) {
        ui::layout(*engine);
        const Rect& r = volume().gameObject().transform.worldRect;
        ui::tap(*engine, {r.x + along * r.width, r.y + r.height / 2});
    }
    void openOptions() {
        ASSERT_TRUE(tap("playObjects/OptionsButton"));
        seconds(kSwitch);
    }
};

const char* const kPlayPage[] = {"playObjects/PlayButton", "playObjects/OptionsButton", "playObjects/QuitButton"};
const char* const kOptionsPage[] = {"optionsObjects/volumeSlider", "optionsObjects/vibrToggle",
                                    "optionsObjects/backButton"};

}  // namespace

TEST_F(TitleScreen, opens_on_its_play_page_and_play_loads_the_game_when_the_last_tween_ends) {
    EXPECT_EQ(engine->scenes.activeSceneName(), "Main Menu");
    EXPECT_TRUE(shown("playObjects"));
    EXPECT_FALSE(shown("optionsObjects"));
    for (const char* button : kPlayPage) EXPECT_FLOAT_EQ(scaleOf(button), 1) << button;

    ASSERT_TRUE(tap("playObjects/PlayButton"));
    seconds(0.86);
    EXPECT_TRUE(loads.empty());
    seconds(0.06);
    EXPECT_EQ(loads, std::vector<std::string>{"Game"});
    EXPECT_EQ(engine->scenes.activeSceneName(), "Game");
}

TEST_F(TitleScreen, options_then_back_leaves_exactly_the_play_page_shown) {
    ASSERT_TRUE(tap("playObjects/OptionsButton"));
    EXPECT_TRUE(shown("playObjects"));  // both while switching
    EXPECT_TRUE(shown("optionsObjects"));
    seconds(kSwitch);
    EXPECT_FALSE(shown("playObjects"));
    for (const char* control : kOptionsPage) EXPECT_FLOAT_EQ(scaleOf(control), 1) << control;

    // Escape is the page's way back, like its button.
    ASSERT_TRUE(input::pressShortcut(*engine, KeyShortcut::Kind::Back));
    EXPECT_TRUE(shown("optionsObjects"));
    seconds(kSwitch);
    EXPECT_TRUE(shown("playObjects"));
    EXPECT_FALSE(shown("optionsObjects"));
    for (const char* button : kPlayPage) EXPECT_FLOAT_EQ(scaleOf(button), 1) << button;
    for (const char* control : kOptionsPage) EXPECT_FLOAT_EQ(scaleOf(control), 0) << control;

    openOptions();
    ASSERT_TRUE(tap("optionsObjects/backButton"));
    seconds(kSwitch);
    EXPECT_TRUE(shown("playObjects"));
    EXPECT_FALSE(shown("optionsObjects"));
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(hostHere.quits(), 0);
}

TEST_F(TitleScreen, quit_leaves_the_application_through_the_host) {
    LogCapture log;
    ASSERT_TRUE(tap("playObjects/QuitButton"));
    seconds(0.5);
    EXPECT_EQ(hostHere.quits(), 0);
    seconds(0.2);
    EXPECT_EQ(hostHere.quits(), 1);
    EXPECT_TRUE(log.contains("Game Quit"));
    EXPECT_TRUE(loads.empty());
}

TEST_F(TitleScreen, the_volume_slider_sets_the_kept_master_volume_the_output_plays_at) {
    openOptions();
    EXPECT_FLOAT_EQ(volume().value(), 1);  // nothing stored yet: full
    EXPECT_EQ(textOf("optionsObjects/volumeSlider/Value"), "100%");

    tapVolumeAt(0.25f);
    EXPECT_EQ(engine->prefs.GetInt("Volume"), 25);
    EXPECT_FLOAT_EQ(hostHere.masterVolume(), 0.25f);
    EXPECT_EQ(textOf("optionsObjects/volumeSlider/Value"), "25%");
    // The level is heard as it is chosen.
    ASSERT_FALSE(hostHere.volumesPlayed().empty());
    EXPECT_FLOAT_EQ(hostHere.volumesPlayed().back(), 0.25f);
    const size_t samples = hostHere.soundsPlayed().size();
    tapVolumeAt(0.5f);  // too soon for a second sample
    EXPECT_EQ(hostHere.soundsPlayed().size(), samples);
    EXPECT_FLOAT_EQ(hostHere.masterVolume(), 0.5f);

    // On the disk by the end of the frame; the next run shows it and plays at it.
    seconds(kFrame);
    hostHere.setMasterVolume(1);
    start();
    openOptions();
    EXPECT_FLOAT_EQ(volume().value(), 0.5f);
    EXPECT_EQ(textOf("optionsObjects/volumeSlider/Value"), "50%");
    tapVolumeAt(0.5f);  // the same level: nothing new to store or sample
    EXPECT_EQ(hostHere.soundsPlayed().size(), samples);
    tapVolumeAt(0.0f);
    EXPECT_EQ(engine->prefs.GetInt("Volume", -1), 0);
    EXPECT_FLOAT_EQ(hostHere.volumesPlayed().back(), 0);
}

TEST_F(TitleScreen, the_vibration_switch_is_a_kept_choice_shown_by_its_knob_and_in_words) {
    openOptions();
    EXPECT_TRUE(vibration().isOn());  // on unless the player turned it off
    EXPECT_TRUE(find("optionsObjects/vibrToggle/Switch/On").GetComponent<Image>()->enabled());
    const std::string onWords = textOf("optionsObjects/vibrToggle/State");

    ASSERT_TRUE(tap("optionsObjects/vibrToggle/Switch"));
    EXPECT_FALSE(vibration().isOn());
    EXPECT_EQ(engine->prefs.GetInt("Vibration", -1), 0);
    EXPECT_TRUE(find("optionsObjects/vibrToggle/Switch/Off").GetComponent<Image>()->enabled());
    EXPECT_FALSE(find("optionsObjects/vibrToggle/Switch/On").GetComponent<Image>()->enabled());
    EXPECT_NE(textOf("optionsObjects/vibrToggle/State"), onWords);
    EXPECT_TRUE(hostHere.vibrations().empty());

    seconds(kFrame);
    start();
    openOptions();
    EXPECT_FALSE(vibration().isOn());
    // Turned on again, the phone buzzes once so the player feels it.
    ASSERT_TRUE(tap("optionsObjects/vibrToggle/Switch"));
    EXPECT_EQ(hostHere.vibrations(), std::vector<int>{OptionsPage::kTasteMilliseconds});
    EXPECT_EQ(textOf("optionsObjects/vibrToggle/State"), onWords);
}

TEST(StartOptions, every_scene_a_player_can_reach_is_registered_under_its_name) {
    test::TempFolder folder;
    Engine engine;
    registerScenes(engine);
    for (const char* name : {"Persistent", "Game", "Main Menu"}) EXPECT_TRUE(engine.scenes.has(name)) << name;
}

namespace {

// The board with the title screen's options beside it, on a host that keeps the buzzes.
class WrongAnswerBuzz : public test::BoardFixture {
protected:
    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
};

}  // namespace

TEST_F(WrongAnswerBuzz, a_wrong_answer_buzzes_only_while_the_vibration_switch_is_on) {
    TweenMainMenu& menu = buildMainMenuScene(engine);
    menu.Options();
    for (int i = 0; i < 80; ++i) frame(0.02);
    GameObject& title = *engine.Find("Main Menu");
    Toggle& toggle = *menu.vibrToggle->Find("Switch")->GetComponent<Toggle>();
    // Out of the board's way while the player answers.
    title.SetActive(false);

    open(test::smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    type({"ك", "ت", "ب"});  // right: no buzz
    EXPECT_TRUE(hostHere.vibrations().empty());
    ASSERT_TRUE(tapQuestion(0));
    type({"ث"});
    EXPECT_EQ(verdicts().lastPlayed(), "wrong");
    ASSERT_EQ(hostHere.vibrations().size(), 1u);

    title.SetActive(true);
    ASSERT_TRUE(tap(toggle.gameObject()));
    ASSERT_FALSE(toggle.isOn());
    title.SetActive(false);
    ASSERT_TRUE(tapQuestion(0));
    type({"ث"});
    EXPECT_EQ(verdicts().lastPlayed(), "wrong");
    EXPECT_EQ(hostHere.vibrations().size(), 1u);
}
