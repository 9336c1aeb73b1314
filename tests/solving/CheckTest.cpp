/*
 * Plays answers on a small crossword board through taps and key presses, then checks what judging
 * them leaves behind: cell text and colour, verdict sound, score, entry flags and the saved
 * progress. Most cases open the same grid of eight answer cells, enter letters and read back the
 * record that the board updates. The room and cloud cases set up a database and the play mode on
 * the global state before opening the grid, because opening already sends data. Their results
 * arrive asynchronously, so they keep running frames while they poll, up to a fixed number of
 * tries.
 */
#include "board/BoardFixture.h"

#include "platform/db/LocalDatabase.h"
#include "platform/engine/Log.h"
#include "records/Progress.h"
#include "records/Room.h"

#include <functional>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

namespace {

// Takes the progress of level 0, grid 0 out of the saved JSON. A failed parse is reported but does
// not stop the function; the checked at() then throws on an empty list instead of reading past its
// end.
ChabakaInfo readSavedFile(const std::string& text) {
    PlayerData data;
    EXPECT_TRUE(fromJson(text, data));
    return data.levelInfos.at(0).chabakaInfos.at(0);
}

}  // namespace

TEST_F(BoardFixture, a_right_word_stays_in_the_letter_colour_and_is_saved) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    type({"ك", "ت", "ب"});
    // The fixture's question 2 runs over cells 5, 6 and 7, one letter in each.
    for (int c : {5, 6, 7}) EXPECT_EQ(letterOf(c).color, demarage->CurrentFontReponceColor) << c;
    EXPECT_EQ(verdicts().lastPlayed(), "correct");
    EXPECT_EQ(board->created, "كتب");
    // With sounds on, a finished check also ends the entry by lowering this flag. The sounds-off
    // case further down expects it to stay up.
    EXPECT_FALSE(wide().Player_Want_Fill_All_Question);
    EXPECT_EQ(board->PointsInThisChabaka, 3);
    EXPECT_EQ(record().TotalCorrectCharacters, 3);
    const ChabakaInfo onDisk = readSavedFile(savedFile());
    EXPECT_EQ(onDisk.TotalCorrectCharacters, 3);
    // Saved letters are indexed by answer cell in grid order, not by cell number. The answer cells
    // are 1, 5, 6, 7, 8, 9, 10 and 11, so slot 1 is cell 5 and slot 3 is cell 7.
    EXPECT_EQ(onDisk.CharactersSaved->at(1), "ك");
    EXPECT_EQ(onDisk.CharactersSaved->at(3), "ب");
}

TEST_F(BoardFixture, a_word_with_one_wrong_letter_loses_that_letter_and_keeps_the_others) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    // The answer is كتب, so only the middle letter is wrong: cell 6 is emptied, cells 5 and 7
    // stay, and the score is 2 of 3.
    type({"ك", "ث", "ب"});
    EXPECT_EQ(letterOf(5).text, "ك");
    EXPECT_EQ(letterOf(6).text, "");
    EXPECT_EQ(letterOf(7).text, "ب");
    EXPECT_EQ(letterOf(5).color, demarage->CurrentFontReponceColor);
    EXPECT_EQ(verdicts().lastPlayed(), "wrong");
    EXPECT_EQ(record().TotalCorrectCharacters, 2);
    // The record keeps the wrong letter until the next check stores the empty cell.
    EXPECT_EQ(saved()[2], "ث");
    // A second check with nothing typed in between copies the cells as they now stand, so slot 2
    // (cell 6) changes from the wrong letter to an empty string.
    board->CalculeTotaleQuestionsCorrect();
    EXPECT_EQ(saved()[2], "");
}

TEST_F(BoardFixture, a_single_letter_is_judged_at_once) {
    open(smallGrid());
    // One single-letter entry: the cell to tap, the key to press and whether that letter belongs
    // in the cell.
    struct Case {
        int cell;
        const char* letter;
        bool right;
    };
    // The order matters. The wrong letter in cell 7 is erased by its check, which leaves the cell
    // empty again, and only then can the third case tap it to start a new entry.
    for (Case c : {Case{1, "ب", true}, Case{7, "ث", false}, Case{7, "ب", true}}) {
        SCOPED_TRACE(c.letter);
        ASSERT_TRUE(tapCell(c.cell));
        press(c.letter);
        EXPECT_EQ(letterOf(c.cell).text, c.right ? c.letter : "");
        EXPECT_EQ(verdicts().lastPlayed(), c.right ? "correct" : "wrong");
        EXPECT_FALSE(wide().Player_Want_Fill_One_Char);
        EXPECT_FALSE(demarage->Character_To_Writ);
        EXPECT_FALSE(keyboardShown());
        EXPECT_EQ(cell(c.cell).GetComponent<Image>()->color, Color::white());
    }
    // Cells 1 and 7 hold right letters by now. The rejected ث added nothing.
    EXPECT_EQ(record().TotalCorrectCharacters, 2);
}

