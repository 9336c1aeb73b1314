// Loading and saving the full-size catalogue and progress records.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <random>
#include <string>
#include <vector>

#include "records/Catalogue.h"
#include "records/CellCodes.h"
#include "records/Progress.h"

namespace {

using namespace sahm;

// Together these make 7 x 101 = 707 grids of 120 cells each.
constexpr int kLevels = 7, kGrids = 101, kColumns = 10, kRows = 12;

// Each letter is a string of its own because it takes two bytes in UTF-8; picking whole entries
// never splits a character.
const std::vector<std::string>& letters() {
    static const std::vector<std::string> all = {"ا", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز", "س",
                                                 "ش", "ص", "ض", "ط", "ظ", "ع", "غ", "ف", "ق", "ك", "ل", "م",
                                                 "ن", "ه", "و", "ي", "ة", "ى", "أ", "إ", "آ", "ء", "ؤ", "ئ"};
    return all;
}

// The length counts letters, not bytes: a word of 4 letters is 8 bytes long.
std::string word(std::mt19937& random, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += letters()[random() % letters().size()];
    return out;
}

// A grid shaped like an authored one: clue cells down the right edge and scattered
// inside, arrow cells beside them, plain answer cells elsewhere, one question per
// clue with a short Arabic text, its answer and its answer cells.
Chabaka makeGrid(std::mt19937& random, int number) {
    // The picks below use % 7 and % 10, the lengths of these two arrays, so adding or removing a
    // code means changing the modulus with it.
    static const char* clues[] = {"A", "QNA", "QNB", "B", "C", "QNAA", "QNBB"};
    static const char* arrows[] = {"L1", "L2", "D", "DL", "LD2", "D-L1", "LD2 - D", "R1-D", "U", "RU2"};
    Chabaka g;
    g.HorizontalCareaux = kColumns;
    g.VerticalCareaux = kRows;
    g.Number = number;
    for (int i = 0; i < kColumns * kRows; ++i) {
        // One roll decides the cell: 0 to 17 gives a clue, 18 to 33 an arrow, 34 and 35 the KK
        // code, and the remaining 64 values a plain RN cell.
        const unsigned roll = random() % 100;
        if (roll < 18)
            g.TypeCareau.emplace_back(clues[random() % 7]);
        else if (roll < 34)
            g.TypeCareau.emplace_back(arrows[random() % 10]);
        else if (roll < 36)
            g.TypeCareau.emplace_back("KK");
        else
            g.TypeCareau.emplace_back("RN");
    }
    // The three lists grow together, so the same position in CareauxToUse, Question and Answer
    // describes one question. A code with a question count of 0 adds nothing.
    for (const std::string& code : g.TypeCareau) {
        const int questions = cellCodeInfo(code).questionCount;
        for (int q = 0; q < questions; ++q) {
            const int length = 3 + int(random() % 5);
            std::string cells;
            // The modulus keeps the run inside the grid: with length 7 the start is at most 112
            // and the last cell 118, below the 120 cells there are.
            const int start = int(random() % (kColumns * kRows - length));
            // Start 5 and length 3 give "5 6 7".
            for (int k = 0; k < length; ++k) cells += (k ? " " : "") + std::to_string(start + k);
            g.CareauxToUse.push_back(cells);
            g.Question.push_back(word(random, 4) + " " + word(random, 3) + " " + word(random, 2));
            // As many letters as the question has cells.
            g.Answer.push_back(word(random, length));
        }
    }
    return g;
}

// Built once from a fixed seed, so every benchmark and every run works on the same records.
const ChabakaData& catalogue() {
    static const ChabakaData data = [] {
        std::mt19937 random(7);
        ChabakaData d;
        d.level.resize(kLevels);
        // Numbers run on across levels: the second level begins at 101.
        int number = 0;
        for (Levels& level : d.level)
            for (int c = 0; c < kGrids; ++c) level.chabaka.push_back(makeGrid(random, number++));
        return d;
    }();
    return data;
}

const std::string& catalogueText() {
    static const std::string text = toJson(catalogue());
    return text;
}

// Every slot started, with a letter or an empty text in each answer cell.
const std::string& progressText() {
    static const std::string text = [] {
        std::mt19937 random(11);
        PlayerData data;
        for (const Levels& level : catalogue().level) {
            LevelInfo& info = data.levelInfos.emplace_back();
            for (const Chabaka& grid : level.chabaka) {
                ChabakaInfo& slot = info.chabakaInfos.emplace_back();
                slot.TotalCharacters = CountAnswerCells(grid, true);
                // The saved characters are optional and must be given a value before anything is
                // pushed into them.
                slot.CharactersSaved.emplace();
                for (int i = 0; i < slot.TotalCharacters; ++i) {
                    const bool filled = random() % 3 != 0;
                    // An empty text still takes its place, so the list stays as long as
                    // TotalCharacters. About two cells in three get a letter.
                    slot.CharactersSaved->push_back(filled ? word(random, 1) : "");
                    slot.TotalCorrectCharacters += filled;
                }
            }
        }
        return toJson(data);
    }();
    return text;
}

// Freeing the records read is left out of the timing, as the yardstick frees nothing.
template <class Record>
void parseIntoRecords(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // A fresh record each turn, so no storage is reused from the previous read.
        Record data;
        if (!fromJson(text, data)) state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(data);
        state.PauseTiming();
        // Assigning an empty record releases the contents while the clock is stopped, leaving the
        // destructor at the end of the turn almost nothing to free.
        data = Record{};
        state.ResumeTiming();
    }
}

void CatalogueParseIntoRecords(benchmark::State& state) {
    const std::string& text = catalogueText();
    parseIntoRecords<ChabakaData>(state, text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(CatalogueParseIntoRecords)->Unit(benchmark::kMillisecond);

// The yardstick: simdjson alone on the same bytes, from the same kind of buffer.
void CataloguePlainSimdjsonParse(benchmark::State& state) {
    const std::string& text = catalogueText();
    // Kept outside the loop so its buffers are reused; only the first parse pays for allocating
    // them.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(CataloguePlainSimdjsonParse)->Unit(benchmark::kMillisecond);

void CatalogueWrite(benchmark::State& state) {
    const ChabakaData& data = catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(toJson(data));
    // The cached text is the same catalogue written out, so its size is what one turn produces. It
    // is asked for after the loop, which keeps a first build of it out of the timing.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(catalogueText().size()));
}
BENCHMARK(CatalogueWrite)->Unit(benchmark::kMillisecond);

void ProgressParse(benchmark::State& state) {
    const std::string& text = progressText();
    parseIntoRecords<PlayerData>(state, text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(ProgressParse)->Unit(benchmark::kMillisecond);

void ProgressWrite(benchmark::State& state) {
    PlayerData data;
    // The records are read back from the text before the loop, so only writing is timed.
    fromJson(progressText(), data);
    for (auto _ : state) benchmark::DoNotOptimize(toJson(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(progressText().size()));
}
BENCHMARK(ProgressWrite)->Unit(benchmark::kMillisecond);

}  // namespace
