#include "tools/generate/Generator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"

namespace sahm::generate {

namespace {

// Below this many words a run length is left out of layouts: the fill would keep
// meeting the same handful of words and fail on the no-repeat rule.
constexpr int kFewestWords = 12;

std::string joinCells(const std::vector<int>& cells) {
    std::string text;
    for (int cell : cells) {
        if (!text.empty()) text += ' ';
        text += std::to_string(cell);
    }
    return text;
}

}  // namespace

FillProblem fillProblem(const Layout& layout) {
    std::vector<int> letterCell(layout.codes.size(), -1);
    FillProblem problem;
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
    static const LevelProfile profiles[] = {
        {6, 8, 5, 1, 1, 0.6},   {7, 8, 5, 2, 1, 0.7},   {7, 9, 5, 2, 2, 0.8},  {8, 10, 6, 2, 2, 0.9},
        {9, 10, 6, 3, 2, 1.0},  {9, 11, 7, 3, 3, 1.0},  {10, 12, 8, 3, 3, 1.0},
    };
    constexpr int count = sizeof(profiles) / sizeof(profiles[0]);
    return profiles[std::clamp(level, 0, count - 1)];
}

Generator::Generator(const WordList& words, GeneratorOptions options) : words_(words), options_(options) {}

Generator::~Generator() = default;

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
    rules.lengthWeight.assign(rules.longest + 1, 0.0);
    for (int length = 2; length <= rules.longest; ++length) {
        const int count = index.count(length);
        if (count < kFewestWords) continue;
        rules.lengthWeight[length] = 1.0 + 0.2 * std::log10(count);
    }
    return rules;
}

std::optional<Chabaka> Generator::makeGrid(const LevelProfile& profile, uint64_t seed, int level, int number,
                                           std::vector<int>* uses, GridStats* stats) {
    Random random = Random(seed).fork((static_cast<uint64_t>(level) << 32) | static_cast<uint32_t>(number));
    const WordIndex& index = indexFor(profile.maxGrade);
    const LayoutRules rules = layoutRules(profile);
    GridStats local;
    GridStats& counts = stats ? *stats : local;
    FillOptions fillOptions;
    fillOptions.nodeBudget = options_.nodeBudget;
    fillOptions.preferredGrade = profile.preferredGrade;
    if (uses) {
        uses->resize(words_.size(), 0);
        fillOptions.uses = uses;
    }
    std::optional<Layout> layout;
    for (int attempt = 0; attempt < options_.attempts; ++attempt) {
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
        Chabaka grid;
        grid.HorizontalCareaux = layout->width;
        grid.VerticalCareaux = layout->height;
        grid.Number = number;
        grid.TypeCareau = layout->codes;
        for (size_t q = 0; q < layout->answers.size(); ++q) {
            const Word& word = words_.words()[fill.words[q]];
            grid.CareauxToUse.push_back(joinCells(layout->answers[q]));
            grid.Question.push_back(word.clues[random.below(word.clues.size())]);
            grid.Answer.push_back(word.answer);
            if (uses) ++(*uses)[fill.words[q]];
        }
        return grid;
    }
    return std::nullopt;
}

std::optional<Levels> Generator::makeLevel(const LevelProfile& profile, uint64_t seed, int level, int count) {
    Levels made;
    std::vector<int> uses;
    for (int number = 0; number < count; ++number) {
        auto grid = makeGrid(profile, seed, level, number, &uses);
        if (!grid) {
            Log::error("sahm-generate: no grid found for level " + std::to_string(level) + ", grid " +
                       std::to_string(number));
            return std::nullopt;
        }
        made.chabaka.push_back(std::move(*grid));
    }
    return made;
}

std::optional<ChabakaData> Generator::makeCatalogue(int levels, int grids, int lastGrids, uint64_t seed) {
    ChabakaData catalogue;
    for (int level = 0; level < levels; ++level) {
        auto made = makeLevel(levelProfile(level), seed, level, level == levels - 1 ? lastGrids : grids);
        if (!made) return std::nullopt;
        catalogue.level.push_back(std::move(*made));
    }
    return catalogue;
}

}  // namespace sahm::generate
