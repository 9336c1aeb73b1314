/*
 * Checks what a tap on the board means in each state: start an answer, close the open one, start
 * or cancel a single letter, erase a wrong letter, reveal an answer or fill in an error report.
 * The outcome depends on shared flags and on whether the keyboard is open, so the order of taps
 * within a case matters: with an entry open, a question tap only closes and judges it, and another
 * tap is needed to select. The last cases cover the routes to a question other than a direct tap,
 * a picture in its cell and the Tab keys, and the mark that follows the selection.
 */
#include "board/BoardFixture.h"

#include "platform/shaper/Shaper.h"
#include "solving/MyQuestionManager.h"
#include "platform/ui/Input.h"

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

namespace {
using Entries = std::vector<std::string>;
}

TEST_F(BoardFixture, a_question_tap_highlights_its_cells_and_opens_the_keyboard_and_preview) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    EXPECT_TRUE(keyboardShown());
    EXPECT_TRUE(previewShown());
    EXPECT_TRUE(question(2).QuestionSelectioned);
    EXPECT_TRUE(wide().Player_Want_Fill_All_Question);
    EXPECT_EQ(board->selectedQuestion(), &question(2));
    EXPECT_EQ(board->CurrentCorrectAnswer, "كتب");
    // -1 means that nothing has been written yet; the first key goes to index 0.
    EXPECT_EQ(board->NumberCharacterToWrite, -1);
    EXPECT_EQ(board->ReponcesSelectedToWrite.size(), 3u);
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "_ ", "_ "}));
    EXPECT_EQ(preview(), shape("_ _ _ "));
    for (int c : {5, 6, 7})
        EXPECT_EQ(cell(c).GetComponent<Image>()->color, demarage->CurrentSelecterColor) << c;
    // Cell 9 belongs to another question and shows that the highlight stays within the selected
    // one.
    EXPECT_EQ(cell(9).GetComponent<Image>()->color, Color::white());
    EXPECT_EQ(question(2).source->timesPlayed(), 1);
}

TEST_F(BoardFixture, a_two_word_answer_shows_a_blank_between_its_words) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(3));
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "_ ", "  ", "_ ", "_ "}));
    EXPECT_EQ(question(3).TextHer2.size(), 5u);
    // The list has an entry for each character of the answer, the blank included. Index 2 has no
    // cell behind it and is therefore null.
    EXPECT_FALSE(question(3).TextHer2[2]);
}

TEST_F(BoardFixture, with_the_keyboard_open_a_question_tap_closes_entry_and_a_second_one_selects) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    // The keyboard is open for question 2, so this tap on question 1 closes that entry and selects
    // nothing.
    ASSERT_TRUE(tapQuestion(1));
    EXPECT_FALSE(keyboardShown());
    EXPECT_FALSE(previewShown());
    EXPECT_EQ(preview(), "");
    EXPECT_EQ(board->selectedQuestion(), nullptr);
    EXPECT_TRUE(board->ReponcesSelectedToWrite.empty());
    EXPECT_FALSE(question(1).QuestionSelectioned);
    EXPECT_FALSE(question(2).QuestionSelectioned);
    EXPECT_EQ(cell(5).GetComponent<Image>()->color, Color::white());
    // The closing check judged the answer that was open: nothing typed, so wrong.
    EXPECT_EQ(verdicts().lastPlayed(), "wrong");
    EXPECT_FALSE(wide().Player_Want_Fill_All_Question);

    ASSERT_TRUE(tapQuestion(1));
    EXPECT_TRUE(keyboardShown());
    EXPECT_EQ(board->selectedQuestion(), &question(1));
}

TEST_F(BoardFixture, an_empty_cell_tap_starts_single_letter_entry_and_the_next_empty_cell_tap_cancels_it) {
    open(smallGrid());
    ASSERT_TRUE(tapCell(7));
    EXPECT_TRUE(wide().Player_Want_Fill_One_Char);
    EXPECT_FALSE(wide().Player_Want_Fill_All_Question);
    EXPECT_TRUE(keyboardShown());
    EXPECT_EQ(preview(), "_");
    EXPECT_EQ(cell(7).GetComponent<Image>()->color, demarage->CurrentSelecterColor);
    EXPECT_EQ(demarage->Character_To_Writ.get(), cell(7).GetComponent<CareauxReponcesManager>());

    // The cancelling tap may hit the cell being filled or another empty one. Either way it must
    // not start a new entry.
    for (int second : {7, 9}) {
        SCOPED_TRACE(second);
        // The first round uses the entry opened above. Its tap cancels that entry, so the second
        // round has to open a new one.
        if (!wide().Player_Want_Fill_One_Char) {
            ASSERT_TRUE(tapCell(7));
        }
        ASSERT_TRUE(tapCell(second));
        EXPECT_FALSE(wide().Player_Want_Fill_One_Char);
        EXPECT_FALSE(keyboardShown());
        EXPECT_FALSE(previewShown());
        EXPECT_FALSE(demarage->Character_To_Writ);
        EXPECT_EQ(cell(7).GetComponent<Image>()->color, Color::white());
    }
}

