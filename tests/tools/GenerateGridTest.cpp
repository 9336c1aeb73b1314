/*
 * Tests layout, whole-grid generation and slot filling against synthetic words. Generated grids go
 * through expectPlayable, which pairs the catalogue validator with a second reading of the board:
 * runsOf finds the words from the cell codes alone, and these must match the answer lists stored
 * in the grid. Layout tests compare small hand-drawn shapes with exact codes, and fill tests put
 * two fill functions through the same problems. Seeds are fixed numbers, so a failing grid can be
 * produced again from its level and number.
 */
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/shaper/Utf8.h"
#include "records/CellCodes.h"
#include "tools/catalogue/Validate.h"
#include "tools/generate/Fill.h"
#include "tools/generate/Generator.h"
#include "tools/generate/Layout.h"
#include "tools/SyntheticWords.h"

namespace sahm::generate {
namespace {

const WordList& words() { return testing::syntheticWords(); }

std::u32string keyboard() {
    std::u32string all;
    for (int i = 0; i < kLetterCount; ++i) all += letterAt(i);
    return all;
}

// Every maximal run of two letters or more, as the player sees the board.
std::vector<std::vector<int>> runsOf(const Chabaka& grid) {
    const int w = grid.HorizontalCareaux, h = grid.VerticalCareaux;
    // Cells off the board count as not a letter, so the scans below may step past an edge. The
    // column test matters as much as the row test: with c == w, r * w + c would be the first cell
    // of the next row.
    auto letter = [&](int r, int c) {
        return r >= 0 && r < h && c >= 0 && c < w && cellCodeInfo(grid.TypeCareau[r * w + c]).role == CellRole::Answer;
    };
    std::vector<std::vector<int>> runs;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (!letter(r, c)) continue;
            for (auto [dr, dc] : {std::pair{0, 1}, {1, 0}}) {
                // A run is collected only from its first cell, the one with no letter before it in
                // that direction, so each run appears once and at full length.
                if (letter(r - dr, c - dc)) continue;
                std::vector<int> run;
                for (int rr = r, cc = c; letter(rr, cc); rr += dr, cc += dc) run.push_back(rr * w + cc);
                // A single letter is dropped here. It is usually part of a run in the other
                // direction; expectPlayable reports the cells that are in neither.
                if (run.size() >= 2) runs.push_back(run);
            }
        }
    return runs;
}

// Turns a space-separated list such as "1 5 9" into {1, 5, 9}, keeping its order so that it
// compares equal to a run from runsOf. An empty list gives no cells. Two spaces in a row would
// make std::stoi throw on the empty piece.
std::vector<int> cellsOf(const std::string& list) {
    std::vector<int> cells;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        cells.push_back(std::stoi(list.substr(start, end - start)));
        start = end + 1;
    }
    return cells;
}

// Takes the same rules the grid was generated from, since the permitted run lengths come from
// them.
void expectPlayable(const Chabaka& grid, const LayoutRules& rules) {
    ChabakaData one;
    one.level.push_back({{grid}});
    const auto report = validateCatalogue(one, keyboard());
    for (const auto& problem : report.problems) ADD_FAILURE() << describe(problem);

    // RN is the one code allowed to resolve to the RN template; any other code that lands on it
    // fails.
    for (const auto& code : grid.TypeCareau)
        EXPECT_TRUE(code == "RN" || cellCodeInfo(code).templatePath != "CareauxHorLine/RN") << code;
    // Whole cell lists are compared, so a run one cell longer than its answer counts as having no
    // question. Equal lists collapse in the set, which is how the size check below finds two
    // questions on one run.
    std::set<std::vector<int>> answers;
    for (const auto& list : grid.CareauxToUse) answers.insert(cellsOf(list));
    std::vector<bool> inRun(grid.TypeCareau.size(), false);
    for (const auto& run : runsOf(grid)) {
        EXPECT_TRUE(answers.count(run)) << "run from cell " << run[0] << " has no question";
        const int length = static_cast<int>(run.size());
        EXPECT_LE(length, rules.longest);
        EXPECT_GT(rules.lengthWeight[length], 0) << "length " << length;
        for (int cell : run) inRun[cell] = true;
    }
    EXPECT_EQ(answers.size(), grid.CareauxToUse.size()) << "two questions share one answer run";
    for (size_t i = 0; i < inRun.size(); ++i) {
        if (cellCodeInfo(grid.TypeCareau[i]).role == CellRole::Answer) {
            EXPECT_TRUE(inRun[i]) << "lone cell " << i;
        }
    }
    std::set<std::string> spelled;
    for (const auto& answer : grid.Answer) EXPECT_TRUE(spelled.insert(answer).second) << answer << " twice";
}

