/*
 * Opens grids on a headless board and checks what stands there afterwards. The fixture's open()
 * stores the grid and its progress record, starts the build, which makes the cells at once, then
 * runs one frame, in which clues, answer letters and the record are tied together. The tests then
 * read the same state from three sides: the board's lists, the record in memory and the saved
 * file. Others interrupt the build between those two steps, take away something it needs, or tear
 * the board down and open another. The last ones check how a cell's kind is settled and which clue
 * a tap selects.
 */
#include "board/BoardFixture.h"

#include "platform/engine/Log.h"
#include "scenes/CellTemplates.h"

#include <filesystem>

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

namespace {

// Every code is RN, so the grid has no clue. The number of cells is separate from columns times
// rows, which lets a test pass a list that is short (7 for 3 by 3) or empty.
Chabaka plainGrid(int columns, int rows, int cells) {
    Chabaka grid;
    grid.HorizontalCareaux = columns;
    grid.VerticalCareaux = rows;
    grid.TypeCareau.assign(size_t(cells), "RN");
    return grid;
}

}  // namespace

TEST_F(BoardFixture, opening_a_grid_numbers_its_questions_and_answer_cells_and_prepares_the_record) {
    open(smallGrid());

    // Four columns by three rows give 12 cells. The two A cells hold one clue each and the B cell
    // two, which makes 4; without those three cells and the KK cell, 8 answer cells remain.
    ASSERT_EQ(board->AllCareaux.size(), 12u);
    ASSERT_EQ(board->AllTextQuestionOrmil.size(), 4u);
    ASSERT_EQ(board->AllTextReponceOrmil.size(), 8u);
    EXPECT_TRUE(wide().Isbegin);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(question(k).QuestionNumber, k);
        EXPECT_EQ(question(k).Question_Her, smallGrid().Question[k]);
    }
    // Upper then lower part of the double clue, each taken once.
    EXPECT_EQ(question(2).questionCellIndex(), 4);
    EXPECT_EQ(question(3).questionCellIndex(), 4);
    EXPECT_NE(cell(4).Find("upAded"), nullptr);
    EXPECT_NE(cell(4).Find("downAded"), nullptr);
    EXPECT_EQ(cell(4).Find("Image_Question_Double_UP"), nullptr);

    // Clue cells 0, 2 and 4 and the KK cell 3 take no answer number, so the numbering closes up
    // over them: cell 5 is answer 1 and cell 11 is answer 7.
    const int answerCells[] = {1, 5, 6, 7, 8, 9, 10, 11};
    for (int a = 0; a < 8; ++a)
        EXPECT_EQ(cell(answerCells[a]).GetComponent<CareauxReponcesManager>()->ReponceNumber, a);

    // The answer keeps its space in one form and loses it in the other, whose four letters match
    // the four cells 8 to 11.
    EXPECT_EQ(question(3).CorrectAnswerHer, "ال مع");
    EXPECT_EQ(question(3).CorrectAnswerNoSpace, "المع");
    EXPECT_EQ(question(2).CareauxToUse, (std::vector<std::string>{"5", "6", "7"}));
    EXPECT_EQ(question(2).CareauxToUse2, (std::vector<int32_t>{5, 6, 7}));
    ASSERT_EQ(question(2).TextHer.size(), 3u);
    // Addresses are compared, not letters: cell 6 is the second letter of question 2 and the first
    // of question 1, and both must hold the same Text.
    EXPECT_EQ(question(2).TextHer[1].get(), &letterOf(6));
    EXPECT_EQ(question(1).TextHer[0].get(), &letterOf(6));

    ASSERT_TRUE(record().CharactersSaved);
    EXPECT_EQ(record().CharactersSaved->size(), 8u);
    EXPECT_EQ(record().TotalCharacters, 8);
    EXPECT_EQ(record().TotalCorrectCharacters, 0);
    EXPECT_NE(savedFile().find("\"TotalCharacters\":8"), std::string::npos);
}

