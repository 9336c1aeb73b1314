#include "board/BoardFixture.h"

#include "platform/engine/Log.h"

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

TEST_F(BoardFixture, a_cell_list_that_is_not_numbers_stops_the_wiring_and_the_board_takes_no_answers) {
    const char* lists[] = {"5 x 7", "5  6 7", "5 6 7 ", "", " 5 6 7", "5,6,7", "5 6 99999999999"};
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        board->ClearBoard();
        frame();
        Chabaka grid = smallGrid();
        grid.CareauxToUse[2] = list;
        LogCapture log;
        open(grid);
        EXPECT_FALSE(wide().Isbegin);
        EXPECT_TRUE(log.contains("question 2 lists"));
        // Questions before it are wired, the ones after it get no cells.
        EXPECT_EQ(question(1).TextHer.size(), 2u);
        EXPECT_TRUE(question(3).TextHer.empty());
        EXPECT_FALSE(record().CharactersSaved.has_value());
        EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json")));

        EXPECT_TRUE(tapQuestion(1));
        EXPECT_FALSE(keyboardShown());
        EXPECT_TRUE(tapCell(1));
        EXPECT_FALSE(keyboardShown());
    }
}

TEST_F(BoardFixture, missing_texts_or_answers_for_a_question_stop_the_wiring_without_a_crash) {
    Chabaka grid = smallGrid();
    grid.Answer.pop_back();
    LogCapture log;
    open(grid);
    EXPECT_FALSE(wide().Isbegin);
    EXPECT_TRUE(log.contains("no text or answer for question 3"));
    EXPECT_FALSE(record().CharactersSaved.has_value());
}

TEST_F(BoardFixture, a_question_whose_cells_and_answer_differ_is_wired_logged_and_never_judged) {
    Chabaka grid = smallGrid();
    // Cell 3 is a blocked cell: it is skipped, leaving two cells for three letters.
    grid.CareauxToUse[2] = "5 3 7";
    LogCapture log;
    open(grid);
    EXPECT_TRUE(wide().Isbegin);
    EXPECT_EQ(question(2).TextHer.size(), 2u);
    EXPECT_TRUE(log.contains("TextHer.Count != CorrectAnswerNoSpace.Length Chabaka: 0 Question: 2 Careaux: 4"));

    // Nothing judges cell 5 or 7 now, so a letter there is removed at the next check.
    letterOf(5).text = "ك";
    log.clear();
    board->CalculeTotaleQuestionsCorrect();
    EXPECT_EQ(letterOf(5).text, "");
    EXPECT_EQ(log.count("TextHer.Count != CorrectAnswerNoSpace.Length"), 1u);
    // Cell 6 is still judged by the vertical question.
    letterOf(6).text = "ت";
    board->CalculeTotaleQuestionsCorrect();
    EXPECT_EQ(letterOf(6).text, "ت");
    // Such a grid's record is never prepared or scored.
    frame();
    EXPECT_FALSE(record().CharactersSaved.has_value());
    EXPECT_EQ(record().TotalCorrectCharacters, 0);
    EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json")));
}

TEST_F(BoardFixture, a_damaged_grid_shows_a_finished_record_but_never_scores_or_saves_it_again) {
    // All eight letters right, as the player left the grid before the catalogue was damaged.
    ChabakaInfo finished;
    finished.CharactersSaved = std::vector<std::string>{"ب", "ك", "ت", "ب", "ا", "ل", "م", "ع"};
    finished.TotalCharacters = 8;
    finished.TotalCorrectCharacters = 8;
    const std::string before = toJson(finished);
    Chabaka grid = smallGrid();
    grid.CareauxToUse[2] = "5 3 7";
    LogCapture log;
    open(grid, finished);
    EXPECT_TRUE(log.contains("its progress record is left as it was"));
    EXPECT_EQ(letterOf(8).text, "ا");  // read back for the board
    board->CalculeTotaleQuestionsCorrect();
    ASSERT_TRUE(tapCell(9));
    type({"ل"});
    board->SaveAll();
    frame();  // saves asked for are written at the end of the frame
    EXPECT_EQ(toJson(record()), before);
    EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json")));
}

TEST_F(BoardFixture, codes_outside_the_tables_make_plain_answer_cells) {
    Chabaka grid = smallGrid();
    grid.TypeCareau[7] = "XYZ";    // unknown
    grid.TypeCareau[9] = "LD2-D";  // not the spelling of the table
    grid.TypeCareau[3] = "kk";     // same as KK
    open(grid);
    EXPECT_TRUE(wide().Isbegin);
    EXPECT_EQ(cell(7).name, "RN");
    EXPECT_EQ(cell(9).name, "RN");
    EXPECT_EQ(cell(3).name, "KK");
    EXPECT_EQ(board->AllTextReponceOrmil.size(), 8u);
}

TEST_F(BoardFixture, a_record_shorter_than_the_board_is_never_read_or_written_past_its_end) {
    // What the single-player opening path makes for a grid with "s" cells.
    Chabaka grid = smallGrid();
    grid.TypeCareau[10] = "s";
    grid.TypeCareau[11] = "s2";
    ChabakaInfo shortRecord;
    shortRecord.CharactersSaved = std::vector<std::string>{"ب", "ك", "ت", "ب", "ا", ""};
    shortRecord.TotalCharacters = 6;
    open(grid, shortRecord, false);
    ASSERT_TRUE(wide().Isbegin);
    EXPECT_EQ(letterOf(8).text, "ا");
    EXPECT_EQ(letterOf(10).text, "");
    EXPECT_EQ(letterOf(11).text, "");

    ASSERT_TRUE(tapQuestion(3));
    type({"ل", "م", "ع"});
    EXPECT_EQ(letterOf(10).text, "م");
    EXPECT_EQ(letterOf(11).text, "ع");
    EXPECT_EQ(saved().size(), 6u);
    EXPECT_EQ(saved()[5], "ل");

    ASSERT_TRUE(tapCell(11));  // a correct letter: nothing changes
    board->SaveAll();
    EXPECT_EQ(saved().size(), 6u);
}

TEST_F(BoardFixture, a_grid_beyond_the_bounds_of_a_board_is_not_opened_and_its_record_stays) {
    ChabakaInfo played;
    played.CharactersSaved = std::vector<std::string>(8, "ب");
    played.TotalCharacters = 8;
    played.TotalCorrectCharacters = 5;
    const std::pair<int32_t, int32_t> shapes[] = {
        {2147483647, 3}, {4, 2147483647}, {-1, 3}, {4, std::numeric_limits<int32_t>::min()}, {kMaxGridSide + 1, 1}};
    for (const auto& [columns, rows] : shapes) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        Chabaka grid = smallGrid();
        grid.HorizontalCareaux = columns;
        grid.VerticalCareaux = rows;
        LogCapture log;
        open(grid, played);
        EXPECT_TRUE(log.contains("beyond what a board holds"));
        EXPECT_TRUE(board->AllCareaux.empty());
        EXPECT_FALSE(wide().Isbegin);
        frame();
        EXPECT_EQ(record().TotalCorrectCharacters, 5);
        EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json")));
    }
    Chabaka many = smallGrid();
    many.TypeCareau.resize(kMaxGridCells + 1, "RN");
    LogCapture log;
    open(many, played);
    EXPECT_TRUE(log.contains("beyond what a board holds"));
    EXPECT_TRUE(board->AllCareaux.empty());
}
