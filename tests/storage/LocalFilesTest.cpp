#include "flow/Persistent.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "records/Progress.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace sahm;

namespace {

struct LocalFiles : ::testing::Test {
    test::TempFolder folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        clock->setUtc(2026, 3, 5, 10, 0);
        clock::setWall(clock);
    }
    void TearDown() override {
        engine.reset();
        clock::setWall(nullptr);
    }

    // A fresh run of the game: the start scene creates the global state.
    Persistent& start() {
        engine = std::make_unique<Engine>();
        Persistent& state = engine->create("Persistent").AddComponent<Persistent>();
        engine->step(0.016);
        return state;
    }

    static void enterRoom(Persistent& state, const std::string& room, int level, int grid) {
        state.MyRoomName = room;
        state.chabaka_Proposed.Level_Number = level;
        state.chabaka_Proposed.Chabaka_Number = grid;
    }
};

}  // namespace

TEST_F(LocalFiles, progress_is_written_compact_and_whole) {
    Persistent& state = start();
    state.playerData.levelInfos.resize(1);
    state.playerData.levelInfos[0].chabakaInfos.resize(2);
    state.playerData.levelInfos[0].chabakaInfos[1].CharactersSaved = std::vector<std::string>{"ب", ""};
    state.playerData.levelInfos[0].chabakaInfos[1].TotalCharacters = 2;
    LogCapture log;
    state.SaveDataSavedInGame();
    engine->step(0.016);
    files::waitForWrites();  // the writer thread logs once the bytes are on disk
    EXPECT_TRUE(log.contains("DataSaved saved in game"));
    EXPECT_EQ(*files::readFile(folder.file("CharactersSaved2.json")),
              "{\"levelInfos\":[{\"chabakaInfos\":[{\"CharactersSaved\":[],\"TotalCharacters\":0,"
              "\"TotalCorrectCharacters\":0},{\"CharactersSaved\":[\"ب\",\"\"],\"TotalCharacters\":2,"
              "\"TotalCorrectCharacters\":0}]}]}");

    state.chabakaData.level.resize(1);
    state.SaveChabakaToGame();
    EXPECT_TRUE(log.contains("ChabakaData saved in game"));
    EXPECT_EQ(*files::readFile(folder.file("chabakaData.json")), "{\"level\":[{\"chabaka\":[]}]}");
}

TEST_F(LocalFiles, a_failed_write_says_so_and_leaves_no_partial_file) {
    Persistent& state = start();
    // A folder in the file's place makes the final rename fail, even for root.
    std::filesystem::create_directory(folder.file("CharactersSaved2.json"));
    state.playerData.levelInfos.resize(3);
    LogCapture log;
    state.SaveDataSavedInGame();
    engine->step(0.016);
    files::waitForWrites();
    EXPECT_FALSE(log.contains("DataSaved saved in game"));
    EXPECT_TRUE(log.contains("cannot write"));
    EXPECT_EQ(state.playerData.levelInfos.size(), 3u);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

    // The next save writes the records whole once the way is clear.
    std::filesystem::remove(folder.file("CharactersSaved2.json"));
    state.SaveDataSavedInGame();
    engine->step(0.016);
    PlayerData read;
    ASSERT_TRUE(fromJson(*files::readFile(folder.file("CharactersSaved2.json")), read));
    EXPECT_EQ(read.levelInfos.size(), 3u);
}

// A check asks for a save and so does the wiring before it; the disk sees one
// write at the end of the frame, holding the last of them, and none for a
// save that would write the same bytes again.
TEST_F(LocalFiles, saves_asked_for_within_one_frame_are_written_once_at_its_end) {
    Persistent& state = start();
    state.playerData.levelInfos.resize(1);
    state.playerData.levelInfos[0].chabakaInfos.resize(1);
    auto& grid = state.playerData.levelInfos[0].chabakaInfos[0];
    LogCapture log;
    for (int correct = 1; correct <= 3; ++correct) {
        grid.TotalCorrectCharacters = correct;
        state.SaveDataSavedInGame();
    }
    EXPECT_FALSE(files::exists(folder.file("CharactersSaved2.json"))) << "nothing is written before the frame ends";
    engine->step(0.016);
    PlayerData read;
    ASSERT_TRUE(fromJson(*files::readFile(folder.file("CharactersSaved2.json")), read));
    EXPECT_EQ(read.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters, 3);
    EXPECT_EQ(log.count("DataSaved saved in game"), 1u);

    // The same bytes again are not written again; a change is.
    auto stamp = std::filesystem::last_write_time(folder.file("CharactersSaved2.json"));
    std::filesystem::last_write_time(folder.file("CharactersSaved2.json"), stamp - std::chrono::hours(1));
    state.SaveDataSavedInGame();
    engine->step(0.016);
    files::waitForWrites();
    EXPECT_EQ(std::filesystem::last_write_time(folder.file("CharactersSaved2.json")), stamp - std::chrono::hours(1));
    grid.TotalCorrectCharacters = 4;
    state.SaveDataSavedInGame();
    engine.reset();  // leaving the game writes what the last frame asked for
    ASSERT_TRUE(fromJson(*files::readFile(folder.file("CharactersSaved2.json")), read));
    EXPECT_EQ(read.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters, 4);
}

