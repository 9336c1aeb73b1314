// The embedded tree: opening the local database against a plain parse of its file,
// its memory per byte of JSON, whole-node reads by size, conditional against plain writes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/LocalDatabase.h"
#include "platform/db/Tree.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Files.h"

namespace {

using namespace sahm;

// The local database as a seeded data folder holds it: the full catalogue and
// the configuration (about 1 MB).
const std::string& databaseFile() {
    static const std::string file = [] {
        std::string folder = (std::filesystem::temp_directory_path() / ("sahm-bench-tree-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        std::string catalogue = files::readFile(std::string(SAHM_SOURCE_DIR) + "/assets/full/chabakaData.json").value_or("{}");
        std::string path = folder + "/database.json";
        std::ofstream(path) << R"({"Firebase_Controller":{"Version":1,"Time_To_Delete_winning_Rooms":60,)"
                            << R"("Time_To_Delete_abandoned_Rooms":30,"Delete_Room_if_One_Player":true},"chabakaData":)"
                            << catalogue << "}";
        return path;
    }();
    return file;
}

size_t heapInUse() { return mallinfo2().uordblks; }

// This machine is shared: the least of several runs is the figure that noise
// does not inflate; the median is reported beside it.
double least(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

// The floor: simdjson's DOM parse of the same bytes, its parser kept warm.
void BM_SimdjsonParse(benchmark::State& state) {
    simdjson::padded_string text = simdjson::padded_string::load(databaseFile()).value();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto doc = parser.parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", least);

// The same from the file with a fresh parser, as an open must.
void BM_SimdjsonLoadAndParseCold(benchmark::State& state) {
    for (auto _ : state) {
        simdjson::padded_string text = simdjson::padded_string::load(databaseFile()).value();
        simdjson::dom::parser parser;
        auto doc = parser.parse(text);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_SimdjsonLoadAndParseCold)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", least);

// Timed by hand around the open alone: closing the tree (its thread, its
// memory) is no part of opening it.
void BM_LocalTreeOpen(benchmark::State& state) {
    const std::string& file = databaseFile();
    size_t bytes = std::filesystem::file_size(file);
    double perByte = 0;
    for (auto _ : state) {
        size_t before = heapInUse();
        auto start = std::chrono::steady_clock::now();
        auto tree = db::LocalTree::open({file, std::nullopt});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        perByte = static_cast<double>(heapInUse() - before) / static_cast<double>(bytes);
    }
    state.counters["heap_bytes_per_json_byte"] = perByte;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LocalTreeOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", least);

// The loader alone, without the tree's thread and queue.
void BM_StoreFile(benchmark::State& state) {
    const std::string& file = databaseFile();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        db::Stored stored = db::storeFile(file);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_StoreFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", least);

// A node of N children of about 100 bytes each, read whole as text.
void BM_WholeNodeText(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::ostringstream json;
    json << "{";
    for (int i = 0; i < count; ++i) {
        json << (i ? "," : "") << "\"Room" << i << R"(":{"Game":{"roomInfo":{"Name":"Room)" << i
             << R"(","Admin":"amina","MaxPlayers":30,"playersCount":)" << i % 30 << "}}}";
    }
    json << "}";
    db::Tree tree;
    auto path = *db::Path::parse("Lobby5");
    tree.set(path, db::storeText(json.str()).node);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = db::text(tree.find(path));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["ns_per_child"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WholeNodeText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Drains the completions queue as frames would until `done`.
template <typename Done>
void pump(const Done& done) {
    while (!done()) {
        completions().drain();
        if (!done()) std::this_thread::yield();
    }
}

void BM_LocalPlainWrite(benchmark::State& state) {
    auto tree = db::LocalTree::open({});
    auto ref = tree->connect()->at("Lobby5/Rome/Game/players/0");
    long long n = 0;
    for (auto _ : state) {
        bool finished = false;
        ref.setJson(R"({"Name":"amina","TotalCorrectCharacters":)" + std::to_string(n++) + "}",
                    [&](const db::WriteResult&) { finished = true; });
        pump([&] { return finished; });
    }
}
BENCHMARK(BM_LocalPlainWrite)->Unit(benchmark::kMicrosecond);

void BM_LocalConditionalWrite(benchmark::State& state) {
    auto tree = db::LocalTree::open({});
    auto ref = tree->connect()->at("Lobby5/Rome/Game/players/0");
    std::string version(db::absentVersion);
    long long n = 0;
    for (auto _ : state) {
        bool finished = false;
        ref.setJsonIf(version, R"({"Name":"amina","TotalCorrectCharacters":)" + std::to_string(n++) + "}",
                      [&](const db::ConditionalResult& r) {
                          version = r.version;
                          finished = true;
                      });
        pump([&] { return finished; });
    }
}
BENCHMARK(BM_LocalConditionalWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
