/*
 * Checks the board scene as it stands right after being built, before a grid is opened, and the
 * sound clips the game plays. The scene tests create the Persistent object first, then build the
 * scene and follow the references held by the returned controller to the keyboard, the panels and
 * the board. The clip test needs no engine and measures the samples directly.
 */
#include "board/InstintiateCareaux.h"
#include "extras/Tween_Winer.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/ui/LayoutGroups.h"
#include "scenes/GameScene.h"
#include "scenes/Sounds.h"
#include "solving/ClavierButtons.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace sahm;

TEST(BoardScene, holds_a_key_per_letter_and_hands_its_panels_to_the_controller) {
    test::TempFolder folder;
    // The settings are global and must be loaded before the scene is built, since the keys come
    // from them.
    settings() = Settings::load(files::assetsFolder() + "/settings.json");
    Engine engine;
    engine.create("Persistent").AddComponent<Persistent>();
    Demarage& demarage = buildBoardScene(engine);

    const std::vector<std::string> letters = settings().getStringList("keyboard.letters");
    ASSERT_FALSE(letters.empty());
    GameObject* keyboard = demarage.panelClavier.get();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(keyboard->activeSelf());
    EXPECT_FALSE(demarage.TashihPanel->activeSelf());
    // The keyboard has one child beyond the letters: 28 letters would make 29 children.
    EXPECT_EQ(keyboard->childCount(), letters.size() + 1);
    for (const std::string& letter : letters) {
        GameObject* key = keyboard->Find("Key " + letter);
        ASSERT_NE(key, nullptr) << letter;
        auto* typing = key->GetComponent<ClavierButtons>();
        EXPECT_EQ(typing->character, letter);
        EXPECT_TRUE(typing->Source);
        EXPECT_TRUE(typing->instintiateCareaux);
    }

    InstintiateCareaux* board = demarage.instintiateCareaux.get();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetComponent<GridLayoutGroup>()->startCorner, GridLayoutGroup::Corner::UpperRight);
    EXPECT_FLOAT_EQ(board->width, 100);
    EXPECT_FLOAT_EQ(board->height, 100);
    EXPECT_TRUE(board->Writer);
    EXPECT_TRUE(board->source);
    ASSERT_TRUE(board->tween_Winer);
    EXPECT_FALSE(board->tween_Winer->gameObject().activeSelf());
    EXPECT_FALSE(board->tween_Winer->Next_Button->activeSelf());
    EXPECT_TRUE(demarage.source);
}

TEST(BoardScene, the_controller_reads_the_sound_switch_and_an_ios_build_keeps_sounds_on) {
    test::TempFolder folder;
    for (bool ios : {false, true}) {
        SCOPED_TRACE(ios);
        Engine engine;
        // Both runs store the same 1. Android takes it over, while iOS ignores it and ends with 0,
        // the value for sounds on.
        engine.prefs.SetInt("Sounda", 1);
        // Set before the scene is built, because the controller has already chosen its sound value
        // when the build returns.
        engine.create("Persistent").AddComponent<Persistent>().adsType =
            ios ? Persistent::AdsType::Ios : Persistent::AdsType::Android;
        buildBoardScene(engine);
        EXPECT_EQ(Demarage::shared(engine).Sound, ios ? 0 : 1);
    }
}

TEST(Sounds, are_short_clips_below_full_scale) {
    for (const auto& clip : {sounds::keyClick(), sounds::deleteKey(), sounds::oneCharacter(), sounds::questionTap(),
                             sounds::buttonClick(), sounds::correct(), sounds::wrong(), sounds::win()}) {
        SCOPED_TRACE(clip->name);
        ASSERT_FALSE(clip->samples.empty());
        EXPECT_LE(clip->length(), 1.2);
        int peak = 0;
        // Widened to int first, so that -32768 becomes 32768, which a 16-bit sample cannot hold,
        // and fails the upper limit.
        for (std::int16_t s : clip->samples) peak = std::max(peak, std::abs(int(s)));
        // The lower limit catches a clip that is nearly silent, the upper one a clip that reaches
        // full scale.
        EXPECT_GT(peak, 1000);
        EXPECT_LT(peak, 32767);
    }
    // A key waits for its click before its letter applies: it must stay brief.
    EXPECT_LT(sounds::keyClick()->length(), 0.1);
    // Two calls give the same clip object, so it is not built again for each use.
    EXPECT_EQ(sounds::correct(), sounds::correct());
}
