// Online rooms: a lobby of 100 rooms opened, the connections it holds, 30 players' pushes reaching a
// score table, and one more message arriving in a chat of 1,000.
#include "chat/Chat_Manager.h"
#include "flow/Persistent.h"
#include "platform/adsdk/HouseNetwork.h"
#include "platform/adsdk/MobileAds.h"
#include "platform/db/LocalDatabase.h"
#include "platform/db/RestDatabase.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "flow/Demarage.h"
#include "platform/ui/Layout.h"
#include "records/Room.h"
#include "rooms/LoobyManager.h"
#include "rooms/RoomController.h"
#include "rooms/Scors_spawner.h"
#include "scenes/GameFlowScene.h"
#include "server/SahmDbProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace sahm;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The smallest useful grid: a clue in cell 0, then cells 1 and 2 for its two-letter answer.
Chabaka grid() {
    Chabaka g;
    g.HorizontalCareaux = 3;
    g.VerticalCareaux = 1;
    g.TypeCareau = {"A", "L1", "RN"};
    g.Question = {"انتهى"};
    g.Answer = {"تم"};
    g.CareauxToUse = {"1 2"};
    return g;
}

// The player count goes both into the room's info and into the length of the list, so the two
// agree. Players are named P0, P1 and so on, and P0 is also the name in the room's info.
std::string roomJson(const std::string& name, int players) {
    Room r;
    r.roomInfo = RoomInfo{name, "P0", 30, players};
    r.chabaka_Proposed = Chabaka_proposed{0, 1, 2};
    for (int i = 0; i < players; ++i) r.players.push_back(Players{"P" + std::to_string(i), "12/03/2024/09:30", 2, i % 3});
    return toJson(r);
}

// One headless game at its main menu, on `database`.
struct Game {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    // Belongs to an object of the engine, so it is valid only while the engine lives.
    Persistent* state = nullptr;