TEST_F(BoardFixture, a_tap_on_a_correct_letter_only_clears_the_highlights) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(0));
    press("ب");
    ASSERT_TRUE(tapQuestion(2));
    // An open question closes even when the tap is on the question itself. The third tap opens it
    // again, so its cells are highlighted when the correct letter is tapped.
    ASSERT_TRUE(tapQuestion(2));  // closes entry again
    ASSERT_TRUE(tapQuestion(2));
    // Counted after all the preparation, so that any later difference would come from the tap on
    // cell 1.
    const int played = verdicts().timesPlayed();
    const int deletes = demarage->source->timesPlayed();
    ASSERT_TRUE(tapCell(1));
    EXPECT_EQ(letterOf(1).text, "ب");
    EXPECT_EQ(cell(5).GetComponent<Image>()->color, Color::white());
    EXPECT_EQ(verdicts().timesPlayed(), played);
    EXPECT_EQ(demarage->source->timesPlayed(), deletes);
}

TEST_F(BoardFixture, a_tap_on_a_wrong_letter_erases_it_and_closes_entry) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    // A letter that no check has judged yet shows in the template's grey.
    letterOf(7).text = "ث";
    letterOf(7).color = Color::grey();
    ASSERT_TRUE(tapCell(7));
    EXPECT_EQ(letterOf(7).text, "");
    EXPECT_EQ(demarage->source->lastPlayed(), "delete");
    EXPECT_FALSE(keyboardShown());
    EXPECT_FALSE(previewShown());
    // The cursor is back at its start value, ready for the next entry.
    EXPECT_EQ(board->NumberCharacterToWrite, -1);
    EXPECT_EQ(board->selectedQuestion(), nullptr);
    // Cell 7 is the fourth answer cell in grid order, which makes it slot 3 of the record.
    EXPECT_EQ(saved()[3], "");
}

TEST_F(BoardFixture, a_question_with_fewer_cells_than_letters_previews_without_inserting_out_of_range) {
    Chabaka grid = smallGrid();
    grid.CareauxToUse[3] = "8";  // one cell for "ال مع": the blank at 2 lies past the end
    open(grid);
    ASSERT_TRUE(tapQuestion(3));
    // Only one cell, so one placeholder. Inserting the blank at index 2 of a one-element list
    // would be out of range, so it is left out.
    EXPECT_EQ(board->TashihListToView, (Entries{"_ "}));
    press("ا");
    EXPECT_EQ(letterOf(8).text, "");  // never judged by the broken question, so removed
    EXPECT_FALSE(keyboardShown());

    grid.CareauxToUse[3] = "8 9";  // the blank falls right at the end
    board->ClearBoard();
    frame();
    open(grid);
    ASSERT_TRUE(tapQuestion(3));
    // With two cells, index 2 equals the size of the list. That is still a valid place to insert,
    // and the blank ends up last.
    EXPECT_EQ(board->TashihListToView, (Entries{"_ ", "_ ", "  "}));
}

TEST_F(BoardFixture, with_error_reporting_armed_a_question_tap_fills_the_report_and_selects_nothing) {
    open(smallGrid());
    GameObject& form = engine.create("Error_Sender_Panel");
    // Hidden at first, so finding it active below proves that the tap opened it.
    form.SetActive(false);
    demarage->Error_Sender_Panel = form;
    wide().PlayerWhantSendError = true;
    ASSERT_TRUE(tapQuestion(2));
    EXPECT_EQ(demarage->QN, 2);
    EXPECT_EQ(demarage->QError, "فعل الكتابة");
    EXPECT_EQ(demarage->AError, "كتب");
    EXPECT_TRUE(form.activeSelf());
    // Reporting is armed for a single tap, and the next question tap would select again.
    EXPECT_FALSE(wide().PlayerWhantSendError);
    EXPECT_FALSE(keyboardShown());
    EXPECT_EQ(board->selectedQuestion(), nullptr);
}