TEST(GenerateLayout, CluesHandDrawnShapesWithTheArrowsOfTheirGeometry) {
    struct Case {
        int width, height;
        std::vector<int> clues;
        std::vector<std::string> codes;
        // Runs parallel to answers: clueCells[i] is the cell that asks for answers[i], so a cell
        // with two questions is listed twice.
        std::vector<int> clueCells;
        std::vector<std::vector<int>> answers;
    };
    // Cells are numbered row by row, cell = row * width + column. In the first shape cell 0 asks
    // two words: 1 5 9, going down from its neighbour in the row, and 4 5 6 7, going across from
    // the cell beneath it. Cell 8 asks only 9 10 11, so its code is A rather than B.
    const Case cases[] = {
        // As on screen, column 0 on the right (# clue cell, . answer cell):
        //   .  #  .  #
        //   .  .  .  .
        //   .  .  .  #
        {4, 3, {0, 2, 8},
         {"B", "LD1", "B", "LD1", "DL", "RN", "D", "RN", "A", "L1", "RN", "RN"},
         {0, 0, 2, 2, 8},
         {{1, 5, 9}, {4, 5, 6, 7}, {3, 7, 11}, {6, 10}, {9, 10, 11}}},
        //   .  #  #      the corner clues nothing and is blocked; cell 4 starts a
        //   .  .  #      word down from the clue above and one across from the
        //   .  .  .      clue on its right
        {3, 3, {0, 1, 3},
         {"KK", "B", "LD1", "B", "D-L1", "RN", "DL", "RN", "RN"},
         {1, 1, 3, 3},
         {{2, 5, 8}, {4, 7}, {4, 5}, {6, 7, 8}}},
    };
    for (const Case& c : cases) {
        Shape shape(c.width, c.height);
        for (int cell : c.clues) shape.cells[cell] = CellKind::Clue;
        const auto layout = clueShape(shape);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->codes, c.codes);
        EXPECT_EQ(layout->clueCells, c.clueCells);
        EXPECT_EQ(layout->answers, c.answers);
    }
}

TEST(GenerateLayout, RefusesShapesThatCannotBeClued) {
    // A letter in no word: the middle cell of a ring of clue cells.
    Shape lone(3, 3);
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) lone.cells[i] = CellKind::Clue;
    EXPECT_FALSE(clueShape(lone));
    // Cell (1, 0) starts a word across and a word down, and the only clue cell beside
    // it is the one above: one side of a clue cell carries one arrow without a digit.
    Shape crowded(2, 3);
    // The row comes first, so the clue cells are 0, 1 and 5. That leaves letters 2, 3 and 4, with
    // the runs 2 3 across and 2 4 down both starting in cell 2.
    crowded.set(0, 0, CellKind::Clue);
    crowded.set(0, 1, CellKind::Clue);
    crowded.set(2, 1, CellKind::Clue);
    EXPECT_FALSE(clueShape(crowded));
}