    Game(std::shared_ptr<db::Database> database, const std::string& name) {
        ui::install(*engine);
        adsdk::useNetwork(*engine, std::make_shared<adsdk::HouseNetwork>(*engine));
        state = &engine->create("Persistent").AddComponent<Persistent>();
        // Two levels of three grids, with one progress slot per grid so that the player's data has
        // the same shape as the catalogue.
        for (int l = 0; l < 2; ++l) {
            Levels level;
            for (int g = 0; g < 3; ++g) level.chabaka.push_back(grid());
            state->chabakaData.level.push_back(level);
            state->playerData.levelInfos.push_back(LevelInfo{std::vector<ChabakaInfo>(3)});
        }
        state->UserName = name;
        state->play_Method = Persistent::Play_Method::With_Internet;
        state->database = std::move(database);
        registerGameScene(*engine);
        engine->scenes.LoadScene("Game");
        // Callers look up scene objects as soon as the constructor returns, so the scene gets two
        // frames here first.
        engine->step(0.02);
        engine->step(0.02);
    }
    // The engine goes first, then the shared completions queue is emptied, so callbacks still
    // waiting there are not carried over into the next game.
    ~Game() {
        engine.reset();
        completions().drain();
    }
    // Runs frames until the condition holds and returns true, or returns false once the limit has
    // passed. The condition is tested before the clock and before any frame, so one that already
    // holds costs no step.
    template <class Done>
    bool until(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = SteadyClock::now() + limit;
        while (!done()) {
            if (SteadyClock::now() > end) return false;
            engine->step(0.02);
            // Leaves the processor to the database's work between frames. It also limits how
            // finely a wait can be timed.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

// Writes and blocks until the callback has run, whatever its result. No engine is stepping here,
// so the queue must be drained by hand or the callback would not arrive. The callback holds a
// reference to the local flag, so the function cannot return earlier.
void write(db::Database& database, const std::string& path, const std::string& json) {
    bool done = false;
    database.at(path).setJson(json, [&](const db::WriteResult&) { done = true; });
    while (!done) {
        completions().drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Client-side connections to `port` open now: rows of /proc/net/tcp whose remote port it is.
int connectionsTo(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first row holds the column titles.
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        char local[64], remote[64], state[8];
        // Skips the row number and reads the local end, the remote end and the state. Each width
        // is one less than its buffer, which leaves room for the terminating zero.
        if (std::sscanf(line.c_str(), "%*d: %63s %63s %7s", local, remote, state) != 3) continue;
        const std::string r = remote;
        // The port is the hexadecimal part after the colon: 1F90 is 8080.
        const int remotePort = std::stoi(r.substr(r.find(':') + 1), nullptr, 16);
        // State 01 is an established connection. On loopback the server's own end appears in the
        // table too, but there the port is the local one, so each connection is counted once.
        if (remotePort == port && std::string(state) == "01") ++count;
    }
    return count;
}

// The file is loaded first because loading replaces the whole settings object and would undo the
// change to ads.
void settingsForBench() {
    settings() = Settings::load(files::assetsFolder() + "/settings.json");
    settings().set("ads", "No");
}

// sahm-db on loopback with rules that let everyone in; none when it does not start.
struct OpenServer {
    // Declared before the server so that it is destroyed after it; the server's data and rules
    // live in this folder.
    sahm::testing::TempFolder folder{"bench-rooms"};
    std::unique_ptr<sahm::testing::SahmDb> server;
    OpenServer() {
        std::filesystem::create_directories(folder / "data");
        const std::string rules = folder / "open.rules.json";
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before the server is started with its path.
        std::ofstream(rules) << R"({"rules": {".read": true, ".write": true}})";
        server = std::make_unique<sahm::testing::SahmDb>(folder / "data", std::vector<std::string>{"--rules", rules});
        // A null server is the sign of a failed start; callers test it before asking for the
        // address or port.
        if (!server->start()) server.reset();
    }
    ~OpenServer() {
        if (server) server->stop();
    }
};

// From the online button to a view per room, every view built and current.
void lobbyOpen(benchmark::State& state, const std::function<std::shared_ptr<db::Database>()>& connect, int port) {
    settingsForBench();
    const int rooms = int(state.range(0));
    // Stays alive for the whole function, so any connections it holds are already part of the
    // count taken before each game.
    auto seeder = connect();
    for (int i = 0; i < rooms; ++i) write(*seeder, "Lobby5/Room" + std::to_string(i) + "/Game", roomJson("Room" + std::to_string(i), 5));
    int connections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Port 0 means there are no connections to count.
        const int before = port ? connectionsTo(port) : 0;
        // The game is brought to its main menu with the clock stopped; timing starts at the tap.
        Game game(connect(), "Bench");
        state.ResumeTiming();
        ui::tapObject(*game.engine, *game.engine->Find("Game/Menu1/Modes/PlayOnline"));
        LoobyManager& lobby = *game.engine->FindObjectOfType<LoobyManager>(true);
        // The number of views alone is not enough, as it can be reached while a reload is still
        // under way.
        const bool built = game.until([&] { return lobby.roomInstintiated.size() == size_t(rooms) && !lobby.reloading(); });
        if (!built) state.SkipWithError("the lobby did not show every room");
        game.engine->step(0.02);
        state.PauseTiming();
        state.counters["reloads"] = lobby.reloadsFinished();
        // Taken while the game is still alive. Subtracting the earlier count leaves the
        // connections this game added.
        if (port) connections = connectionsTo(port) - before;
        state.ResumeTiming();
    }
    if (port) state.counters["connections"] = connections;
}

void BM_LobbyOpen_SahmDb(benchmark::State& state) {
    OpenServer open;
    if (!open.server) return state.SkipWithError("sahm-db did not start");
    lobbyOpen(state, [&] { return db::RestDatabase::create({open.server->url()}); }, open.server->port());
}
// Real time, because much of the wait is for another process, which this one's processor time
// would not show.
BENCHMARK(BM_LobbyOpen_SahmDb)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Each operation of the client waits 50 ms, as over a slow network.
void BM_LobbyOpen_Latency50ms(benchmark::State& state) {
    settingsForBench();
    auto tree = db::LocalTree::open({});
    auto seeder = tree->connect();
    const int rooms = int(state.range(0));
    for (int i = 0; i < rooms; ++i) write(*seeder, "Lobby5/Room" + std::to_string(i) + "/Game", roomJson("Room" + std::to_string(i), 5));
    // Set only after seeding: the 100 writes run one after another and would otherwise add at
    // least 100 x 50 ms = 5 seconds.
    tree->setFaults({std::chrono::milliseconds(50), {}});
    for (auto _ : state) {
        state.PauseTiming();
        Game game(tree->connect(), "Bench");
        state.ResumeTiming();
        ui::tapObject(*game.engine, *game.engine->Find("Game/Menu1/Modes/PlayOnline"));
        LoobyManager& lobby = *game.engine->FindObjectOfType<LoobyManager>(true);
        if (!game.until([&] { return lobby.roomInstintiated.size() == size_t(rooms) && !lobby.reloading(); }))
            state.SkipWithError("the lobby did not show every room");
        state.counters["reloads"] = lobby.reloadsFinished();
    }
}
BENCHMARK(BM_LobbyOpen_Latency50ms)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 30 players push in turn; the time until the watching player's score table shows each push.
void thirtyPlayersPush(benchmark::State& state, const std::function<std::shared_ptr<db::Database>()>& connect) {
    settingsForBench();
    auto seeder = connect();
    write(*seeder, "Lobby5/Room/Game", roomJson("Room", 30));
    // The watcher is itself one of the 30 seeded players, so every thirtieth push changes its own
    // entry.
    Game watcher(connect(), "P29");
    // The room name and game type are set before the controller's object is activated below, so
    // code that runs on activation already sees them.
    watcher.state->MyRoomName = "Room";
    RoomController& game = *watcher.engine->FindObjectOfType<RoomController>(true);
    watcher.state->typeChabaka = Persistent::TypeChabaka::OnLine;
    Demarage::show(watcher.engine->FindObjectOfType<Demarage>(true)->LobbyManager_Panel, false);
    game.gameObject().SetActive(true);
    Scors_spawner& table = *watcher.engine->FindObjectOfType<Scors_spawner>(true);
    // Waits for all 30 rows, so the first push is not timed together with the table's first
    // filling.
    watcher.until([&] { return table.Resultat_Order.size() == 30; });
    std::vector<std::shared_ptr<db::Database>> pushers;
    // One client per player, so the pushes come from separate connections to the database rather
    // than from the watcher's.
    for (int i = 0; i < 30; ++i) pushers.push_back(connect());
    std::vector<double> latencies;
    int round = 0;
    for (auto _ : state) {
        const int player = round % 30;
        // Counts start at 11 and stay within 10 to 1009. A player's next turn comes 30 rounds
        // later, so P0 sends 11, then 41. The new value always differs from the last one and from
        // the seeded 0 to 2, so an old entry cannot end the wait early.
        const int count = 10 + (++round % 1000);
        const std::string name = "P" + std::to_string(player);
        const auto start = SteadyClock::now();
        pushers[size_t(player)]->at("Lobby5/Room/Game/players/" + std::to_string(player))
            .transaction([&](const db::Snapshot&) -> std::optional<std::string> {
                // The value read is ignored, so running this function again for a retry yields the
                // same text.
                return toJson(Players{name, "12/03/2024/09:31", 2000, count});
            }, {});
        // Entries have the form name/count, so the first push is looked for as "P0/11".
        const std::string wanted = name + "/" + std::to_string(count);
        watcher.until([&] { return std::find(game.Resultat_Origine.begin(), game.Resultat_Origine.end(), wanted) != game.Resultat_Origine.end(); });
        // Includes the wait for the next frame, as the entry is only looked for between steps.
        latencies.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    // The percentiles below are read by position and need sorted values: with 300 samples they are
    // entries 150 and 297.
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
}

void BM_ThirtyPlayersPush_Local(benchmark::State& state) {
    auto tree = db::LocalTree::open({});
    // Every client shares the one tree in this process, so no server is involved in the figure.
    thirtyPlayersPush(state, [&] { return tree->connect(); });
}
// 300 rounds give each of the 30 players ten pushes.
BENCHMARK(BM_ThirtyPlayersPush_Local)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

void BM_ThirtyPlayersPush_SahmDb(benchmark::State& state) {
    OpenServer open;
    if (!open.server) return state.SkipWithError("sahm-db did not start");
    thirtyPlayersPush(state, [&] { return db::RestDatabase::create({open.server->url()}); });
}
BENCHMARK(BM_ThirtyPlayersPush_SahmDb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// One room entry written plainly, and on condition of the version read before it.
void BM_EntryWrite_SahmDb(benchmark::State& state) {
    OpenServer open;
    if (!open.server) return state.SkipWithError("sahm-db did not start");
    auto client = db::RestDatabase::create({open.server->url()});
    write(*client, "Lobby5/Room/Game", roomJson("Room", 30));
    // Argument 0 measures the plain write, 1 the conditional one.
    const bool conditional = state.range(0) == 1;
    db::Reference entry = client->at("Lobby5/Room/Game/players/3");
    int n = 0;
    for (auto _ : state) {
        // The number rises each turn, so no write repeats the value already stored.
        const std::string value = toJson(Players{"P3", "12/03/2024/09:31", 2, ++n});
        bool done = false;
        if (conditional)
            entry.transaction([&](const db::Snapshot&) -> std::optional<std::string> { return value; },
                              [&](const db::TransactionResult& r) {
                                  if (!r.committed()) state.SkipWithError("the conditional write did not commit");
                                  // Set on failure as well, or the wait below would never end.
                                  done = true;
                              });
        else
            entry.setJson(value, [&](const db::WriteResult&) { done = true; });
        while (!done) {
            completions().drain();
            // A shorter sleep than in the other waits, because it is part of a time measured in
            // microseconds.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
}
BENCHMARK(BM_EntryWrite_SahmDb)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A chat of `range` messages on screen; the frame in which one more arrives.
void BM_ChatOneMoreMessage(benchmark::State& state) {
    settingsForBench();
    auto tree = db::LocalTree::open({});
    Game watcher(tree->connect(), "Me");
    Chat_Manager& chat = *watcher.engine->FindObjectOfType<Chat_Manager>(true);
    chat.gameObject().SetActive(true);
    Chat history;
    for (int i = 0; i < state.range(0); ++i) history.Messages.push_back("Other_message number " + std::to_string(i));
    // The whole history is shown and given a frame before timing starts, so the loop pays only for
    // what each further message costs.
    chat.Update_Chat(history);
    watcher.engine->step(0.02);
    for (auto _ : state) {
        // The history keeps growing, so later turns work on a longer chat. The size is read before
        // the push, making the first added text "Other_one more 1000".
        history.Messages.push_back("Other_one more " + std::to_string(history.Messages.size()));
        chat.Update_Chat(history);
        watcher.engine->step(0.02);
    }
    state.counters["bubbles"] = double(chat.instintiated_List.size());
}
BENCHMARK(BM_ChatOneMoreMessage)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same frame when every bubble is made again, as a rebuild from scratch would.
void BM_ChatRebuildAll(benchmark::State& state) {
    settingsForBench();
    auto tree = db::LocalTree::open({});
    Game watcher(tree->connect(), "Me");
    Chat_Manager& chat = *watcher.engine->FindObjectOfType<Chat_Manager>(true);
    chat.gameObject().SetActive(true);
    Chat history;
    for (int i = 0; i < state.range(0); ++i) history.Messages.push_back("Other_message number " + std::to_string(i));
    for (auto _ : state) {
        history.Messages.push_back("Other_one more " + std::to_string(history.Messages.size()));
        // Emptying the chat first leaves Update_Chat nothing to keep, so it must make a bubble for
        // the full history; the clearing is timed as well.
        chat.Destroy_Chat();
        chat.Update_Chat(history);
        watcher.engine->step(0.02);
    }
}
BENCHMARK(BM_ChatRebuildAll)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
