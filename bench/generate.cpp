// Grid generation speed and fill success per level size: the propagating fill against
// plain backtracking on the same layouts, word list and node budget.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "tools/generate/Generator.h"

using namespace sahm::generate;

namespace {

constexpr long kBudget = 4000;
constexpr int kLayouts = 24;

// An unset or empty SAHM_WORDS falls back to the list kept beside the assets folder.
std::string wordFolder() {
    if (const char* env = std::getenv("SAHM_WORDS"); env && *env) return env;
    return std::string(SAHM_ASSETS_DIR) + "/../tools/wordlist";
}

const WordList& words() {
    // Loaded once on first use; a folder that does not load gives an empty list.
    static const WordList list = WordList::loadFolder(wordFolder()).value_or(WordList{});
    return list;
}

struct LevelBench {
    std::unique_ptr<WordIndex> index;
    std::vector<FillProblem> problems;
};

// The same layouts for both fills, made once per level from a fixed seed.
LevelBench& levelBench(int level) {
    // References into a std::map stay valid when other levels are added, so callers may hold the
    // one returned.
    static std::map<int, LevelBench> benches;
    auto& bench = benches[level];
    // A set index marks a level as already built, so later calls reuse its layouts.
    if (bench.index) return bench;
    const LevelProfile profile = levelProfile(level);
    bench.index = std::make_unique<WordIndex>(words(), profile.maxGrade);
    Generator generator(words());
    const LayoutRules rules = generator.layoutRules(profile);
    Random random(level + 1);
    // A failed layout is not counted, and the retry draws on from the same generator, so each
    // level ends with exactly 24 problems.
    while (static_cast<int>(bench.problems.size()) < kLayouts) {
        const auto layout = makeLayout(rules, random, 20);
        if (!layout) continue;
        bench.problems.push_back(fillProblem(*layout));
    }
    return bench;
}

// The fill is a template argument, so both algorithms run through this one loop. An iteration
// fills all 24 layouts, and the time reported is for the whole set, not for one grid.
template <FillResult (*Fill)(const FillProblem&, const WordIndex&, Random&, const FillOptions&)>
void fillLayouts(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    LevelBench& bench = levelBench(level);
    FillOptions options;
    options.nodeBudget = kBudget;
    options.preferredGrade = levelProfile(level).preferredGrade;
    long attempts = 0, filled = 0, nodes = 0;
    uint64_t seed = 0;
    for (auto _ : state) {
        for (const auto& problem : bench.problems) {
            // Seeds run 1, 2, 3 and so on from the start of each run, so both fills meet the same
            // layout with the same seed.
            Random random(++seed);
            const FillResult result = Fill(problem, *bench.index, random, options);
            ++attempts;
            filled += result.filled;
            nodes += result.nodes;
        }
    }
    const LevelProfile profile = levelProfile(level);
    state.SetLabel(std::to_string(profile.width) + "x" + std::to_string(profile.height));
    // With 18 of 24 fills succeeding the rate is 0.75.
    state.counters["success_rate"] = static_cast<double>(filled) / attempts;
    state.counters["fills_per_s"] = benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kIsRate);
    // Counts successes only: a fill that gives up quickly raises fills_per_s but not this figure.
    state.counters["grids_per_s"] = benchmark::Counter(static_cast<double>(filled), benchmark::Counter::kIsRate);
    state.counters["nodes_per_fill"] = static_cast<double>(nodes) / attempts;
}

void propagatingFill(benchmark::State& state) { fillLayouts<fillWithPropagation>(state); }
void plainBacktracking(benchmark::State& state) { fillLayouts<fillByPlainBacktracking>(state); }

// Whole grids as the tool makes them: layouts, restarts, questions.
void wholeGrid(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Generator generator(words());
    const LevelProfile profile = levelProfile(level);
    int number = 0;
    long made = 0;
    // Each turn asks for the next grid number, and a grid that could not be made adds 0 to the
    // count while its time still counts.
    for (auto _ : state) made += generator.makeGrid(profile, 7, level, number++).has_value();
    state.SetLabel(std::to_string(profile.width) + "x" + std::to_string(profile.height));
    state.counters["grids_per_s"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(propagatingFill)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(plainBacktracking)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeGrid)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
