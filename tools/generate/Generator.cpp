/*
 * Builds finished grids from a word list in three stages: a layout is drawn, its runs are filled
 * with words, and one clue is picked for each run. makeGrid repeats these stages until one attempt
 * gets through all of them, and extendLevel, makeLevel and makeCatalogue stack its grids into
 * levels and a catalogue. A Usage travels from grid to grid and counts the words and clues already
 * shown, so each grid depends on the ones before it in its level. Word relations are worked out
 * once in the constructor, and the word indexes are built when a grade is first asked for.
 */
#include "tools/generate/Generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/engine/Log.h"
#include "platform/shaper/Utf8.h"

namespace sahm::generate {

namespace {

// Below this many words a run length is left out of layouts: the fill would keep
// meeting the same handful of words and fail on the no-repeat rule.
constexpr int kFewestWords = 12;

// Board indices become text with single spaces between them, so {3, 4, 5} gives "3 4 5" and no
// cells give an empty string.
std::string joinCells(const std::vector<int>& cells) {
    std::string text;
    for (int cell : cells) {
        if (!text.empty()) text += ' ';
        text += std::to_string(cell);
    }
    return text;
}

}  // namespace

// `question` indexes layout.answers and layout.clueCells alike, since the layout pushes to both in
// step. B marks a cell with two questions and C one with three; an index past the end counts as a
// full cell.
bool inHalfCell(const Layout& layout, size_t question) {
    if (question >= layout.clueCells.size()) return false;
    const std::string& code = layout.codes[layout.clueCells[question]];
    return code == "B" || code == "C";
}

// Cells get their dense numbers when an answer first reaches them, and a crossing answer finds the
// number already set. That shared number is what ties two slots together in the fill: answers {7,
// 8, 9} and {8, 14} become slots {0, 1, 2} and {1, 3} with cellCount 4.
FillProblem fillProblem(const Layout& layout) {
    std::vector<int> letterCell(layout.codes.size(), -1);
    FillProblem problem;
    for (size_t q = 0; q < layout.answers.size(); ++q) problem.halfCell.push_back(inHalfCell(layout, q));
    for (const auto& cells : layout.answers) {
        std::vector<int> slot;
        for (int cell : cells) {
            if (letterCell[cell] < 0) letterCell[cell] = problem.cellCount++;
            slot.push_back(letterCell[cell]);
        }
        problem.slots.push_back(std::move(slot));
    }
    return problem;
}

LevelProfile levelProfile(int level) {
    // width, height, longest, maxGrade, preferredGrade, uncheckedPenalty, twoLetterPenalty,
    // longBonus, longRuns
    static const LevelProfile profiles[] = {
        {6, 8, 7, 1, 1, 0.6, 1.6, 0.1, 2},   {7, 8, 7, 2, 1, 0.7, 1.4, 0.15, 3}, {7, 9, 8, 2, 2, 0.8, 1.2, 0.2, 3},
        {8, 10, 8, 3, 2, 0.9, 0.8, 0.2, 4},  {9, 10, 8, 3, 3, 1.0, 0.6, 0.2, 4}, {9, 11, 9, 3, 3, 1.0, 0.5, 0.2, 5},
        {10, 12, 9, 3, 3, 1.0, 0.4, 0.2, 7},
    };
    constexpr int count = sizeof(profiles) / sizeof(profiles[0]);
    // Levels outside the table borrow the nearest end: a negative level gets the first profile,
    // and level 9 gets the last one, at index 6.
    return profiles[std::clamp(level, 0, count - 1)];
}

// Words are first grouped by root key, so the costly pair test runs only within a group and not
// over the whole list. The word list is held by reference and has to outlive the generator.
Generator::Generator(const WordList& words, GeneratorOptions options) : words_(words), options_(options) {
    const auto& list = words_.words();
    std::map<std::u32string, std::vector<int>> byKey;
    for (size_t w = 0; w < list.size(); ++w) {
        answers_.push_back(answerForms(list[w].answer));
        std::vector<ClueForms> clues;
        for (const auto& clue : list[w].clues) clues.push_back(clueForms(clue));
        clueForms_.push_back(std::move(clues));
        for (const RootKey& key : answers_.back().keys) byKey[key.key].push_back(static_cast<int>(w));
    }
    related_.assign(list.size(), {});
    for (const auto& [key, holders] : byKey)
        for (size_t i = 0; i < holders.size(); ++i)
            for (size_t j = i + 1; j < holders.size(); ++j) {
                const int a = holders[i], b = holders[j];
                // A common key only makes two words candidates; sameRoot decides. The relation is
                // then entered on both sides, so either word can look up the other.
                if (!sameRoot(answers_[a], answers_[b])) continue;
                related_[a].push_back(b);
                related_[b].push_back(a);
            }
    // Two words that share several keys meet once per key and are entered each time, so the
    // repeats are removed here.
    for (auto& list : related_) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
}

Generator::~Generator() = default;

// Each grade's index is built on first use and then kept, so the returned reference stays good for
// the generator's lifetime. The clamp keeps the subscript within 1 to 3; slot 0 of the array stays
// empty.
const WordIndex& Generator::indexFor(int maxGrade) {
    maxGrade = std::clamp(maxGrade, 1, 3);
    if (!indexes_[maxGrade]) indexes_[maxGrade] = std::make_unique<WordIndex>(words_, maxGrade);
    return *indexes_[maxGrade];
}

LayoutRules Generator::layoutRules(const LevelProfile& profile) {
    const WordIndex& index = indexFor(profile.maxGrade);
    LayoutRules rules;
    rules.width = profile.width;
    rules.height = profile.height;
    rules.longest = std::min(profile.longest, index.longest());
    rules.uncheckedPenalty = profile.uncheckedPenalty;
    // The table is indexed by run length, hence the extra element. A weight left at zero tells the
    // shape maker that no run of that length may remain.
    rules.lengthWeight.assign(rules.longest + 1, 0.0);
    rules.twoLetterPenalty = profile.twoLetterPenalty;
    rules.longRuns = profile.longRuns;
    for (int length = 2; length <= rules.longest; ++length) {
        const int count = index.count(length);
        if (count < kFewestWords) continue;
        // The logarithm lets a big stock of words count a little without drowning the length
        // bonus. With 100 words of five letters and a longBonus of 0.2 the weight is 1.0 + 0.4 +
        // 0.6 = 2.0.
        rules.lengthWeight[length] = 1.0 + 0.2 * std::log10(count) + profile.longBonus * (length - 2);
    }
    return rules;
}

// Slots are settled one by one, and no choice affects a later slot, because clues are checked
// against the answers of the grid and not against other clues. The lowest rank wins among the
// clues that pass every test.
std::optional<std::vector<int>> Generator::chooseClues(const Layout& layout, const std::vector<int>& words,
                                                       const WordIndex& index, const LevelProfile& profile,
                                                       const Usage* uses, Random& random) const {
    std::vector<int> chosen;
    for (size_t slot = 0; slot < words.size(); ++slot) {
        const int w = words[slot];
        const Word& word = words_.words()[w];
        const bool half = inHalfCell(layout, slot);
        int best = -1;
        double bestRank = 0;
        for (size_t c = 0; c < word.clues.size(); ++c) {
            if (!index.clueAllowed(w, c)) continue;
            if (half && utf8::length(word.clues[c]) > kHalfCellClueLength) continue;
            bool fair = true;
            for (size_t other = 0; other < words.size() && fair; ++other) {
                if (other == slot) continue;
                const AnswerForms& theirs = answers_[words[other]];
                // The clue is held against every other answer in the grid, since a solver sees
                // them all together. Its own answer is left out of this test, and the first
                // conflict ends the loop.
                fair = !givesAway(theirs, clueForms_[w][c]) && !sharesRoot(theirs, clueForms_[w][c]);
            }
            if (!fair) continue;
            // A word's clue counters stay empty until one of its clues is shown, so a missing
            // entry reads as zero.
            const int shown = uses && static_cast<size_t>(w) < uses->clues.size() && c < uses->clues[w].size()
                                  ? uses->clues[w][c]
                                  : 0;
            // Earlier showings outweigh grade. Before the random part, a clue shown once at the
            // preferred grade ranks 4, while an unshown clue two grades away ranks 2 and is
            // preferred. The random part varies the pick among clues that are otherwise equal.
            const double rank = 4.0 * shown + std::abs(word.clueGrades[c] - profile.preferredGrade) + random.unit();
            if (best < 0 || rank < bestRank) {
                best = static_cast<int>(c);
                bestRank = rank;
            }
        }
        // One slot without a clue rejects the whole fill; makeGrid then goes on to its next
        // attempt.
        if (best < 0) {
            return std::nullopt;
        }
        chosen.push_back(best);
    }
    return chosen;
}

Usage Generator::usageOf(const Levels& level) const {
    std::unordered_map<std::string, int> byAnswer;
    const auto& list = words_.words();
    // emplace keeps the first entry, so when the list holds the same answer twice, its uses are
    // all counted on the earlier word.
    for (size_t w = 0; w < list.size(); ++w) byAnswer.emplace(list[w].answer, static_cast<int>(w));
    Usage usage;
    usage.words.assign(list.size(), 0);
    usage.clues.resize(list.size());
    for (const auto& grid : level.chabaka)
        for (size_t q = 0; q < grid.Answer.size(); ++q) {
            const auto it = byAnswer.find(grid.Answer[q]);
            if (it == byAnswer.end()) continue;
            ++usage.words[it->second];
            if (q >= grid.Question.size()) continue;
            const auto& clues = list[it->second].clues;
            const auto clue = std::find(clues.begin(), clues.end(), grid.Question[q]);
            // A clue text that is no longer in the list is skipped, but the word itself has
            // already been counted above.
            if (clue == clues.end()) continue;
            auto& shown = usage.clues[it->second];
            shown.resize(clues.size(), 0);
            ++shown[clue - clues.begin()];
        }
    return usage;
}

std::optional<Chabaka> Generator::makeGrid(const LevelProfile& profile, uint64_t seed, int level, int number,
                                           Usage* uses, GridStats* stats) {
    // Level and number fill separate halves of the fork key, so no two grids share one: level 2,
    // grid 5 gives 2 * 2^32 + 5. The random stream therefore does not depend on how many draws
    // earlier grids took.
    Random random = Random(seed).fork((static_cast<uint64_t>(level) << 32) | static_cast<uint32_t>(number));
    const WordIndex& index = indexFor(profile.maxGrade);
    const LayoutRules rules = layoutRules(profile);
    GridStats local;
    GridStats& counts = stats ? *stats : local;
    FillOptions fillOptions;
    fillOptions.nodeBudget = options_.nodeBudget;
    fillOptions.preferredGrade = profile.preferredGrade;
    fillOptions.related = &related_;
    if (uses) {
        // A fresh or shorter Usage is stretched to the word list, keeping the counts it has. This
        // comes before the address of `words` is handed to the fill, which indexes it by word.
        uses->words.resize(words_.size(), 0);
        uses->clues.resize(words_.size());
        fillOptions.uses = &uses->words;
    }
    std::optional<Layout> layout;
    for (int attempt = 0; attempt < options_.attempts; ++attempt) {
        // A layout serves fillsPerLayout attempts in a row, so 200 attempts at 2 fills each see at
        // most 100 layouts. A failed layout also costs an attempt, and the empty optional makes
        // the next attempt draw again at once. fillsPerLayout has to be nonzero for the remainder.
        if (!layout || attempt % options_.fillsPerLayout == 0) {
            layout = makeLayout(rules, random, 20);
            if (!layout) continue;
            ++counts.layouts;
        }
        const FillProblem problem = fillProblem(*layout);
        ++counts.fills;
        const FillResult fill = fillWithPropagation(problem, index, random, fillOptions);
        counts.nodes += fill.nodes;
        if (!fill.filled) continue;
        const auto clues = chooseClues(*layout, fill.words, index, profile, uses, random);
        if (!clues) continue;
        Chabaka grid;
        grid.HorizontalCareaux = layout->width;
        grid.VerticalCareaux = layout->height;
        grid.Number = number;
        grid.TypeCareau = layout->codes;
        // The three lists grow together, so position q in each belongs to the same question.
        for (size_t q = 0; q < layout->answers.size(); ++q) {
            const int w = fill.words[q];
            const Word& word = words_.words()[w];
            grid.CareauxToUse.push_back(joinCells(layout->answers[q]));
            grid.Question.push_back(word.clues[(*clues)[q]]);
            grid.Answer.push_back(word.answer);
            // Uses are counted only here, once the grid is certain, so failed attempts leave the
            // caller's counts as they were.
            if (uses) {
                ++uses->words[w];
                auto& shown = uses->clues[w];
                shown.resize(word.clues.size(), 0);
                ++shown[(*clues)[q]];
            }
        }
        return grid;
    }
    return std::nullopt;
}

std::optional<Levels> Generator::makeLevel(const LevelProfile& profile, uint64_t seed, int level, int count) {
    Levels made;
    if (!extendLevel(profile, seed, level, made, count)) return std::nullopt;
    return made;
}

bool Generator::extendLevel(const LevelProfile& profile, uint64_t seed, int level, Levels& made, int count) {
    // The existing grids are counted once; after that makeGrid keeps `uses` current itself.
    Usage uses = usageOf(made);
    // Taken before the loop because `made` grows inside it. With three grids present and a count
    // of 2, the new ones are numbered 3 and 4.
    const int from = static_cast<int>(made.chabaka.size());
    for (int number = from; number < from + count; ++number) {
        auto grid = makeGrid(profile, seed, level, number, &uses);
        if (!grid) {
            Log::error("sahm-generate: no grid found for level " + std::to_string(level) + ", grid " +
                       std::to_string(number));
            return false;
        }
        made.chabaka.push_back(std::move(*grid));
    }
    return true;
}

std::optional<ChabakaData> Generator::makeCatalogue(int levels, int grids, int lastGrids, uint64_t seed) {
    ChabakaData catalogue;
    for (int level = 0; level < levels; ++level) {
        // With levels = 3, grids = 10 and lastGrids = 4, the levels get 10, 10 and 4 grids. A
        // single level counts as the last one. If a level fails, the levels finished before it are
        // dropped too.
        auto made = makeLevel(levelProfile(level), seed, level, level == levels - 1 ? lastGrids : grids);
        if (!made) return std::nullopt;
        catalogue.level.push_back(std::move(*made));
    }
    return catalogue;
}

}  // namespace sahm::generate
