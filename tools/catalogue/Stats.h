// Counts of a catalogue: levels, grids, questions and answer cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/Catalogue.h"

namespace sahm {

struct LevelStats {
    size_t grids = 0;
    int64_t questions = 0;
    int64_t answerCells = 0;
};

struct CatalogueStats {
    std::vector<LevelStats> levels;
    LevelStats total;
};

// Questions are counted as the board numbers them (one per single clue, two per "B",
// three per "C"); answer cells as the board builds them.
CatalogueStats catalogueStats(const ChabakaData& catalogue);

// Totals first, then one line per level.
std::string formatStats(const CatalogueStats& stats);

}  // namespace sahm
