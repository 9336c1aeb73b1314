// The crash trial's writer: starts as the game does (leftovers of cut writes
// removed, the progress read back), then saves the progress again and again
// through the global state's own save, printing "ack N" once save N returned.
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "records/Progress.h"

#include <atomic>
#include <cstdio>
#include <string>

using namespace sahm;

namespace {

// Three levels of forty grids, all started: some tens of kilobytes, like a
// player's well-used file. The save number is the first grid's correct count.
PlayerData progressNumbered(int32_t number) {
    PlayerData data;
    data.levelInfos.resize(3);
    for (LevelInfo& level : data.levelInfos) {
        level.chabakaInfos.resize(40);
        for (ChabakaInfo& grid : level.chabakaInfos) {
            grid.CharactersSaved = std::vector<std::string>(24, "ب");
            grid.TotalCharacters = 24;
            grid.TotalCorrectCharacters = 12;
        }
    }
    data.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters = number;
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    files::setDataFolder(argv[1]);
    const int saves = std::stoi(argv[2]);
    std::atomic<bool> saved{false};
    Log::setSink([&](LogLevel, std::string_view line) {
        if (line == "DataSaved saved in game") saved = true;
    });
    files::removeLeftoverTemporaries(argv[1]);

    int32_t number = 0;
    if (auto text = files::readFile(files::dataFolder() + "/CharactersSaved2.json")) {
        PlayerData read;
        if (!fromJson(*text, read) || read.levelInfos.empty() || read.levelInfos[0].chabakaInfos.empty()) return 3;
        number = read.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters;
    }

    Engine engine;
    Persistent& state = engine.create("Persistent").AddComponent<Persistent>();
    for (int i = 0; i < saves; ++i) {
        state.playerData = progressNumbered(++number);
        saved = false;
        // Asked as the board asks, then written at the end of the frame, as in the game.
        state.SaveDataSavedInGame();
        engine.step(1.0 / 60);
        state.FlushDataSaved();  // the writer thread has it; acknowledged once on disk
        if (!saved) return 4;
        std::printf("ack %d\n", number);
        std::fflush(stdout);
    }
    return 0;
}
