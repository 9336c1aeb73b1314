// Opening a 10 by 12 grid, and the key press that completes a word with a full-size progress file.
#include "board/CareauxQuestionsManager.h"
#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"
#include "scenes/GameScene.h"
#include "solving/ClavierButtons.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>

namespace {

using namespace sahm;

constexpr int kColumns = 10, kRows = 12;
const std::vector<std::string> kWord = {"ك", "ت", "ا", "ب", "م", "د", "ر", "س", "ة"};

// Every row: a clue in the rightmost cell, then its nine-letter answer running
// left, the first cell carrying the arrow. 12 questions, 108 answer cells.
Chabaka tenByTwelve() {
    Chabaka grid;
    grid.HorizontalCareaux = kColumns;
    grid.VerticalCareaux = kRows;
    std::string answer;
    for (const std::string& letter : kWord) answer += letter;
    for (int row = 0; row < kRows; ++row) {
        grid.TypeCareau.push_back("A");
        grid.TypeCareau.push_back("L1");
        std::string cells = std::to_string(row * kColumns + 1);
        for (int column = 2; column < kColumns; ++column) {
            grid.TypeCareau.push_back("RN");
            cells += " " + std::to_string(row * kColumns + column);
        }
        grid.Question.push_back("سؤال رقم " + std::to_string(row + 1));
        grid.Answer.push_back(answer);
        grid.CareauxToUse.push_back(cells);
    }
    return grid;
}

// Seven levels of 101 grids, each record holding a letter in every cell: the
// progress of a player who has been everywhere.
PlayerData fullProgress() {
    PlayerData data;
    for (int level = 0; level < 7; ++level) {
        LevelInfo info;
        for (int grid = 0; grid < 101; ++grid) {
            ChabakaInfo record;
            record.CharactersSaved = std::vector<std::string>();
            for (int cell = 0; cell < 108; ++cell) record.CharactersSaved->push_back(kWord[size_t(cell) % kWord.size()]);
            record.TotalCharacters = 108;
            record.TotalCorrectCharacters = 108;
            info.chabakaInfos.push_back(std::move(record));
        }
        data.levelInfos.push_back(std::move(info));
    }
    return data;
}

struct Game {
    std::string folder;
    std::unique_ptr<Engine> engine;
    Persistent* state = nullptr;
    Demarage* demarage = nullptr;
    InstintiateCareaux* board = nullptr;

    explicit Game(PlayerData progress) {
        folder = (std::filesystem::temp_directory_path() / "sahm-bench-board").string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        files::setDataFolder(folder);
        Log::setMinimumLevel(LogLevel::Warning);
        settings() = Settings::load(files::assetsFolder() + "/settings.json");
        engine = std::make_unique<Engine>();
        ui::install(*engine);
        state = &engine->create("Persistent").AddComponent<Persistent>();
        demarage = &buildBoardScene(*engine);
        board = demarage->instintiateCareaux.get();
        engine->step(1.0 / 60);
        state->chabakaData.level.assign(7, Levels{std::vector<Chabaka>(101, tenByTwelve())});
        state->playerData = std::move(progress);
        Demarage::shared(*engine).LevelNumber = 0;
        Demarage::shared(*engine).ChabakaNumber = 0;
    }
    ~Game() {
        engine.reset();
        Log::setMinimumLevel(LogLevel::Info);
        files::setDataFolder({});
        std::filesystem::remove_all(folder);
    }

