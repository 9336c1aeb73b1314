/*
 * Solves whole grids the way a player would, with nothing but question taps and key presses, and
 * checks that the score, the celebration and the saved file agree at the end. A shared helper
 * walks through the questions and works out the missing letters from the preview, so it suits both
 * the small fixture grid and the first grid of the starter catalogue.
 */
#include "board/BoardFixture.h"

#include "platform/shaper/Utf8.h"
#include "records/CellCodes.h"

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

namespace {

class Solving : public BoardFixture {
protected:
    // Every question in turn until the grid is solved: tap it, press the letter
    // of each placeholder the preview shows, in order; a question already
    // complete is tapped closed.
    void solveByTapsAndKeys() {
        // Stops as soon as the grid is solved, since crossing letters can complete later questions
        // before their turn. A failed ASSERT in here leaves only this helper; the calling test
        // goes on to its own checks.
        for (size_t k = 0; k < board->AllTextQuestionOrmil.size() && !isSolved(record()); ++k) {
            SCOPED_TRACE("question " + std::to_string(k));
            ASSERT_TRUE(tapQuestion(int(k)));
            ASSERT_TRUE(keyboardShown());
            // Decoded to code points so that index i means the same letter in the answer and in
            // the preview. An Arabic letter takes two bytes in UTF-8, so byte offsets would not
            // line up.
            const std::u32string answer = utf8::decode(question(int(k)).CorrectAnswerHer);
            std::vector<std::string> needed;
            // A copy, because the list on the board changes with every press.
            const std::vector<std::string> entries = board->TashihListToView;
            for (size_t i = 0; i < entries.size() && i < answer.size(); ++i)
                if (entries[i] == "_ ") needed.push_back(utf8::encode(answer.substr(i, 1)));
            if (needed.empty()) {
                // The entry is open with nothing left to type, so a second tap closes it before
                // the next question is tried.
                ASSERT_TRUE(tapQuestion(int(k)));
                continue;
            }
            for (const std::string& letter : needed) {
                ASSERT_NE(key(letter), nullptr) << "no key for " << letter;
                ASSERT_TRUE(press(letter));
            }
            EXPECT_FALSE(keyboardShown());
            EXPECT_EQ(verdicts().lastPlayed(), "correct");
        }
    }
};

}  // namespace

TEST_F(Solving, the_small_grid_is_solved_by_taps_and_key_presses_alone) {
    open(smallGrid());
    solveByTapsAndKeys();
    EXPECT_EQ(record().TotalCorrectCharacters, 8);
    EXPECT_TRUE(celebrationShown());
}

TEST_F(Solving, the_first_grid_of_the_starter_catalogue_is_solved_by_taps_and_key_presses_alone) {
    const std::string path = files::assetsFolder() + "/starter/chabakaData.json";
    auto text = files::readFile(path);
    if (!text) GTEST_SKIP() << "no starter catalogue at " << path;
    ChabakaData catalogue;
    ASSERT_TRUE(fromJson(*text, catalogue));
    ASSERT_FALSE(catalogue.level.empty());
    ASSERT_FALSE(catalogue.level[0].chabaka.empty());

    state->chabakaData = catalogue;
    // The progress must have the same shape as the catalogue, one slot for each grid of each
    // level, before the board looks up its record.
    state->playerData.levelInfos.clear();
    for (const Levels& level : catalogue.level)
        state->playerData.levelInfos.push_back(LevelInfo{std::vector<ChabakaInfo>(level.chabaka.size())});
    wide().LevelNumber = 0;
    wide().ChabakaNumber = 0;
    // Permits the celebration, which is checked at the end, before the board is built.
    board->We_Can_Show_Tween = true;
    board->PortNormal();
    frame();
    ASSERT_TRUE(wide().Isbegin);
    ASSERT_EQ(record().TotalCharacters, CountAnswerCells(catalogue.level[0].chabaka[0], false));

    solveByTapsAndKeys();
    EXPECT_EQ(record().TotalCorrectCharacters, record().TotalCharacters);
    EXPECT_TRUE(celebrationShown());
    PlayerData onDisk;
    ASSERT_TRUE(fromJson(savedFile(), onDisk));
    EXPECT_EQ(onDisk.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters, record().TotalCharacters);
}