// The opening's saves leave as one write with the frame that wires the board,
// into the file the writer made while the cells were built: nothing stays beside it.
TEST_F(BoardFixture, an_opening_is_saved_once_at_the_end_of_its_wiring_frame_and_leaves_no_temporary_file) {
    LogCapture log;
    open(smallGrid());
    // The file and its folder are read straight from disk below, so pending writes have to finish
    // first.
    files::waitForWrites();
    EXPECT_EQ(log.count("DataSaved saved in game"), 1u);
    PlayerData read;
    ASSERT_TRUE(fromJson(files::readFile(folder.file("CharactersSaved2.json")).value_or(""), read));
    EXPECT_EQ(read.levelInfos.at(0).chabakaInfos.at(0).TotalCharacters, 8);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(BoardFixture, a_record_with_letters_keeps_them_and_its_totals) {
    ChabakaInfo started;
    // Slots follow answer numbers, not cell indexes: slot 0 is cell 1.
    started.CharactersSaved = std::vector<std::string>{"ب", "", "", "", "", "", "", ""};
    started.TotalCharacters = 8;
    started.TotalCorrectCharacters = 1;
    open(smallGrid(), started);
    EXPECT_EQ(letterOf(1).text, "ب");
    EXPECT_EQ(letterOf(1).color, demarage->CurrentFontReponceColor);
    EXPECT_EQ(record().TotalCharacters, 8);
    EXPECT_EQ(record().TotalCorrectCharacters, 1);
}

TEST_F(BoardFixture, a_reopened_grid_shows_only_its_right_letters) {
    ChabakaInfo started;
    // Cell 5 right, cell 6 wrong (ث for ت), cell 11 right.
    started.CharactersSaved = std::vector<std::string>{"", "ك", "ث", "", "", "", "", "ع"};
    started.TotalCharacters = 8;
    open(smallGrid(), started);
    EXPECT_EQ(letterOf(5).text, "ك");
    EXPECT_EQ(letterOf(6).text, "");
    EXPECT_EQ(letterOf(11).text, "ع");
    // The starting record gives no count of right letters, so this 2 is worked out during the
    // opening, from cells 5 and 11.
    EXPECT_EQ(record().TotalCorrectCharacters, 2);
    // No verdict while the board is being built.
    EXPECT_EQ(verdicts().timesPlayed(), 0);
}

TEST_F(BoardFixture, the_board_is_sized_from_its_starting_square_and_filled_from_the_upper_right) {
    Chabaka grid = plainGrid(10, 12, 120);
    open(grid);
    const RectTransform& t = board->transform();
    // Ten columns over 1040 and twelve rows over 1248 both come to 104 per cell.
    EXPECT_FLOAT_EQ(board->FirstWidth, 1040);
    EXPECT_FLOAT_EQ(board->FirstHeight, 1248);
    EXPECT_FLOAT_EQ(t.sizeDelta.x, 1040);
    EXPECT_FLOAT_EQ(t.sizeDelta.y, 1248);
    ASSERT_EQ(board->AllCareaux.size(), 120u);
    // Positions are read next, so the layout is run by hand first.
    ui::layout(engine);
    const Rect first = cell(0).transform.worldRect, second = cell(1).transform.worldRect;
    // With ten columns, index 10 is the first cell of the second row. World y grows upwards, so a
    // lower row has the smaller y.
    const Rect below = cell(10).transform.worldRect;
    EXPECT_GT(first.x, second.x);  // column 0 is the rightmost
    EXPECT_FLOAT_EQ(below.x, first.x);
    EXPECT_LT(below.y, first.y);
    EXPECT_EQ(cell(119).GetComponent<TypeCareaux>()->Number, 119);
}

TEST_F(BoardFixture, cells_wrap_every_row_and_a_short_code_list_leaves_the_last_row_short) {
    // Seven cells in three columns fill rows 0 to 2 and 3 to 5, leaving cell 6 alone in the third
    // row, under cells 0 and 3.
    open(plainGrid(3, 3, 7));
    ui::layout(engine);
    ASSERT_EQ(board->AllCareaux.size(), 7u);
    EXPECT_FLOAT_EQ(cell(6).transform.worldRect.x, cell(0).transform.worldRect.x);
    EXPECT_LT(cell(6).transform.worldRect.y, cell(3).transform.worldRect.y);
    EXPECT_LT(cell(3).transform.worldRect.y, cell(0).transform.worldRect.y);
}

TEST_F(BoardFixture, an_empty_grid_builds_no_cell_and_is_still_ready) {
    open(plainGrid(5, 5, 0));
    EXPECT_TRUE(board->AllCareaux.empty());
    EXPECT_TRUE(wide().Isbegin);
    EXPECT_EQ(record().TotalCharacters, 0);
}

TEST_F(BoardFixture, leaving_a_grid_destroys_its_cells_and_the_next_one_starts_empty) {
    open(smallGrid());
    // A copy is kept because ClearBoard empties the board's own list; the copied references show
    // later whether the objects are gone.
    std::vector<ObjectRef> cells = board->AllCareaux;
    board->We_Can_Show_Tween = true;
    board->ClearBoard();
    EXPECT_FALSE(wide().Isbegin);
    EXPECT_TRUE(board->AllCareaux.empty());
    EXPECT_TRUE(board->AllTextQuestionOrmil.empty());
    EXPECT_TRUE(board->AllTextReponceOrmil.empty());
    EXPECT_TRUE(board->QuestionSelectioné.empty());
    EXPECT_EQ(board->Current_ChabakaInfo, nullptr);
    EXPECT_FALSE(board->We_Can_Show_Tween);
    // The old cells are checked only after a frame has run, not right after ClearBoard.
    frame();
    for (const ObjectRef& c : cells) EXPECT_FALSE(c);

    open(plainGrid(2, 2, 4));
    EXPECT_EQ(board->AllCareaux.size(), 4u);
    // Exactly four children means that none of the twelve earlier cells is still attached.
    EXPECT_EQ(board->gameObject().childCount(), 4u);
    EXPECT_TRUE(wide().Isbegin);
}

TEST_F(BoardFixture, a_teardown_before_the_end_of_frame_stops_the_wiring) {
    struct Case {
        const char* name;
        void (*tearDown)(InstintiateCareaux&);
    };
    const Case cases[] = {
        {"cleared", [](InstintiateCareaux& b) { b.ClearBoard(); }},
        {"board hidden", [](InstintiateCareaux& b) { b.gameObject().SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave the board hidden, so each one starts by showing it again.
        board->gameObject().SetActive(true);
        state->chabakaData.level.assign(1, Levels{{smallGrid()}});
        state->playerData.levelInfos.assign(1, LevelInfo{{ChabakaInfo{}}});
        // PortNormal is called directly because open() would also run the frame that does the
        // wiring, leaving no moment to tear down in between.
        board->PortNormal();
        EXPECT_TRUE(board->building());
        EXPECT_EQ(board->AllCareaux.size(), 12u);
        c.tearDown(*board);
        frame();
        frame();
        EXPECT_FALSE(wide().Isbegin);
        EXPECT_TRUE(board->AllTextQuestionOrmil.empty());
        EXPECT_FALSE(record().CharactersSaved.has_value());
        EXPECT_EQ(board->gameObject().childCount(), 0u);
        EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json")));
    }
}

TEST_F(BoardFixture, a_template_that_cannot_be_loaded_stops_the_build_at_that_cell) {
    // KK is the code of cell 3, so cells 0 to 2 are made before the build stops.
    engine.resources.registerTemplate("CareauxHorLine/KK", nullptr);
    LogCapture log;
    open(smallGrid());
    EXPECT_EQ(board->AllCareaux.size(), 3u);
    EXPECT_FALSE(wide().Isbegin);
    EXPECT_TRUE(log.contains("stops at cell 3"));
    EXPECT_FALSE(record().CharactersSaved.has_value());
}

TEST_F(BoardFixture, a_grid_missing_from_the_catalogue_or_progress_opens_nothing) {
    LogCapture log;
    state->chabakaData.level.assign(1, Levels{{smallGrid()}});
    // Two attempts share one log: the first finds its grid but no record, the second asks for grid
    // 5 in a level that holds only grid 0.
    state->playerData.levelInfos.clear();
    wide().LevelNumber = 0;
    wide().ChabakaNumber = 0;
    board->PortNormal();
    frame();
    wide().ChabakaNumber = 5;
    board->PortNormal();
    frame();
    EXPECT_TRUE(board->AllCareaux.empty());
    EXPECT_FALSE(wide().Isbegin);
    EXPECT_TRUE(log.contains("no progress record"));
    EXPECT_TRUE(log.contains("no grid 5 in level 0"));
}

TEST(CellSubKind, names_starting_with_new_lose_that_prefix_and_a_b_c_stay) {
    struct Case {
        const char* subKind;
        const char* templateName;
        const char* settled;
    };
    // A, B and C win over any template name. Otherwise the template name decides and the old
    // sub-kind is dropped: "x" with "QNAA" gives "QNAA", and "new" alone leaves an empty name.
    const Case cases[] = {
        {"A", "newQNA", "A"},   {"B", "B", "B"},         {"C", "anything", "C"},
        {"", "newQNA", "QNA"},  {"QNB", "QNBB", "QNBB"}, {"x", "QNAA", "QNAA"},
        {"", "new", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeCareaux::settledSubKind(c.subKind, c.templateName), c.settled)
            << c.subKind << " / " << c.templateName;
}

TEST(CellSubKind, is_settled_as_soon_as_the_copy_is_made) {
    Engine engine;
    engine.resources.registerTemplate("Test/newQNA", [](GameObject& root) {
        buildCellTemplate(root, "CareauxHorLine/QNA");
    });
    engine.resources.registerTemplate("Test/newB", [](GameObject& root) { buildCellTemplate(root, "CareauxHorLine/B"); });
    GameObject& parent = engine.create("Board");
    ObjectRef single = Instantiate(engine.resources.Load("Test/newQNA"), parent);
    ObjectRef twice = Instantiate(engine.resources.Load("Test/newB"), parent);
    // No frame runs between the copy and this check, so the kind cannot depend on a later update.
    EXPECT_EQ(single->GetComponent<TypeCareaux>()->Typee, "QNA");
    EXPECT_EQ(twice->GetComponent<TypeCareaux>()->Typee, "B");
}

// Clue texts keep clear of their cell's edges and of the line between stacked
// clues; a tap in that room still reaches the clue nearest to it.
TEST_F(BoardFixture, a_tap_beside_the_clue_texts_of_a_cell_selects_the_nearest_clue) {
    open(test::smallGrid());
    // Across and up are fractions of the cell, measured from its left and bottom edges.
    const auto tapAt = [&](int index, float across, float up) {
        const Rect r = cell(index).transform.worldRect;
        return ui::tap(engine, {r.x + r.width * across, r.y + r.height * up});
    };
    const auto selected = [&]() -> int {
        for (int k = 0; k < 4; ++k)
            if (question(k).QuestionSelectioned) return k;
        return -1;
    };
    // The middle of the stacked cell, between its two clues, and near its top and bottom edges.
    struct Case {
        int cell;
        float across, up;
        int question;
    };
    // In cell 4, 0.53 is just above the middle and goes to the upper clue, question 2, while 0.47
    // goes to question 3. Cell 0 has a single clue, which takes taps at its top and right edges
    // alike.
    for (const Case c : {Case{4, 0.5f, 0.53f, 2}, Case{4, 0.5f, 0.47f, 3}, Case{4, 0.01f, 0.99f, 2},
                         Case{4, 0.5f, 0.01f, 3}, Case{0, 0.5f, 0.99f, 0}, Case{0, 0.99f, 0.5f, 0}}) {
        SCOPED_TRACE(std::to_string(c.cell) + " " + std::to_string(c.up));
        ASSERT_TRUE(tapAt(c.cell, c.across, c.up));
        settle();
        EXPECT_EQ(selected(), c.question);
        // selected() returns the lowest selected question, so a selection left over from this case
        // could hide the next one's.
        board->closeEntry(*demarage, false);
        settle();
    }
}
