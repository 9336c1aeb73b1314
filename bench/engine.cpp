// Building a board's worth of cells from a template in one frame, and the frames after.
#include "platform/engine/Engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace sahm;

// The two references point inside the cell's own hierarchy, to its Image child and to itself, so a
// copy involves more than plain values.
struct Cell : ComponentOf<Cell> {
    std::string text;
    int number = 0;
    ObjectRef image;
    Ref<Cell> self;
    void Update() override { ++number; }
};

void registerCell(Engine& engine) {
    engine.resources.registerTemplate("CareauxHorLine/A", [](GameObject& root) {
        auto& cell = root.AddComponent<Cell>();
        cell.image = root.addChild("Image");
        root.addChild("Text");
        cell.self = &cell;
    });
}

// A 20 x 20 grid: more cells than any catalogue grid holds.
constexpr int cells = 400;

void BM_InstantiateBoard(benchmark::State& state) {
    Engine engine;
    registerCell(engine);
    GameObject& board = engine.create("Board");
    ObjectRef tmpl = engine.resources.Load("CareauxHorLine/A");
    for (auto _ : state) {
        for (int i = 0; i < cells; ++i) {
            // The number is written on the template before each copy is taken, so cell 7 is copied
            // from a template holding 7.
            tmpl->GetComponent<Cell>()->number = i;
            Instantiate(tmpl, board);
        }
        // This frame is timed too, so the figure covers the new cells' first step.
        engine.step(1.0 / 60);
        state.PauseTiming();
        if (board.childCount() != cells) state.SkipWithError("the board lost cells");
        // The count is read again each turn, so this relies on Destroy leaving children in their
        // slots until the step below; immediate removal would skip every second cell.
        for (size_t i = 0; i < board.childCount(); ++i) Destroy(board.child(i));
        engine.step(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_InstantiateBoard)->Unit(benchmark::kMillisecond);

void BM_FrameWithBoard(benchmark::State& state) {
    Engine engine;
    registerCell(engine);
    GameObject& board = engine.create("Board");
    ObjectRef tmpl = engine.resources.Load("CareauxHorLine/A");
    for (int i = 0; i < cells; ++i) Instantiate(tmpl, board);
    // Building and the first frame stay outside the timed loop.
    engine.step(1.0 / 60);
    for (auto _ : state) engine.step(1.0 / 60);
}
BENCHMARK(BM_FrameWithBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