    // The wiring runs at the end of the opening's frame, so the progress save
    // it asks for lands at the end of the next one: both are timed.
    void open() {
        board->PortNormal();
        engine->step(1.0 / 60);
        engine->step(1.0 / 60);
    }
    void close() {
        board->ClearBoard();
        engine->step(1.0 / 60);
    }
};

PlayerData smallProgress() {
    PlayerData data;
    data.levelInfos.assign(7, LevelInfo{std::vector<ChabakaInfo>(101)});
    return data;
}

// PortNormal, the frame that lays the cells out and wires them, with the
// progress save of an opening. The grid starts fresh each time, and another
// grid's record changes between openings so that every opening really writes.
// The save is written by the writer thread: `untilOnDisk` times the opening
// until its bytes are on disk; otherwise the timing stops where the frame
// thread is free again, and the write finishes untimed before the next round.
void BM_OpenGrid(benchmark::State& bench, PlayerData (*progress)(), bool untilOnDisk) {
    Game game(progress());
    int round = 0;
    for (auto _ : bench) {
        game.open();
        if (untilOnDisk) files::waitForWrites();
        bench.PauseTiming();
        files::waitForWrites();
        if (!Demarage::shared(*game.engine).Isbegin) bench.SkipWithError("the board did not become ready");
        game.close();
        game.state->playerData.levelInfos[0].chabakaInfos[0] = ChabakaInfo{};
        game.state->playerData.levelInfos[6].chabakaInfos[100].TotalCorrectCharacters = ++round % 2;
        bench.ResumeTiming();
    }
}

// The floor of an opening: one durable save of the same progress file.
void BM_DurableSave(benchmark::State& bench, PlayerData (*progress)()) {
    Game game(progress());
    std::string text = toJson(game.state->playerData);
    std::string file = game.folder + "/CharactersSaved2.json";
    for (auto _ : bench) files::atomicWrite(file, text);
}
// The same save through the writer thread, waited for: the hand-over's cost.
void BM_BackgroundSave(benchmark::State& bench, PlayerData (*progress)()) {
    Game game(progress());
    std::string text = toJson(game.state->playerData);
    std::string file = game.folder + "/CharactersSaved2.json";
    for (auto _ : bench) {
        // A byte that differs each round, or the writer would find the file as it is.
        text[text.size() - 1] = text[text.size() - 1] == '}' ? ' ' : '}';
        files::writeInBackground(file, text);
        files::waitForWrites(file);
    }
}
BENCHMARK_CAPTURE(BM_BackgroundSave, blank_progress, smallProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DurableSave, blank_progress, smallProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DurableSave, full_progress, fullProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenGrid, blank_progress, smallProgress, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenGrid, blank_progress_until_on_disk, smallProgress, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenGrid, full_progress, fullProgress, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenGrid, full_progress_until_on_disk, fullProgress, true)->Unit(benchmark::kMicrosecond);

// The same two figures side by side: each round opens the grid and waits until
// its save is on disk, then makes one durable save of the same progress file on
// the frame thread, so that both meet the disk as it is at that moment (other
// work on the machine moves both). Reported as medians of the rounds and the
// ratio of the two; the benchmark's own time is both together.
void BM_OpenGridAgainstSave(benchmark::State& bench, PlayerData (*progress)()) {
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    Game game(progress());
    const std::string file = game.folder + "/CharactersSaved2.json";
    std::vector<double> frameThread, untilOnDisk, save;
    int round = 0;
    for (auto _ : bench) {
        const Clock::time_point start = Clock::now();
        game.open();
        const Clock::time_point free = Clock::now();
        files::waitForWrites();
        const Clock::time_point onDisk = Clock::now();
        if (!Demarage::shared(*game.engine).Isbegin) bench.SkipWithError("the board did not become ready");
        game.close();
        game.state->playerData.levelInfos[0].chabakaInfos[0] = ChabakaInfo{};
        game.state->playerData.levelInfos[6].chabakaInfos[100].TotalCorrectCharacters = ++round % 2;
        const std::string text = toJson(game.state->playerData);
        // Neither starts while the other's replaced file is still being freed.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        const Clock::time_point saveStart = Clock::now();
        files::atomicWrite(file, text);
        save.push_back(micros(Clock::now() - saveStart));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        frameThread.push_back(micros(free - start));
        untilOnDisk.push_back(micros(onDisk - start));
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double s = median(save), o = median(untilOnDisk), f = median(frameThread);
    bench.counters["save_us"] = s;
    bench.counters["opening_until_on_disk_us"] = o;
    bench.counters["opening_frame_thread_us"] = f;
    bench.counters["on_disk_per_save"] = s > 0 ? o / s : 0;
    bench.counters["frame_thread_per_save"] = s > 0 ? f / s : 0;
}
BENCHMARK_CAPTURE(BM_OpenGridAgainstSave, blank_progress, smallProgress)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);
BENCHMARK_CAPTURE(BM_OpenGridAgainstSave, full_progress, fullProgress)->Unit(benchmark::kMicrosecond)->Iterations(200);

// An ordinary frame of the same scene with the board open: the opening above
// spans two of them.
void BM_FrameWithBoard(benchmark::State& bench) {
    Game game(smallProgress());
    game.open();
    files::waitForWrites();
    for (auto _ : bench) game.engine->step(1.0 / 60);
}
BENCHMARK(BM_FrameWithBoard)->Unit(benchmark::kMicrosecond);

// The last letter of a nine-letter answer: writing the cells, the check of all
// twelve questions, the capture and the save of the whole progress file. Sounds
// are off so the press applies at once; with them on the same work runs in the
// frame after the click.
void BM_CompletingKeyPress(benchmark::State& bench, bool untilOnDisk) {
    Game game(fullProgress());
    game.state->playerData.levelInfos[0].chabakaInfos[0] = ChabakaInfo{};
    game.open();
    Demarage::shared(*game.engine).Sound = 1;
    GameObject* keyboard = game.demarage->panelClavier.get();
    auto keyOf = [&](const std::string& letter) {
        return keyboard->Find("Key " + letter)->GetComponent<ClavierButtons>();
    };
    CareauxQuestionsManager* question = game.board->questions().at(0);
    int round = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        for (const Ref<Text>& cell : question->TextHer) cell->text.clear();
        question->OnClick();
        for (size_t i = 0; i + 1 < kWord.size(); ++i) keyOf(kWord[i])->ClickCharacter();
        // Another grid's record changes between presses, so that every press
        // really writes instead of finding its bytes already on disk.
        game.state->playerData.levelInfos[6].chabakaInfos[100].TotalCorrectCharacters = ++round % 2;
        bench.ResumeTiming();
        keyOf(kWord.back())->ClickCharacter();
        // The save the check asked for goes to the writer at the end of this frame.
        game.engine->step(1.0 / 60);
        if (untilOnDisk) files::waitForWrites();
        bench.PauseTiming();
        files::waitForWrites();
        if (question->TextHer.back()->text != kWord.back()) bench.SkipWithError("the word was not completed");
        bench.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_CompletingKeyPress, frame_thread, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompletingKeyPress, until_on_disk, true)->Unit(benchmark::kMicrosecond);

}  // namespace

