/*
 * Checks each grid of a catalogue for contradictions between its cell codes, answers and
 * answer-cell lists, and gathers the findings in one report instead of stopping at the first. Each
 * grid gets its own GridChecker, which numbers the questions from the cell codes, then checks them
 * one by one while noting which cells and arrows they use. The checks of crossings, unlisted cells
 * and unused arrows read those notes, so they must run after the questions. Where one fault would
 * set off false follow-up findings, flags turn the dependent checks off. Level sizes are looked at
 * separately and give only warnings.
 */
#include "tools/catalogue/Validate.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "platform/shaper/Utf8.h"
#include "records/CellCodes.h"

namespace sahm {

namespace {

// Random play draws grids 1 to 100 of every level but the last, the week needs seven
// grids of a level, and the level menu offers seven levels.
constexpr size_t kLevelsOnMenu = 7;
// Grids count from 0, so a level that can serve grid 100 must hold 101 of them.
constexpr size_t kGridsPerFullLevel = 101;
constexpr size_t kGridsForAWeek = 7;

// The index of a slot in questions_ is also its index in the grid's Question, Answer and
// CareauxToUse arrays. A clue cell with two questions gives two slots, {cell, 1, 2} and {cell, 2,
// 2}.
struct QuestionSlot {
    int cell = 0;   // the clue cell
    int part = 1;   // which question of it, counted from the top
    int parts = 1;  // how many questions the clue cell carries
};

struct ListedLetter {
    int question;
    char32_t letter;
};

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Shows the code point beside the letter, so that A becomes "A" (U+0041). The buffer has room for
// eight hex digits.
std::string letterName(char32_t letter) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(letter));
    return quoted(utf8::encode(std::u32string(1, letter))) + " (" + code + ")";
}

// Column numbers grow towards the left, so a step of +1 in x reads as left. Expects a step along
// one axis; what matches no test is named up.
const char* directionName(int dx, int dy) {
    if (dx == 1) return "left";
    if (dx == -1) return "right";
    if (dy == 1) return "down";
    return "up";
}

std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The notes taken during the checks are not reset, so an instance serves for one run() on one
// grid. The grid, keyboard and report are held by reference and must outlive it.
class GridChecker {
public:
    GridChecker(const Chabaka& grid, int level, int number, const std::u32string& keyboard,
                CatalogueReport& report)
        : grid_(grid), level_(level), number_(number), keyboard_(keyboard), report_(report) {}

    void run() {
        checkBoardSize();
        listQuestions();
        checkEntryCounts();
        for (size_t k = 0; k < questions_.size(); ++k) checkQuestion(static_cast<int>(k));
        checkCrossings();
        if (everyQuestionListed_) checkUnlistedAnswerCells();
        // An arrow looks unused when its answer could not be followed; say so only
        // when every answer was.
        if (everyQuestionListed_ && everyArrowFollowed_) checkUnusedArrows();
    }

private:
    void problem(int question, int cell, std::string message) {
        report_.problems.push_back({level_, number_, question, cell, std::move(message)});
    }

    int cellCount() const { return static_cast<int>(grid_.TypeCareau.size()); }

    CellRole roleOf(int cell) const { return cellCodeInfo(grid_.TypeCareau[cell]).role; }

    // Sets geometryKnown_ once both sides are positive, which keeps the row and column arithmetic
    // from dividing by zero. A wrong cell total leaves it set, because listed cell numbers are
    // tested against the number of codes instead.
    void checkBoardSize() {
        const int64_t width = grid_.HorizontalCareaux;
        const int64_t height = grid_.VerticalCareaux;
        if (width <= 0 || height <= 0) {
            problem(-1, -1, "the board is " + std::to_string(width) + " x " + std::to_string(height) +
                                " cells; both sides must be at least 1");
            return;
        }
        geometryKnown_ = true;
        if (width * height != static_cast<int64_t>(grid_.TypeCareau.size())) {
            problem(-1, -1, "the board has " + std::to_string(width) + " x " + std::to_string(height) +
                                " = " + std::to_string(width * height) + " cells but " +
                                plural(grid_.TypeCareau.size(), "cell code is", "cell codes are") + " given");
        }
    }

    // Index order of the cells, then top to bottom within a clue cell, fixes the question numbers.
    // If cell 3 carries two questions and cell 8 one, they become questions 0, 1 and 2.
    void listQuestions() {
        for (int cell = 0; cell < cellCount(); ++cell) {
            const CellCodeInfo info = cellCodeInfo(grid_.TypeCareau[cell]);
            if (info.role != CellRole::Question) continue;
            for (int part = 1; part <= info.questionCount; ++part) {
                questions_.push_back({cell, part, info.questionCount});
            }
        }
        if (questions_.empty()) problem(-1, -1, "the grid has no question");
    }

