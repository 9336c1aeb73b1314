// Makes whole grids (layout, fill, questions) and whole catalogues from a word list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "records/Catalogue.h"
#include "tools/generate/Fill.h"
#include "tools/generate/Layout.h"
#include "tools/generate/Roots.h"
#include "tools/generate/WordList.h"

namespace sahm::generate {

// How hard the grids of one level are.
struct LevelProfile {
    int width = 6, height = 8;
    int longest = 4;            // longest word
    int maxGrade = 1;           // hardest word and clue grade allowed
    int preferredGrade = 1;     // grade tried first
    double uncheckedPenalty = 1.0;
    double twoLetterPenalty = 0.2;  // how much a two-letter run is avoided beyond that
    double longBonus = 0.0;         // welcome added per letter of a run beyond two
    int longRuns = 1000;            // at most this many runs longer than five letters
};

// Level 0 has small boards of everyday words, few of them two-letter particles;
// each level up grows the board towards the full 10 x 12 and lets longer words and
// harder clues in.
LevelProfile levelProfile(int level);

// What the grids of a level made so far have used: per word of the list, the grids
// holding it, and per clue of that word, the grids showing it. Later grids prefer
// fresh words and the clues shown least, so one answer does not always carry the
// same clue.
struct Usage {
    std::vector<int> words;
    std::vector<std::vector<int>> clues;
};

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
    // Within a grid no clue equals, contains or shares a root with another of its
    // answers, no two answers are forms of one word, and a clue in a double or
    // triple clue cell is short enough for it.
    std::optional<Chabaka> makeGrid(const LevelProfile& profile, uint64_t seed, int level, int number,
                                    Usage* uses = nullptr, GridStats* stats = nullptr);

    // `count` more grids of `level` at the end of `made`, numbered on from its last
    // and counting in what the grids already there use. False (and a log line) when
    // a grid cannot be made; the grids made before it stay.
    bool extendLevel(const LevelProfile& profile, uint64_t seed, int level, Levels& made, int count);

    // What the grids of `level` use of this word list (answers and clues it does not
    // hold are left out).
    Usage usageOf(const Levels& level) const;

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
    // Per slot the clue shown, or nothing when some slot has no clue that fits.
    std::optional<std::vector<int>> chooseClues(const Layout& layout, const std::vector<int>& words,
                                                const WordIndex& index, const LevelProfile& profile,
                                                const Usage* uses, Random& random) const;

    const WordList& words_;
    std::vector<AnswerForms> answers_;               // per word of the list
    std::vector<std::vector<ClueForms>> clueForms_;  // per word, per clue
    std::vector<std::vector<int>> related_;          // per word: forms of the same word or root
    GeneratorOptions options_;
    std::unique_ptr<WordIndex> indexes_[4];
};

}  // namespace sahm::generate
