// Reading JSON text into Json values (db::parseJson: request bodies of sahm-db,
// its journal at start, stream events and writes of the clients) by the number
// of keys of one object, against nlohmann's own parser and simdjson's plain parse.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "platform/db/Tree.h"

namespace {

using namespace sahm;

// One object of `keys` rooms of about 100 bytes, as a lobby body would be.
std::string body(int64_t keys) {
    std::string out = "{";
    for (int64_t i = 0; i < keys; ++i) {
        if (i) out += ',';
        out += "\"room" + std::to_string(i * 7919 % 1000003) +
               R"(":{"Name":"غرفة","Players":["amina","omar"],"Score":)" + std::to_string(i % 97) + "}";
    }
    out += '}';
    return out;
}

void BM_ParseJson(benchmark::State& state) {
    std::string text = body(state.range(0));
    for (auto _ : state) {
        auto value = db::parseJson(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJson)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// What parseJson was: nlohmann's parser, whose ordered object searches the keys
// before each insert (quadratic; 100,000 keys take too long to repeat).
void BM_NlohmannParse(benchmark::State& state) {
    std::string text = body(state.range(0));
    for (auto _ : state) {
        auto value = db::Json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNSquared);

// The floor: simdjson's DOM parse of the same bytes, its parser kept warm.
void BM_SimdjsonParse(benchmark::State& state) {
    simdjson::padded_string text(body(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto doc = parser.parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonParse)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A sahm-db write of one room (about 1.4 KB), the common request body.
void BM_ParseJsonRoomBody(benchmark::State& state) {
    std::string text = body(14);
    for (auto _ : state) {
        auto value = db::parseJson(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJsonRoomBody)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParseRoomBody(benchmark::State& state) {
    std::string text = body(14);
    for (auto _ : state) {
        auto value = db::Json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseRoomBody)->Unit(benchmark::kMicrosecond);

}  // namespace