TEST_F(BoardFixture, a_crossing_cell_counts_for_both_of_its_questions) {
    open(smallGrid());
    ASSERT_TRUE(tapQuestion(2));
    type({"ك", "ت", "ب"});
    ASSERT_TRUE(tapQuestion(1));
    // Question 1 runs down cells 6 and 10. Cell 6 already holds ت from question 2, so its entry is
    // filled in from the start and one press completes the word.
    EXPECT_EQ(board->TashihListToView, (std::vector<std::string>{"ت", "_ "}));
    press("م");
    EXPECT_EQ(verdicts().lastPlayed(), "correct");
    // Three letters from question 2 plus cell 10 make 4. The shared cell 6 adds to the score once,
    // although both answers use it.
    EXPECT_EQ(record().TotalCorrectCharacters, 4);
}

TEST_F(BoardFixture, where_two_questions_disagree_on_a_cell_the_later_one_decides) {
    Chabaka grid = smallGrid();
    grid.Answer[2] = "كثب";  // q2 wants ث where q1 wants ت
    open(grid);
    ASSERT_TRUE(tapQuestion(1));
    type({"ت", "م"});
    // Question 1 accepts ت here, but question 2 is judged after it and wants ث, so the letter
    // goes. The م in cell 10 is not in dispute and stays.
    EXPECT_EQ(letterOf(6).text, "");
    EXPECT_EQ(letterOf(10).text, "م");
    ASSERT_TRUE(tapCell(6));
    press("ث");
    // The verdicts are now reversed: question 1 would reject ث, question 2 accepts it, and the
    // later one wins again.
    EXPECT_EQ(letterOf(6).text, "ث");
}

TEST_F(BoardFixture, the_last_right_letter_shows_the_celebration_once) {
    open(smallGrid());
    // In fill mode a tap writes the whole answer. The three taps fill cells 1, 5, 6, 7 and 10,
    // which leaves 8, 9 and 11 open, so the grid is not solved yet.
    state->fillAuto = Persistent::FillAuto::Yes;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(tapQuestion(k));
    EXPECT_FALSE(celebrationShown());
    // Back to normal entry, so that the solving letter comes from a key press.
    state->fillAuto = Persistent::FillAuto::No;
    ASSERT_TRUE(tapQuestion(3));
    type({"ا", "ل", "ع"});  // the vertical answer already put م in place
    EXPECT_TRUE(isSolved(record()));
    EXPECT_TRUE(celebrationShown());
    // Showing the celebration uses up this permission. Nothing below sets it again, which is why
    // the second solve stays quiet.
    EXPECT_FALSE(board->We_Can_Show_Tween);

    // The panel picks its buttons once its title has popped: outside a room, "next".
    Tween_Winer& winner = *board->tween_Winer.get();
    EXPECT_FALSE(winner.Next_Button->activeSelf());
    // Advance the clock by the length of the title animation, then run one frame so the panel can
    // react to its end.
    engine.step(Tween_Winer::kTitlePopSeconds);
    frame();
    EXPECT_TRUE(winner.Next_Button->activeSelf());
    EXPECT_FALSE(winner.Reset_Button->activeSelf());
    EXPECT_FALSE(winner.Name_Winer->activeSelf());

    winner.gameObject().SetActive(false);
    // activeSelf is the button's own flag, not its parent's, so the panel must have switched the
    // button off itself for the next showing.
    EXPECT_FALSE(winner.Next_Button->activeSelf());
    // Empty the grid and solve it a second time without reopening it. The record counts as solved
    // again, but the celebration must not come back.
    demarage->DeleteAllChabaka();
    state->fillAuto = Persistent::FillAuto::Yes;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(tapQuestion(k));
    EXPECT_TRUE(isSolved(record()));
    EXPECT_FALSE(celebrationShown());
}

