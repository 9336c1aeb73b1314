// The checks of a catalogue: every relation its grids must keep for the board to play them right.
#pragma once

#include <string>
#include <vector>

#include "records/Catalogue.h"

namespace sahm {

// One finding. Level, grid, question and cell are -1 when the finding is not about one.
struct CatalogueProblem {
    int level = -1;
    int grid = -1;
    int question = -1;
    int cell = -1;
    std::string message;
};

struct CatalogueReport {
    // Faults that make a grid play wrong (or not at all).
    std::vector<CatalogueProblem> problems;
    // Levels smaller than the play modes expect: the game still runs, but some modes
    // find no grid.
    std::vector<CatalogueProblem> warnings;
};

// Checks every grid: cell codes against the board size, the question count against
// the Question, Answer and CareauxToUse entries, the answer-cell lists (format, range,
// role, length against the answer), crossing letters, arrows (each answer starts in a
// cell whose arrow comes from its clue cell, and runs straight on in the arrow's
// direction; every arrow starts an answer), cells no question lists, and that answers
// use only `keyboardLetters`. Level sizes become warnings.
CatalogueReport validateCatalogue(const ChabakaData& catalogue, const std::u32string& keyboardLetters);

// "level 2 grid 5 question 3 cell 41: answer has 4 letters but 5 answer cells are listed"
std::string describe(const CatalogueProblem& problem);

}  // namespace sahm
