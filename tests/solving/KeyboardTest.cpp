/*
 * Follows a key press from the tap to the cells: the letter waits for its click sound, goes into
 * the preview list at the cursor, and reaches the grid only when the word is complete. The cases
 * lean on the difference between a bare tap, which returns while the click is still playing, and
 * the fixture's press and type helpers, which leave the letter in place. The cursor is the index
 * of the entry written last, with -1 for none. Backspace, clearing the grid and the key sounds are
 * covered as well.
 */
#include "board/BoardFixture.h"

#include "platform/shaper/Shaper.h"

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

namespace {
using Entries = std::vector<std::string>;
}

TEST_F(BoardFixture, with_sounds_on_a_letter_reaches_the_preview_only_after_its_click) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    ASSERT_TRUE(tap(*key("ك")));
    EXPECT_EQ(board->TashihListToView[0], "_ ");
    EXPECT_EQ(key("ك")->GetComponent<AudioSource>()->timesPlayed(), 1);
    frame();
    // One frame is not enough for the click to play out, so the placeholder is still there.
    EXPECT_EQ(board->TashihListToView[0], "_ ");
    settle();
    EXPECT_EQ(board->TashihListToView, (Entries{"ك", "_ ", "_ "}));
    EXPECT_EQ(preview(), shape("ك_ _ "));
    // The cursor has moved from -1 to 0, the entry just written.
    EXPECT_EQ(board->NumberCharacterToWrite, 0);
    // The cells change only when the word is complete.
    EXPECT_EQ(letterOf(5).text, "");
}

TEST_F(BoardFixture, quick_presses_land_in_order_each_after_its_own_click) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    ASSERT_TRUE(tap(*key("ك")));
    frame();
    // Tapped while the first key may still be clicking. Both letters must arrive, and in the order
    // of the taps.
    ASSERT_TRUE(tap(*key("ت")));
    settle();
    EXPECT_EQ(board->TashihListToView, (Entries{"ك", "ت", "_ "}));
}

TEST_F(BoardFixture, a_press_still_clicking_when_the_word_completes_is_dropped) {
    open(smallGrid());
    // A one-letter answer: the first press completes the word and closes the entry while the
    // second is still waiting for its click.
    ASSERT_TRUE(tapQuestion(0));
    ASSERT_TRUE(tap(*key("ب")));
    ASSERT_TRUE(tap(*key("ث")));  // before the first click has played out
    settle();
    EXPECT_EQ(letterOf(1).text, "ب");
    EXPECT_FALSE(keyboardShown());
    // The dropped press does not land in the next answer either.
    ASSERT_TRUE(tapQuestion(2));
    // Gives a leftover press time to land, so the untouched placeholders prove that it was really
    // discarded.
    settle();
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "_ ", "_ "}));
}

TEST_F(BoardFixture, a_key_skips_letters_already_in_place_and_completes_the_word) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(1));
    type({"ت", "م"});
    ASSERT_EQ(letterOf(6).text, "ت");
    ASSERT_TRUE(tapQuestion(2));
    // The ت from question 1 sits at index 1. The first press goes to index 0, and the second
    // passes over index 1 and lands at 2, which completes the word.
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "ت", "_ "}));
    press("ك");
    EXPECT_TRUE(keyboardShown());
    press("ب");
    EXPECT_FALSE(keyboardShown());
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(letterOf(5).text, "ك");
    EXPECT_EQ(letterOf(7).text, "ب");
    EXPECT_FALSE(question(2).QuestionSelectioned);
    for (int c : {5, 6, 7}) EXPECT_EQ(cell(c).GetComponent<Image>()->color, Color::white());
}

TEST_F(BoardFixture, a_two_word_answer_lands_in_its_cells_without_the_blank) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(3));
    // Four letters for five entries: the blank at index 2 has no cell, so it is skipped and م goes
    // to cell 10.
    type({"ا", "ل", "م", "ع"});
    EXPECT_EQ(letterOf(8).text, "ا");
    EXPECT_EQ(letterOf(9).text, "ل");
    EXPECT_EQ(letterOf(10).text, "م");
    EXPECT_EQ(letterOf(11).text, "ع");
    EXPECT_EQ(verdicts().lastPlayed(), "correct");
    EXPECT_EQ(record().TotalCorrectCharacters, 4);
}