TEST_F(BoardFixture, a_solved_grid_opened_again_does_not_celebrate) {
    // A complete record in slot order: ب for cell 1, كتب for cells 5 to 7 and المع for cells 8 to
    // 11.
    ChabakaInfo solved;
    solved.CharactersSaved = std::vector<std::string>{"ب", "ك", "ت", "ب", "ا", "ل", "م", "ع"};
    solved.TotalCharacters = 8;
    solved.TotalCorrectCharacters = 8;
    // The stage list opens a grid at 100 % with the celebration already spent.
    open(smallGrid(), solved, false);
    EXPECT_EQ(record().TotalCorrectCharacters, 8);
    EXPECT_FALSE(celebrationShown());
}

TEST_F(BoardFixture, with_sounds_off_checks_judge_as_usual_but_play_nothing_and_leave_the_flags) {
    open(smallGrid());
    // Sound is inverted: 0 means on and 1 means off.
    wide().Sound = 1;
    ASSERT_TRUE(tapQuestion(2));
    EXPECT_EQ(question(2).source->timesPlayed(), 0);
    // With sounds off the letter lands in the preview during the tap itself, so the next line can
    // check it without running any frames.
    ASSERT_TRUE(tap(*key("ك")));  // no click to wait for
    EXPECT_EQ(board->TashihListToView[0], "ك");
    // The word becomes كثب: the middle letter is erased and two right ones remain.
    type({"ث", "ب"});
    EXPECT_EQ(letterOf(6).text, "");
    EXPECT_EQ(record().TotalCorrectCharacters, 2);
    EXPECT_EQ(verdicts().timesPlayed(), 0);
    // The entry flags are lowered only along with a verdict sound, so with sounds off this one
    // outlives the finished word.
    EXPECT_TRUE(wide().Player_Want_Fill_All_Question);

    ASSERT_TRUE(tapCell(1));
    press("ب");
    EXPECT_EQ(letterOf(1).text, "ب");
    EXPECT_TRUE(wide().Player_Want_Fill_One_Char);
    // Still flagged, so the next empty cell tap cancels instead of starting.
    ASSERT_TRUE(tapCell(9));
    EXPECT_FALSE(wide().Player_Want_Fill_One_Char);
    EXPECT_FALSE(keyboardShown());

    // A hint stays armed: every question tap reveals until it is cancelled.
    wide().PlayerWhantHelp = true;
    ASSERT_TRUE(tapQuestion(0));
    // No re-arming between the two taps: cell 10 can get its م only if the hint still works on the
    // second one.
    ASSERT_TRUE(tapQuestion(1));
    EXPECT_TRUE(wide().PlayerWhantHelp);
    EXPECT_EQ(letterOf(10).text, "م");
    EXPECT_EQ(verdicts().timesPlayed(), 0);
    EXPECT_EQ(demarage->source->timesPlayed(), 0);
}

namespace {

// The player's entry of room "Alpha" as the database holds it, once `ready` says so.
std::optional<Players> waitForEntry(const std::function<void()>& frame, db::Database& database,
                                    const std::function<bool(const Players&)>& ready) {
    // Reads the entry again and again, up to 2000 times, with up to 200 frames of about a
    // millisecond for each answer. The first entry that satisfies `ready` is returned; running out
    // of tries gives nullopt.
    for (int i = 0; i < 2000; ++i) {
        // The callback shares ownership of the result, because it may still fire after this round
        // has given up waiting. A reference to a local would dangle then.
        auto read = std::make_shared<std::optional<db::ReadResult>>();
        database.at("Lobby5/Alpha/Game/players/0").get([read](const db::ReadResult& r) { *read = r; });
        for (int k = 0; k < 200 && !*read; ++k) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Players entry;
        // A missing entry, text that does not parse and an entry that is not ready yet all lead to
        // another read rather than a failure.
        if (*read && (*read)->snapshot.exists && fromJson((*read)->snapshot.json, entry) && ready(entry)) return entry;
    }
    return std::nullopt;
}

}  // namespace