// The board's wiring asks for its saves from the end of the frame that built
// the cells: they still share one write, handed over at the end of that same
// frame (the disk works while the next one draws the board), and a save asked
// for by the next frame is a write of its own.
TEST_F(LocalFiles, saves_asked_at_the_end_of_a_frame_are_written_at_the_end_of_that_frame) {
    Persistent& state = start();
    state.playerData.levelInfos.resize(1);
    state.playerData.levelInfos[0].chabakaInfos.resize(1);
    auto& grid = state.playerData.levelInfos[0].chabakaInfos[0];
    const std::string file = folder.file("CharactersSaved2.json");
    auto wiring = [](Persistent& state, ChabakaInfo& grid) -> Task {
        co_await EndOfFrame{};
        grid.TotalCorrectCharacters = 2;
        state.SaveDataSavedInGame();
        grid.TotalCorrectCharacters = 3;
        state.SaveDataSavedInGame();
    };
    LogCapture log;
    grid.TotalCorrectCharacters = 1;
    state.SaveDataSavedInGame();  // asked before the frame's end-of-frame routines
    state.StartCoroutine(wiring(state, grid));
    engine->step(0.016);
    PlayerData read;
    ASSERT_TRUE(fromJson(*files::readFile(file), read)) << "written with the frame that asked";
    EXPECT_EQ(read.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters, 3);
    EXPECT_EQ(log.count("DataSaved saved in game"), 1u);

    grid.TotalCorrectCharacters = 4;
    state.SaveDataSavedInGame();
    engine->step(0.016);
    ASSERT_TRUE(fromJson(*files::readFile(file), read));
    EXPECT_EQ(read.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters, 4);
    EXPECT_EQ(log.count("DataSaved saved in game"), 2u);
}