    // Only a shortage is reported; surplus entries pass. Missing clue texts do not clear
    // everyQuestionListed_, because the checks it guards work from answers and cell lists alone.
    void checkEntryCounts() {
        const size_t needed = questions_.size();
        const std::pair<const char*, size_t> arrays[] = {{"Question", grid_.Question.size()},
                                                         {"Answer", grid_.Answer.size()},
                                                         {"CareauxToUse", grid_.CareauxToUse.size()}};
        for (const auto& [name, size] : arrays) {
            if (size < needed) {
                problem(-1, -1, plural(needed, "question", "questions") + " but only " +
                                    plural(size, "entry", "entries") + " in " + name);
            }
        }
        everyQuestionListed_ = grid_.CareauxToUse.size() >= needed && grid_.Answer.size() >= needed;
    }

    // The cells of one CareauxToUse entry that the board will take as this answer's
    // letters, in order; every token the board would skip or stop at is a problem.
    std::vector<int> listedAnswerCells(int k, int clue, bool& allTokensGood) {
        const std::string& entry = grid_.CareauxToUse[k];
        std::vector<int> cells;
        allTokensGood = true;
        if (entry.empty()) {
            problem(k, clue, "lists no answer cell");
            allTokensGood = false;
            return cells;
        }
        if (entry.front() == ' ' || entry.back() == ' ' || entry.find("  ") != std::string::npos) {
            problem(k, clue, "answer cells " + quoted(entry) +
                                 " must be cell numbers separated by single blanks");
            allTokensGood = false;
        }
        std::set<int> seen;
        size_t start = 0;
        while (start <= entry.size()) {
            size_t end = entry.find(' ', start);
            if (end == std::string::npos) end = entry.size();
            const std::string_view token(entry.data() + start, end - start);
            start = end + 1;
            if (token.empty()) continue;
            int index = -1;
            // from_chars accepts a minus sign for an int, so the digit test has to turn away -3;
            // index is then never negative below. A number too big for int comes back as an error.
            const bool digitsOnly = token.find_first_not_of("0123456789") == std::string_view::npos;
            const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), index);
            if (!digitsOnly || error != std::errc() || stop != token.data() + token.size()) {
                problem(k, clue, quoted(token) + " in the answer cells is not a cell number");
                allTokensGood = false;
                continue;
            }
            if (index >= cellCount()) {
                problem(k, index, "listed as an answer cell, but the board has only " +
                                      plural(cellCount(), "cell", "cells"));
                allTokensGood = false;
                continue;
            }
            const CellRole role = roleOf(index);
            if (role != CellRole::Answer) {
                problem(k, index, std::string("listed as an answer cell, but is ") +
                                      (role == CellRole::Question ? "a question cell" : "a blocked cell") +
                                      " (" + quoted(grid_.TypeCareau[index]) + ")");
                allTokensGood = false;
                continue;
            }
            // A repeated cell stays in the list, so the length comparison in checkQuestion still
            // counts it and the repeat is not reported a second time as a missing cell.
            if (!seen.insert(index).second) {
                problem(k, index, "listed twice among the answer cells");
                allTokensGood = false;
            }
            cells.push_back(index);
            // Claimed even if the answer's length turns out wrong, so that a length fault is not
            // reported again as unlisted cells.
            claimed_.insert(index);
        }
        return cells;
    }

    // Each foreign letter is reported once per answer, however often it occurs. Expects the answer
    // without blanks, which would otherwise count as missing keys.
    void checkLetters(int k, int clue, const std::u32string& compact) {
        std::set<char32_t> reported;
        for (char32_t letter : compact) {
            if (keyboard_.find(letter) == std::u32string::npos && reported.insert(letter).second) {
                problem(k, clue, "the answer " + quoted(grid_.Answer[k]) + " holds " + letterName(letter) +
                                     ", which is not a key of the keyboard");
            }
        }
    }

    // Looks at the text, letters, cell list and arrow of question k. listed_ receives letters only
    // when there is exactly one cell per letter, since otherwise they could not be paired and
    // crossings after the gap could look wrong.
    void checkQuestion(int k) {
        const QuestionSlot& slot = questions_[k];
        if (static_cast<size_t>(k) < grid_.Question.size() &&
            grid_.Question[k].find_first_not_of(' ') == std::string::npos) {
            problem(k, slot.cell, "has no question text");
        }
        if (static_cast<size_t>(k) >= grid_.CareauxToUse.size() || static_cast<size_t>(k) >= grid_.Answer.size()) {
            return;
        }
        // Blanks can be dropped byte by byte before decoding because no byte of a multi-byte UTF-8
        // character equals a blank. An answer of two words with 3 and 4 letters thus needs 7
        // cells.
        std::string compactText;
        for (char c : grid_.Answer[k]) {
            if (c != ' ') compactText.push_back(c);
        }
        const std::u32string compact = utf8::decode(compactText);
        checkLetters(k, slot.cell, compact);

        bool allTokensGood = true;
        const std::vector<int> cells = listedAnswerCells(k, slot.cell, allTokensGood);
        if (compact.size() != cells.size()) {
            problem(k, slot.cell, "answer has " + plural(compact.size(), "letter", "letters") + " but " +
                                      plural(cells.size(), "answer cell is", "answer cells are") + " listed");
        } else {
            for (size_t j = 0; j < cells.size(); ++j) listed_[cells[j]].push_back({k, compact[j]});
        }
        if (geometryKnown_ && allTokensGood && !cells.empty()) {
            checkArrow(k, cells);
        } else {
            everyArrowFollowed_ = false;
        }
    }

    // Steps from the first answer cell by the arrow's clue offset and compares the cell reached
    // with the clue. The column test stops wrapping: with width 10, a step of -1 from cell 10
    // would compute cell 9, at the other end of the row above.
    bool clueMatches(const QuestionSlot& slot, int first, const ArrowGeometry& g) const {
        const int width = grid_.HorizontalCareaux;
        const int column = first % width + g.clueDx;
        const int row = first / width + g.clueDy;
        if (column < 0 || column >= width || row < 0) return false;
        if (static_cast<int64_t>(row) * width + column != slot.cell) return false;
        // A digit names the question counted from the top; a clue cell with a single
        // question is its own question 1. No digit fits any question of the clue.
        return g.question == 0 || g.question == slot.part;
    }

    // Without the column test, cell 10 would seem to follow cell 9 on a board 10 wide, though they
    // lie in different rows.
    bool runsOn(int from, int to, const ArrowGeometry& g) const {
        const int width = grid_.HorizontalCareaux;
        const int column = from % width + g.runDx;
        const int row = from / width + g.runDy;
        return column >= 0 && column < width && row >= 0 && static_cast<int64_t>(row) * width + column == to;
    }

    // Picks the arrow that belongs to this question, records it as used, then walks the list along
    // it. Expects known geometry and a non-empty list of valid cells.
    void checkArrow(int k, const std::vector<int>& cells) {
        const QuestionSlot& slot = questions_[k];
        const int first = cells.front();
        const std::string& code = grid_.TypeCareau[first];
        const auto arrows = arrowsOfCode(code);
        if (arrows.empty()) {
            problem(k, first, "the answer starts here, but the cell (" + quoted(code) + ") has no arrow");
            everyArrowFollowed_ = false;
            return;
        }
        std::optional<size_t> chosen;
        for (size_t a = 0; a < arrows.size(); ++a) {
            if (!clueMatches(slot, first, arrows[a].geometry)) continue;
            // The first arrow from the right clue is a fallback; a later one replaces it if it
            // also leads to the second cell. When one clue has arrows running left and down from
            // this cell, the list decides between them.
            if (!chosen || (cells.size() > 1 && runsOn(first, cells[1], arrows[a].geometry))) chosen = a;
        }
        if (!chosen) {
            problem(k, first, "the arrow " + quoted(code) + " here does not come from this question's clue (question " +
                                  std::to_string(slot.part) + " of " + std::to_string(slot.parts) + " in cell " +
                                  std::to_string(slot.cell) + ")");
            everyArrowFollowed_ = false;
            return;
        }
        const Arrow& arrow = arrows[*chosen];
        // emplace keeps an existing owner, so claim->second is the question that took the arrow
        // first. The key includes the arrow's index because one cell can hold several arrows.
        const auto [claim, fresh] = arrowOwners_.emplace(std::make_pair(first, *chosen), k);
        if (!fresh) {
            problem(k, first, "the arrow " + quoted(arrow.name) + " here already starts question " +
                                  std::to_string(claim->second));
        }
        for (size_t j = 1; j < cells.size(); ++j) {
            if (!runsOn(cells[j - 1], cells[j], arrow.geometry)) {
                problem(k, cells[j], "does not follow cell " +
                                         std::to_string(cells[j - 1]) + " in a straight line " +
                                         directionName(arrow.geometry.runDx, arrow.geometry.runDy) +
                                         ", the way the arrow " + quoted(arrow.name) + " runs");
                // One break is enough, since later cells would mostly repeat the finding.
                // everyArrowFollowed_ stays true because the arrow already has its owner.
                return;
            }
        }
    }

    // Questions are checked in ascending order, so letters[0] comes from the lowest-numbered
    // question that lists the cell, and the other letters are measured against it.
    void checkCrossings() {
        for (const auto& [cell, letters] : listed_) {
            if (letters.size() > 2) {
                problem(letters[2].question, cell,
                        "listed by " + std::to_string(letters.size()) +
                            " questions; only two answers can cross in a cell");
            }
            for (size_t i = 1; i < letters.size(); ++i) {
                if (letters[i].letter != letters[0].letter) {
                    problem(letters[i].question, cell,
                            "crosses question " + std::to_string(letters[0].question) + ", which expects " +
                                letterName(letters[0].letter) + " here, but this answer has " +
                                letterName(letters[i].letter));
                }
            }
        }
    }

    // The board counts every answer cell towards the grid's total, so a cell no
    // question lists keeps the grid from ever reaching 100 %.
    void checkUnlistedAnswerCells() {
        for (int cell = 0; cell < cellCount(); ++cell) {
            if (roleOf(cell) == CellRole::Answer && !claimed_.count(cell)) {
                problem(-1, cell, "answer cell (" + quoted(grid_.TypeCareau[cell]) +
                                      ") in no answer's list, so the grid can never be solved");
            }
        }
    }

    void checkUnusedArrows() {
        for (int cell = 0; cell < cellCount(); ++cell) {
            const auto arrows = arrowsOfCode(grid_.TypeCareau[cell]);
            for (size_t a = 0; a < arrows.size(); ++a) {
                if (!arrowOwners_.count({cell, a})) {
                    problem(-1, cell, "the arrow " + quoted(arrows[a].name) + " here starts no answer");
                }
            }
        }
    }

    const Chabaka& grid_;
    int level_;
    int number_;
    const std::u32string& keyboard_;
    CatalogueReport& report_;
    bool geometryKnown_ = false;
    bool everyQuestionListed_ = false;
    bool everyArrowFollowed_ = true;
    std::vector<QuestionSlot> questions_;
    std::map<int, std::vector<ListedLetter>> listed_;  // cells of answers whose length fits
    std::set<int> claimed_;                            // every answer cell some list names
    std::map<std::pair<int, size_t>, int> arrowOwners_;
};