TEST_F(BoardFixture, backspace_clears_the_entry_under_the_cursor_and_steps_back) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(3));
    const int deletes = demarage->source->timesPlayed();
    backspace();  // nothing typed yet: only the sound
    EXPECT_EQ(demarage->source->timesPlayed(), deletes + 1);
    EXPECT_EQ(board->NumberCharacterToWrite, -1);
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "_ ", "  ", "_ ", "_ "}));

    type({"ا", "ل", "م"});
    // The letters went to 0, 1 and 3. The blank at 2 was stepped over but still counts as a
    // position.
    EXPECT_EQ(board->NumberCharacterToWrite, 3);
    backspace();
    EXPECT_EQ(board->TashihListToView, (Entries{"ا", "ل", "  ", "_ ", "_ "}));
    EXPECT_EQ(board->NumberCharacterToWrite, 2);
    backspace();  // over the blank: it stays, the cursor moves on
    EXPECT_EQ(board->TashihListToView, (Entries{"ا", "ل", "  ", "_ ", "_ "}));
    EXPECT_EQ(board->NumberCharacterToWrite, 1);
    backspace();
    EXPECT_EQ(board->TashihListToView, (Entries{"ا", "_ ", "  ", "_ ", "_ "}));
    // Each placeholder is an underscore and a space and the blank is two spaces, which gives the
    // run of three spaces here.
    EXPECT_EQ(preview(), shape("ا_   _ _ "));

    // Typing resumes at index 1, where the cursor stopped, and passes the blank again.
    type({"ل", "م", "ع"});
    EXPECT_EQ(letterOf(11).text, "ع");
    EXPECT_EQ(record().TotalCorrectCharacters, 4);
}

TEST_F(BoardFixture, backspace_also_clears_a_letter_that_was_there_before_the_selection) {
    open(smallGrid());
    ASSERT_TRUE(tapCell(8));
    press("ا");
    ASSERT_EQ(letterOf(8).text, "ا");
    ASSERT_TRUE(tapQuestion(3));
    // The ا typed as a single letter is taken over from cell 8 into the preview.
    EXPECT_EQ(board->TashihListToView, (Entries{"ا", "_ ", "  ", "_ ", "_ "}));
    press("ل");
    backspace();
    // The first backspace removes the typed ل, the second the ا that came from the cell.
    backspace();
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "_ ", "  ", "_ ", "_ "}));
    // The cell keeps its letter until the word is complete.
    EXPECT_EQ(letterOf(8).text, "ا");
    type({"ا", "ل", "م", "ع"});
    EXPECT_EQ(record().TotalCorrectCharacters, 4);
}

TEST_F(BoardFixture, a_key_with_no_entry_under_way_changes_nothing) {
    open(smallGrid());
    GameObject& keyboard = *demarage->panelClavier.get();
    // Shows the keyboard directly, without a selected question or cell, so the press has nowhere
    // to go.
    keyboard.SetActive(true);
    press("ب");
    EXPECT_TRUE(board->TashihListToView.empty());
    for (const Ref<Text>& letter : board->AllTextReponceOrmil) EXPECT_EQ(letter->text, "");
}

TEST_F(BoardFixture, clearing_the_grid_empties_every_cell_and_the_score) {
    open(smallGrid());
    state->fillAuto = Persistent::FillAuto::Yes;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(tapQuestion(k));
    ASSERT_EQ(record().TotalCorrectCharacters, 5);  // cell 6 is shared
    demarage->DeleteAllChabaka();
    for (const Ref<Text>& letter : board->AllTextReponceOrmil) EXPECT_EQ(letter->text, "");
    EXPECT_EQ(record().TotalCorrectCharacters, 0);
    // Clearing keeps all eight slots in the record and empties each one. The list does not shrink.
    EXPECT_EQ(saved(), std::vector<std::string>(8));
}

TEST_F(BoardFixture, the_controller_key_sounds_play_only_with_sounds_on) {
    for (int sound : {0, 1}) {
        SCOPED_TRACE(sound);
        wide().Sound = sound;
        const int before = demarage->source->timesPlayed();
        demarage->DeleteSound();
        demarage->SoundOneCharacter();
        // Sound 0 is on, so the two calls add two plays; with 1 the count must not move.
        EXPECT_EQ(demarage->source->timesPlayed(), before + (sound == 0 ? 2 : 0));
        if (sound == 0) {
            EXPECT_EQ(demarage->source->lastPlayed(), "one-character");
        }
    }
}
