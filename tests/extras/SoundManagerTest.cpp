/*
 * Drives a SoundManager on a bare engine and reads back the places a press reaches: the Sound
 * field of the shared Demarage state, the stored "Sounda" preference and the picture on the
 * button's Image. A value of 0 shows as "on" and 1 as "off". The fixture builds the object as a
 * plain button or with a Toggle, and the last test carries the preference over to a second engine.
 */
#include "extras/SoundManager.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sahm;

namespace {

struct SoundSwitch : ::testing::Test {
    test::TempFolder folder;
    Engine engine;
    std::shared_ptr<Picture> on = std::make_shared<Picture>(Picture{"on", 0, 0, {}});
    std::shared_ptr<Picture> off = std::make_shared<Picture>(Picture{"off", 0, 0, {}});

    // On and Off are assigned after AddComponent returns, so a test that wants the picture shown
    // at start steps the engine once afterwards.
    SoundManager& make(bool toggle) {
        GameObject& object = engine.create("Sound");
        object.AddComponent<Image>();
        if (toggle) object.AddComponent<Toggle>();
        auto& sound = object.AddComponent<SoundManager>();
        sound.CommandeWithToggle = toggle;
        sound.On = on;
        sound.Off = off;
        return sound;
    }
    int32_t& shared() { return Demarage::shared(engine).Sound; }
    std::string picture(SoundManager& s) { return s.GetComponent<Image>()->spriteName(); }
};

}  // namespace

TEST_F(SoundSwitch, the_button_shows_the_state_at_start_and_each_press_flips_and_stores_it) {
    shared() = 1;
    SoundManager& sound = make(false);
    engine.step(0.02);
    EXPECT_EQ(picture(sound), "off");

    sound.SoundManagerr();
    EXPECT_EQ(shared(), 0);
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(engine.prefs.GetInt("Sounda", -1), 0);
    EXPECT_EQ(picture(sound), "on");
    sound.SoundManagerr();
    EXPECT_EQ(shared(), 1);
    EXPECT_EQ(engine.prefs.GetInt("Sounda", -1), 1);
    EXPECT_EQ(picture(sound), "off");

    // A value that is neither on nor off leaves the picture alone; a press turns sound off.
    shared() = 7;
    sound.Stat();
    EXPECT_EQ(picture(sound), "off");
    sound.SoundManagerr();
    EXPECT_EQ(shared(), 1);
}

TEST_F(SoundSwitch, a_toggle_stores_its_own_state_and_keeps_its_picture) {
    SoundManager& sound = make(true);
    sound.GetComponent<Image>()->setSprite("toggle");
    engine.step(0.02);
    Toggle& toggle = *sound.GetComponent<Toggle>();
    // Set without a notification, so the explicit SoundManagerr call is the only press. The
    // toggle's state decides the result: on stores 0, off stores 1.
    toggle.setIsOnWithoutNotify(true);
    sound.SoundManagerr();
    EXPECT_EQ(shared(), 0);
    EXPECT_EQ(engine.prefs.GetInt("Sounda", -1), 0);
    toggle.setIsOnWithoutNotify(false);
    sound.SoundManagerr();
    EXPECT_EQ(shared(), 1);
    EXPECT_EQ(engine.prefs.GetInt("Sounda", -1), 1);
    EXPECT_EQ(picture(sound), "toggle");
}

TEST_F(SoundSwitch, the_stored_switch_is_what_the_next_game_scene_starts_with) {
    make(false).SoundManagerr();
    ASSERT_EQ(engine.prefs.GetInt("Sounda"), 1);
    // The preferences are saved before the second engine is built, since that engine has no access
    // to this one's memory.
    ASSERT_TRUE(engine.prefs.Save());
    Engine next;
    next.create("Game").AddComponent<Demarage>();
    EXPECT_EQ(Demarage::shared(next).Sound, 1);
}