// The last level may fall short of random play's size but still needs a week's worth, unless it is
// also the first. With two levels of 101 and 5 grids, only the second is called too small, for the
// week.
void checkLevelSizes(const ChabakaData& catalogue, CatalogueReport& report) {
    const size_t levels = catalogue.level.size();
    if (levels < kLevelsOnMenu) {
        report.warnings.push_back({-1, -1, -1, -1,
                                   "the catalogue holds " + plural(levels, "level", "levels") +
                                       "; the level menu offers " + std::to_string(kLevelsOnMenu)});
    }
    for (size_t l = 0; l < levels; ++l) {
        const size_t grids = catalogue.level[l].chabaka.size();
        const bool last = l + 1 == levels;
        if (!last && grids < kGridsPerFullLevel) {
            report.warnings.push_back({static_cast<int>(l), -1, -1, -1,
                                       "holds " + plural(grids, "grid", "grids") +
                                           "; random play needs grids 0 to 100 in every level but the last"});
        } else if (l >= 1 && grids < kGridsForAWeek) {
            report.warnings.push_back({static_cast<int>(l), -1, -1, -1,
                                       "holds " + plural(grids, "grid", "grids") + "; the week needs " +
                                           std::to_string(kGridsForAWeek)});
        }
    }
}

}  // namespace

CatalogueReport validateCatalogue(const ChabakaData& catalogue, const std::u32string& keyboardLetters) {
    CatalogueReport report;
    size_t grids = 0;
    for (size_t l = 0; l < catalogue.level.size(); ++l) {
        const auto& level = catalogue.level[l].chabaka;
        for (size_t g = 0; g < level.size(); ++g) {
            GridChecker(level[g], static_cast<int>(l), static_cast<int>(g), keyboardLetters, report).run();
        }
        grids += level.size();
    }
    if (grids == 0) report.problems.push_back({-1, -1, -1, -1, "the catalogue holds no grid"});
    checkLevelSizes(catalogue, report);
    return report;
}

// Joins only the parts that are not negative, in the order level, grid, question, cell; a finding
// with none of them starts with the word catalogue.
std::string describe(const CatalogueProblem& p) {
    std::string where;
    auto add = [&where](const char* name, int value) {
        if (value < 0) return;
        if (!where.empty()) where += ' ';
        where += name;
        where += ' ';
        where += std::to_string(value);
    };
    add("level", p.level);
    add("grid", p.grid);
    add("question", p.question);
    add("cell", p.cell);
    if (where.empty()) where = "catalogue";
    return where + ": " + p.message;
}

}  // namespace sahm
