/*
 * Walks a catalogue once to count grids, questions and answer cells for each level, adding every
 * level into the total, and then writes those counts as text. formatStats works from the finished
 * CatalogueStats alone, so counting and wording can change separately.
 */
#include "tools/catalogue/Stats.h"

#include "records/CellCodes.h"

namespace sahm {

namespace {

// Picks the word to fit the number: "1 grid", but "0 grids" and "2 grids".
std::string counted(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

CatalogueStats catalogueStats(const ChabakaData& catalogue) {
    CatalogueStats stats;
    for (const Levels& level : catalogue.level) {
        LevelStats counts;
        counts.grids = level.chabaka.size();
        for (const Chabaka& grid : level.chabaka) {
            // Questions are derived from the codes of the cells, not from the length of the grid's
            // Question list.
            for (const std::string& code : grid.TypeCareau) counts.questions += cellCodeInfo(code).questionCount;
            counts.answerCells += CountAnswerCells(grid, false);
        }
        stats.total.grids += counts.grids;
        stats.total.questions += counts.questions;
        stats.total.answerCells += counts.answerCells;
        stats.levels.push_back(counts);
    }
    return stats;
}

std::string formatStats(const CatalogueStats& stats) {
    std::string out;
    out += "levels: " + std::to_string(stats.levels.size()) + "\n";
    out += "grids: " + std::to_string(stats.total.grids) + "\n";
    out += "questions: " + std::to_string(stats.total.questions) + "\n";
    out += "answer cells: " + std::to_string(stats.total.answerCells) + "\n";
    // Levels are numbered from 0, as they are indexed in the catalogue.
    for (size_t l = 0; l < stats.levels.size(); ++l) {
        const LevelStats& level = stats.levels[l];
        out += "level " + std::to_string(l) + ": " + counted(level.grids, "grid", "grids") + ", " +
               counted(level.questions, "question", "questions") + ", " +
               counted(level.answerCells, "answer cell", "answer cells") + "\n";
    }
    return out;
}

}  // namespace sahm