TEST(GenerateGrid, EveryGridIsPlayableWithEveryRunAsked) {
    Generator generator(words());
    struct Case {
        int level, width, height;
    };
    for (const Case& c : {Case{0, 6, 8}, Case{1, 7, 8}, Case{3, 8, 10}, Case{4, 5, 7}, Case{6, 10, 12}}) {
        LevelProfile profile = levelProfile(c.level);
        profile.width = c.width;
        profile.height = c.height;
        // Taken after the size is changed, because the rules carry the board size as well as the
        // run lengths.
        const LayoutRules rules = generator.layoutRules(profile);
        for (int number = 0; number < 4; ++number) {
            SCOPED_TRACE("level " + std::to_string(c.level) + " grid " + std::to_string(number));
            const auto grid = generator.makeGrid(profile, 11, c.level, number);
            ASSERT_TRUE(grid);
            EXPECT_EQ(grid->HorizontalCareaux, c.width);
            EXPECT_EQ(grid->VerticalCareaux, c.height);
            EXPECT_EQ(grid->Number, number);
            expectPlayable(*grid, rules);
        }
    }
}

TEST(GenerateGrid, RunsAvoidLengthsTheListCannotFill) {
    // No two-letter words at all: no two-letter run may appear.
    WordList list;
    // Copies the list without its two-letter words, keeping one clue for each. The zero weight
    // checked below is what makes expectPlayable reject a two-letter run.
    for (const Word& word : words().words()) {
        if (word.letters.size() == 2) continue;
        list.addText(word.answer + "\t1\t" + word.clues[0] + "\n", "copy");
    }
    Generator generator(list);
    const LevelProfile profile = levelProfile(2);
    const LayoutRules rules = generator.layoutRules(profile);
    EXPECT_EQ(rules.lengthWeight[2], 0);
    for (int number = 0; number < 4; ++number) {
        const auto grid = generator.makeGrid(profile, 3, 2, number);
        ASSERT_TRUE(grid);
        expectPlayable(*grid, rules);
    }
}

TEST(GenerateGrid, SameSeedSameCatalogueAndALongerLastLevelExtendsIt) {
    Generator generator(words());
    // The arguments are the number of levels, the grids in a level, the grids in the last level
    // and the seed.
    const auto first = generator.makeCatalogue(2, 3, 2, 42);
    // A fresh generator must agree with the first, and the longer catalogue comes from a generator
    // already used once, so a result that depended on earlier calls would show up here.
    const auto again = Generator(words()).makeCatalogue(2, 3, 2, 42);
    const auto longer = generator.makeCatalogue(2, 3, 4, 42);
    const auto other = generator.makeCatalogue(2, 3, 2, 43);
    ASSERT_TRUE(first && again && longer && other);
    EXPECT_EQ(toJson(*first), toJson(*again));
    ASSERT_EQ(longer->level[1].chabaka.size(), 4u);
    EXPECT_EQ(toJson(first->level[0]), toJson(longer->level[0]));
    for (int n = 0; n < 2; ++n) EXPECT_EQ(toJson(first->level[1].chabaka[n]), toJson(longer->level[1].chabaka[n]));
    EXPECT_NE(toJson(*first), toJson(*other));
}

TEST(GenerateGrid, ALevelPrefersTheWordsItsEarlierGridsLeftUnused) {
    Generator generator(words());
    const LevelProfile profile = levelProfile(1);
    // Counts uses beyond the first: an answer found in three grids adds two.
    auto repeats = [](const std::vector<Chabaka>& grids) {
        std::multiset<std::string> all;
        for (const auto& grid : grids) all.insert(grid.Answer.begin(), grid.Answer.end());
        return all.size() - std::set<std::string>(all.begin(), all.end()).size();
    };
    const auto level = generator.makeLevel(profile, 5, 1, 8);
    ASSERT_TRUE(level);
    // The same seed, level and grid numbers, but each grid is made alone and knows nothing of the
    // words in the others.
    std::vector<Chabaka> independent;
    for (int number = 0; number < 8; ++number) independent.push_back(*generator.makeGrid(profile, 5, 1, number));
    EXPECT_LT(repeats(level->chabaka), repeats(independent));
}

