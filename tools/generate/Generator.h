// Makes whole grids (layout, fill, questions) and whole catalogues from a word list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "records/Catalogue.h"
#include "tools/generate/Fill.h"
#include "tools/generate/Layout.h"
#include "tools/generate/WordList.h"

namespace sahm::generate {

// How hard the grids of one level are.
struct LevelProfile {
    int width = 6, height = 8;
    int longest = 4;            // longest word
    int maxGrade = 1;           // hardest clue grade allowed
    int preferredGrade = 1;     // grade tried first
    double uncheckedPenalty = 1.0;
};

// Level 0 has small boards of short, everyday words; each level up grows the board
// towards the full 10 x 12 and lets longer and rarer words in.
LevelProfile levelProfile(int level);

struct GridStats {
    int layouts = 0;   // layouts made
    int fills = 0;     // fill attempts
    long nodes = 0;    // words tried, all attempts together
};

struct GeneratorOptions {
    long nodeBudget = 4000;     // per fill attempt
    int fillsPerLayout = 2;     // fresh random orders before a fresh layout
    int attempts = 200;         // fill attempts before the grid is given up
};

// The fill's view of a layout: answer cells numbered in board order, one slot per question.
FillProblem fillProblem(const Layout& layout);

class Generator {
public:
    explicit Generator(const WordList& words, GeneratorOptions options = {});
    ~Generator();

    // Grid `number` of `level`, the same for the same seed, level, number and `uses`.
    // With `uses` (per word of the list: grids that hold it) words seen less often are
    // preferred, and the grid's own words are counted in. Nothing when every attempt
    // failed.
    std::optional<Chabaka> makeGrid(const LevelProfile& profile, uint64_t seed, int level, int number,
                                    std::vector<int>* uses = nullptr, GridStats* stats = nullptr);

    // Grids 0 .. count - 1 of `level`, each preferring the words the earlier ones left
    // unused. A longer level starts with the same grids as a shorter one. Nothing (and
    // a log line naming the grid) when a grid cannot be made.
    std::optional<Levels> makeLevel(const LevelProfile& profile, uint64_t seed, int level, int count);

    // Levels 0 .. levels - 1 with the profiles of levelProfile, `grids` grids each but
    // the last, which gets `lastGrids`.
    std::optional<ChabakaData> makeCatalogue(int levels, int grids, int lastGrids, uint64_t seed);

    // The rules a layout of this profile follows with this word list.
    LayoutRules layoutRules(const LevelProfile& profile);

private:
    const WordIndex& indexFor(int maxGrade);

    const WordList& words_;
    GeneratorOptions options_;
    std::unique_ptr<WordIndex> indexes_[4];
};

}  // namespace sahm::generate