TEST_F(BoardFixture, a_hint_reveals_the_tapped_answer_and_cancelling_disarms_it) {
    open(smallGrid());
    wide().PlayerWhantHelp = true;
    ASSERT_TRUE(tapQuestion(2));
    EXPECT_EQ(letterOf(5).text, "ك");
    EXPECT_EQ(letterOf(6).text, "ت");
    EXPECT_EQ(letterOf(7).text, "ب");
    EXPECT_EQ(question(2).TextCreé, "كتب");
    EXPECT_EQ(verdicts().lastPlayed(), "correct");
    // With sounds on, one reveal uses up the hint.
    EXPECT_FALSE(wide().PlayerWhantHelp);
    EXPECT_FALSE(keyboardShown());
    EXPECT_EQ(board->selectedQuestion(), nullptr);
    EXPECT_EQ(record().TotalCorrectCharacters, 3);

    // The next tap selects as usual.
    ASSERT_TRUE(tapQuestion(0));
    EXPECT_TRUE(keyboardShown());
    ASSERT_TRUE(tapQuestion(0));

    wide().PlayerWhantHelp = true;
    // Called directly, without a tap: resetting a question also withdraws a hint that was armed
    // but not used.
    question(1).InitializedQuestion();
    EXPECT_FALSE(wide().PlayerWhantHelp);
}

TEST_F(BoardFixture, in_fill_mode_every_question_tap_writes_its_answer) {
    open(smallGrid());
    state->fillAuto = Persistent::FillAuto::Yes;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(tapQuestion(k));
    // The answers have 1, 2, 3 and 4 letters, 10 together. Cells 6 and 10 are each shared by two
    // answers, which leaves 8.
    EXPECT_EQ(record().TotalCorrectCharacters, 8);
    EXPECT_FALSE(keyboardShown());
}

TEST_F(BoardFixture, a_picture_in_a_question_cell_passes_its_tap_to_the_question) {
    open(smallGrid());
    GameObject& photo = cell(2).addChild("Photo");
    auto& forward = photo.AddComponent<MyQuestionManager>();
    // The picture sits in cell 2 but points at the text of question 1. The selection must follow
    // this link and not the picture's place on the board.
    forward.MyQuestion = questionText(1).gameObject();
    forward.PhotosClicked();
    EXPECT_EQ(board->selectedQuestion(), &question(1));
    EXPECT_TRUE(keyboardShown());
}

TEST_F(BoardFixture, the_selected_question_is_marked_on_the_board_and_shown_in_full_over_its_answer) {
    open(smallGrid());
    GameObject* mark = engine.Find("Game/GrandChabakaPanel/SelectedClueMark");
    GameObject* clue = engine.Find("Game/GrandChabakaPanel/TashihPanel/Clue");
    ASSERT_TRUE(mark && clue);
    ASSERT_TRUE(tapQuestion(2));
    frame();
    frame();
    // The clue holds shaped text, so the question has to go through the same shaping before the
    // two are compared.
    EXPECT_EQ(clue->GetComponent<Text>()->text, shape(question(2).Question_Her));
    ASSERT_TRUE(mark->activeSelf());
    const Rect at = question(2).gameObject().transform.worldRect;
    frame();
    // Compared with a tolerance of half a unit, because the mark only has to cover the question's
    // rectangle, not match it bit for bit.
    EXPECT_NEAR(mark->transform.worldRect.x, at.x, 0.5);
    EXPECT_NEAR(mark->transform.worldRect.width, at.width, 0.5);

    // Closing the entry takes both away.
    ASSERT_TRUE(tapQuestion(1));
    frame();
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_EQ(clue->GetComponent<Text>()->text, "");
}

TEST_F(BoardFixture, tab_and_shift_tab_select_the_next_and_previous_question_as_taps_would) {
    open(smallGrid());
    frame();
    QuestionNavigator* keys = input::questionNavigator(engine);
    ASSERT_NE(keys, nullptr);
    // With nothing selected, a step forwards starts at the first question.
    ASSERT_TRUE(keys->stepQuestion(1));
    EXPECT_EQ(board->selectedQuestion(), &question(0));
    EXPECT_TRUE(keyboardShown());
    frame();
    // The open entry is closed by a tap on its question (and judged), then the next one opens.
    ASSERT_TRUE(keys->stepQuestion(1));
    EXPECT_EQ(board->selectedQuestion(), &question(1));
    EXPECT_TRUE(keyboardShown());
    // The verdict is for question 0, which was left without a letter typed.
    EXPECT_EQ(verdicts().lastPlayed(), "wrong");
    frame();
    ASSERT_TRUE(keys->stepQuestion(-1));
    EXPECT_EQ(board->selectedQuestion(), &question(0));
    frame();
    // From the first question backwards wraps round to the last.
    ASSERT_TRUE(keys->stepQuestion(-1));
    // Checks only that the step went to a question numbered above question 1, since going
    // backwards from 0 without wrapping could not get there.
    EXPECT_GT(board->selectedQuestion()->QuestionNumber, question(1).QuestionNumber);

    // In hint mode a question tap reveals an answer: the keys keep out of it.
    wide().PlayerWhantHelp = true;
    const CareauxQuestionsManager* before = board->selectedQuestion();
    // A refused step returns false and must leave the open question as it was.
    EXPECT_FALSE(keys->stepQuestion(1));
    EXPECT_EQ(board->selectedQuestion(), before);
}