TEST(GenerateGrid, GivesUpWithALogLineWhenTheListCannotFillALevel) {
    WordList tiny;
    tiny.addText("من\t1\tحرف جر\nفي\t1\tحرف جر\n", "tiny");
    GeneratorOptions options;
    options.attempts = 3;
    Generator generator(tiny, options);
    // Must exist before makeCatalogue runs, or the line it looks for would already have gone by.
    LogCapture log;
    EXPECT_FALSE(generator.makeCatalogue(1, 1, 1, 1));
    EXPECT_TRUE(log.contains("no grid found for level 0, grid 0"));
}

// Two crossing slots (cells 0 1 and 0 2) and two parallel ones (cells 3 4 and 5 6).
struct FillCase {
    const char* name;
    const char* words;
    std::vector<std::vector<int>> slots;
    bool fillable;
};

TEST(GenerateFill, BothFillsAgreeOnCrossingsRepeatsAndDeadEnds) {
    // In the first case both slots start in cell 0, so their words must share a first letter: only
    // من and مع do. In the second, the last letter of one word must be the first of the other, and
    // neither ن nor ي begins a word. The third fails because a word may fill only one slot.
    const FillCase cases[] = {
        {"crossing with one answer", "من\t1\tا\nعن\t1\tب\nمع\t1\tج\nفي\t1\tد\n", {{0, 1}, {0, 2}}, true},
        {"crossing letters never agree", "من\t1\tا\nفي\t1\tب\n", {{0, 1}, {1, 2}}, false},
        {"one word for two slots", "من\t1\tا\n", {{3, 4}, {5, 6}}, false},
        {"two words for two slots", "من\t1\tا\nعن\t1\tب\n", {{3, 4}, {5, 6}}, true},
        {"no word of that length", "من\t1\tا\n", {{0, 1, 2}}, false},
    };
    using FillFunction = FillResult (*)(const FillProblem&, const WordIndex&, Random&, const FillOptions&);
    for (FillFunction fill : {FillFunction{fillWithPropagation}, FillFunction{fillByPlainBacktracking}}) {
        for (const FillCase& c : cases) {
            SCOPED_TRACE(c.name);
            WordList list;
            list.addText(c.words, "case");
            const WordIndex index(list, 3);
            // Seven cells cover the highest number used, 6. Cells in no slot are allowed and stay
            // empty.
            FillProblem problem{7, c.slots, {}};
            // Seeded again for each case, so no result depends on the cases before it.
            Random random(1);
            const FillResult result = fill(problem, index, random, FillOptions{});
            ASSERT_EQ(result.filled, c.fillable);
            if (!result.filled) continue;
            ASSERT_EQ(result.words.size(), c.slots.size());
            EXPECT_NE(result.words[0], result.words[1]);
            // Writes the chosen words back onto the board, with -1 for a cell not yet written. A
            // crossing cell is written by both slots, and the second letter must equal the first.
            std::vector<int> letters(problem.cellCount, -1);
            for (size_t s = 0; s < c.slots.size(); ++s)
                for (size_t p = 0; p < c.slots[s].size(); ++p) {
                    const int letter = list.words()[result.words[s]].letters[p];
                    int& cell = letters[c.slots[s][p]];
                    EXPECT_TRUE(cell < 0 || cell == letter) << "cell " << c.slots[s][p];
                    cell = letter;
                }
        }
    }
}

TEST(GenerateFill, StopsAtTheNodeBudget) {
    Generator generator(words());
    const LayoutRules rules = generator.layoutRules(levelProfile(6));
    Random random(5);
    const auto layout = makeLayout(rules, random, 20);
    ASSERT_TRUE(layout);
    const FillProblem problem = fillProblem(*layout);
    FillOptions options;
    // Far too few nodes for a board of this size, so the budget is what ends the search. Only the
    // node count is checked, not whether anything was filled.
    options.nodeBudget = 3;
    const WordIndex index(words(), 3);
    EXPECT_LE(fillWithPropagation(problem, index, random, options).nodes, 3);
    EXPECT_LE(fillByPlainBacktracking(problem, index, random, options).nodes, 3);
}

}  // namespace
}  // namespace sahm::generate