TEST_F(BoardFixture, in_a_room_every_check_sends_the_room_entry_and_nothing_is_written_locally) {
    auto tree = db::LocalTree::open({});
    state->database = tree->connect();
    state->UserName = "Sara";
    state->MyRoomName = "Alpha";
    state->Order_Player = 0;
    // The entry starts with zero totals and an empty time, so a total of 8 and a filled time can
    // only come from opening the grid.
    state->database->at("Lobby5/Alpha/Game/players/0").setJson(R"({"Name":"Sara","Time":"","TotalCharacters":0,"TotalCorrectCharacters":0})");
    state->play_Method = Persistent::Play_Method::With_Internet;
    state->typeChabaka = Persistent::TypeChabaka::OnLine;
    state->rooms_Historic.room_Played.push_back({"alpha_0_0", "05", {}});
    // Points into the vector, so nothing may be added to room_Played after this line: growing it
    // could move the element and leave the pointer dangling.
    state->Current_ChabakaInfo = &state->rooms_Historic.room_Played.back().chabakaInfo;
    open(smallGrid());
    ASSERT_TRUE(wide().Isbegin);
    // The board must play on the room's record itself, not on a copy or on the player's ordinary
    // progress.
    EXPECT_EQ(board->Current_ChabakaInfo, state->Current_ChabakaInfo);
    const auto frameOnce = [this] { frame(); };
    auto opened = waitForEntry(frameOnce, *state->database, [](const Players& p) { return p.TotalCharacters == 8; });
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Name, "Sara");
    EXPECT_FALSE(opened->Time.empty());

    state->fillAuto = Persistent::FillAuto::Yes;
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(tapQuestion(k));
    auto filled =
        waitForEntry(frameOnce, *state->database, [](const Players& p) { return p.TotalCorrectCharacters == 8; });
    ASSERT_TRUE(filled);
    // Even a fully solved grid leaves no local progress file in a room, and no celebration either.
    EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json")));
    EXPECT_FALSE(celebrationShown());
}

TEST_F(BoardFixture, playing_with_internet_outside_a_room_stores_the_cloud_copy_when_the_grid_opens) {
    auto tree = db::LocalTree::open({});
    state->database = tree->connect();
    state->UserID = "player-1";
    state->play_Method = Persistent::Play_Method::With_Internet;
    // Starts capturing before the grid opens, so the acknowledgement cannot slip by unseen.
    LogCapture log;
    open(smallGrid());
    // The copy is written from a worker and acknowledged once it is on disk,
    // which a busy machine can take a while to do: wait for the acknowledgement
    // (so nothing of this test is still in flight when it ends), then read.
    for (int i = 0; i < 2000 && !log.contains("added to Firebase"); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(log.contains("Level 0/0 added to Firebase"));
    auto read = std::make_shared<std::optional<db::ReadResult>>();
    // The copy is stored by user, level index and grid index, in the same layout as the local
    // progress.
    state->database->at("New_Data_Saved/player-1/levelInfos/0/chabakaInfos/0").get([read](const db::ReadResult& r) {
        *read = r;
    });
    for (int i = 0; i < 2000 && !*read; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(*read && (*read)->ok && (*read)->snapshot.exists);
    ChabakaInfo copy;
    ASSERT_TRUE(fromJson((*read)->snapshot.json, copy));
    EXPECT_EQ(copy.TotalCharacters, 8);
    // Nothing went to a room.
    auto lobby = std::make_shared<std::optional<db::ReadResult>>();
    state->database->at("Lobby5").get([lobby](const db::ReadResult& r) { *lobby = r; });
    for (int i = 0; i < 2000 && !*lobby; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An answer must have arrived before it is opened up below; "no such data" counts as one, a
    // timeout does not.
    ASSERT_TRUE(*lobby);
    EXPECT_FALSE((*lobby)->snapshot.exists);
    // The checks still write the local file.
    EXPECT_TRUE(files::exists(folder.file("CharactersSaved2.json")));
}

TEST_F(BoardFixture, a_catalogue_replaced_while_a_grid_is_on_show_leaves_the_board_its_own_grid) {
    open(smallGrid());
    // A download or a restore installs another catalogue with the board open.
    state->chabakaData = ChabakaData{};
    ASSERT_TRUE(tapQuestion(2));
    type({"ك", "ت", "ب"});
    EXPECT_EQ(verdicts().lastPlayed(), "correct");
    EXPECT_EQ(record().TotalCorrectCharacters, 3);
}