// The frame hands the save to the writer thread and goes on; the state going
// away right after still leaves the file holding it, and so does a save asked
// for in the very last frame.
TEST_F(LocalFiles, a_save_asked_just_before_the_state_goes_away_reaches_the_disk) {
    const std::string file = folder.file("CharactersSaved2.json");
    auto onDisk = [&] {
        std::ifstream in(file, std::ios::binary);  // not files::readFile, which waits for the writer
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (bool lastFrameEnded : {true, false}) {
        Persistent& state = start();
        state.playerData.levelInfos.resize(1);
        state.playerData.levelInfos[0].chabakaInfos.resize(1);
        for (int correct = 1; correct <= 20; ++correct) {
            state.playerData.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters = correct;
            state.SaveDataSavedInGame();
            if (lastFrameEnded || correct < 20) engine->step(0.016);
        }
        const std::string expected = toJson(state.playerData);
        engine.reset();
        EXPECT_EQ(onDisk(), expected) << (lastFrameEnded ? "handed to the writer" : "asked in the last frame");
    }
}

TEST_F(LocalFiles, the_same_room_grid_on_the_same_day_reuses_its_entry_and_letters) {
    Persistent& state = start();
    enterRoom(state, "Alpha", 3, 12);
    state.Find_Current_ChabakaInfo();
    ASSERT_NE(state.Current_ChabakaInfo, nullptr);
    state.Current_ChabakaInfo->CharactersSaved = std::vector<std::string>{"س"};

    enterRoom(state, "Alpha", 3, 13);
    state.Find_Current_ChabakaInfo();
    enterRoom(state, "Alpha", 3, 12);
    state.Find_Current_ChabakaInfo();

    ASSERT_EQ(state.rooms_Historic.room_Played.size(), 2u);
    EXPECT_EQ(state.rooms_Historic.room_Played[0].Name, "Alpha_3_12");
    EXPECT_EQ(state.rooms_Historic.room_Played[1].Name, "Alpha_3_13");
    EXPECT_EQ(state.rooms_Historic.room_Played[0].Time, "05");
    EXPECT_EQ(state.Current_ChabakaInfo, &state.rooms_Historic.room_Played[0].chabakaInfo);
    EXPECT_EQ(state.Current_ChabakaInfo->CharactersSaved->at(0), "س");

    // The new entry reached the file, indented over several lines.
    std::string text = *files::readFile(folder.file("Hystorica.json"));
    EXPECT_NE(text.find('\n'), std::string::npos);
    Rooms_Historic read;
    ASSERT_TRUE(fromJson(text, read));
    EXPECT_EQ(read.room_Played.size(), 2u);
}

TEST_F(LocalFiles, only_the_day_of_the_month_is_compared) {
    Persistent& state = start();
    enterRoom(state, "Beta", 6, 0);
    state.Find_Current_ChabakaInfo();
    EXPECT_EQ(state.rooms_Historic.room_Played[0].Name, "Beta_6_0");

    clock->setUtc(2026, 4, 5, 23, 0);  // the 5th again, a month later, no restart between
    state.Find_Current_ChabakaInfo();
    EXPECT_EQ(state.rooms_Historic.room_Played.size(), 1u);

    clock->setUtc(2026, 4, 6, 0, 1);  // after midnight: a fresh, empty entry
    state.Find_Current_ChabakaInfo();
    ASSERT_EQ(state.rooms_Historic.room_Played.size(), 2u);
    EXPECT_EQ(state.rooms_Historic.room_Played[1].Time, "06");
    EXPECT_FALSE(state.Current_ChabakaInfo->CharactersSaved.has_value());
}

TEST_F(LocalFiles, a_new_run_drops_entries_of_other_days_in_memory_only) {
    {
        Persistent& state = start();
        enterRoom(state, "Gamma", 1, 1);
        state.Find_Current_ChabakaInfo();
    }
    std::string before = *files::readFile(folder.file("Hystorica.json"));
    clock->setUtc(2026, 3, 6, 9, 0);
    LogCapture log;
    Persistent& next = start();
    EXPECT_TRUE(log.contains("Rooms_Historic Loaded"));
    EXPECT_TRUE(next.rooms_Historic.room_Played.empty());
    EXPECT_EQ(next.Today, "06");
    EXPECT_EQ(*files::readFile(folder.file("Hystorica.json")), before);
}

TEST_F(LocalFiles, a_broken_history_file_is_neither_loaded_nor_pruned) {
    for (std::string broken : {std::string("{\"room_Played\":[{\"Name\":\"A_0_0\",\"Ti"), std::string("\x00\xff", 2),
                               std::string("[1,2,3]"), std::string("")}) {
        files::atomicWrite(folder.file("Hystorica.json"), broken);
        LogCapture log;
        Persistent& state = start();
        EXPECT_FALSE(log.contains("Rooms_Historic Loaded"));
        EXPECT_TRUE(state.rooms_Historic.room_Played.empty());
        EXPECT_EQ(*files::readFile(folder.file("Hystorica.json")), broken);
    }
}

TEST_F(LocalFiles, repeated_saves_write_exactly_the_records_json) {
    Persistent& state = start();
    state.playerData.levelInfos.resize(3);
    for (auto& level : state.playerData.levelInfos) level.chabakaInfos.resize(4);
    // Read once the frame that asked for the save has ended.
    auto saved = [&] {
        engine->step(0.016);
        return *files::readFile(folder.file("CharactersSaved2.json"));
    };

    state.SaveDataSavedInGame();
    EXPECT_EQ(saved(), toJson(state.playerData));

    // Change one grid, then the shape, then a record back to what it was.
    auto& grid = state.playerData.levelInfos[1].chabakaInfos[2];
    grid.CharactersSaved = std::vector<std::string>{"ق", "\"", ""};
    grid.TotalCharacters = 3;
    state.SaveDataSavedInGame();
    EXPECT_EQ(saved(), toJson(state.playerData));

    grid.TotalCorrectCharacters = 1;
    state.playerData.levelInfos.resize(2);
    state.playerData.levelInfos[0].chabakaInfos.pop_back();
    state.SaveDataSavedInGame();
    EXPECT_EQ(saved(), toJson(state.playerData));

    state.playerData = PlayerData{};
    state.SaveDataSavedInGame();
    EXPECT_EQ(saved(), "{\"levelInfos\":[]}");
}
