/*
 * Drives a player's progress between the shared state, the database node New_Data_Saved/player-7
 * and the progress file on the phone. The fixture launches the start scene and signs in a player;
 * a test then fills the state, asks for a save or a restore, lets the pending work settle and
 * compares both sides as JSON. Saving one grid takes its position from Demarage and its content
 * from the state, so both have to be set before the call. The last two tests reach the restore
 * through the panel, which adds its own texts and a delay counted in frames.
 */
#include "storage/Recuperation.h"

#include "flow/Demarage.h"
#include "platform/engine/Log.h"
#include "support/StartScene.h"

using namespace sahm;
using sahm::test::catalogueOf;
using sahm::test::progressOf;

namespace {

class CloudBackup : public test::StartScene {
protected:
    void SetUp() override {
        StartScene::SetUp();
        // The start scene creates the state, so the user and the catalogue can be filled in only
        // after this call.
        launch();
        state().UserID = "player-7";
        state().chabakaData = catalogueOf({3, 4});
    }

    // A missing node gives no value, while a node that cannot be parsed records a test failure and
    // still returns a PlayerData, so that failure does not pass for an absent backup.
    std::optional<PlayerData> backup() {
        auto json = read("New_Data_Saved/player-7");
        if (!json) return std::nullopt;
        PlayerData data;
        EXPECT_TRUE(fromJson(*json, data));
        return data;
    }

    // The save call takes no arguments: it goes by the level and grid set here first, both counted
    // from zero. Settling before the return lets the caller read the database at once.
    void leaveGrid(int level, int grid) {
        Demarage::shared(*engine).LevelNumber = level;
        Demarage::shared(*engine).ChabakaNumber = grid;
        state().Save_One_DataSaved_In_Firebase();
        settle();
    }

    static ChabakaInfo typed(std::vector<std::string> letters, int correct) {
        ChabakaInfo info;
        // Count the letters before the next line moves them out of the vector.
        info.TotalCharacters = static_cast<int32_t>(letters.size());
        info.CharactersSaved = std::move(letters);
        info.TotalCorrectCharacters = correct;
        return info;
    }
};

}  // namespace

TEST_F(CloudBackup, leaving_a_grid_with_internet_writes_that_grid_alone) {
    // Store a full backup first, so that the later comparison can show which grids a single-grid
    // save left alone.
    state().playerData = progressOf({5, 5});
    state().Save_All_DataSaved_In_Firebase();
    settle();
    ASSERT_TRUE(backup());

    state().play_Method = Persistent::Play_Method::With_Internet;
    state().playerData.levelInfos[1].chabakaInfos[2] = typed({"ك", "ت", "ا", "ب"}, 3);
    // Typed but not left yet: stays on the phone only.
    state().playerData.levelInfos[0].chabakaInfos[4] = typed({"م"}, 1);
    LogCapture log;
    leaveGrid(1, 2);
    EXPECT_TRUE(log.contains("Level 1/2 added to Firebase"));

    // Built afresh with 1/2 as its one filled grid. Comparing the whole progress therefore also
    // fails if 0/4, typed above but not left, slipped into the backup.
    PlayerData expected = progressOf({5, 5});
    expected.levelInfos[1].chabakaInfos[2] = typed({"ك", "ت", "ا", "ب"}, 3);
    EXPECT_EQ(toJson(*backup()), toJson(expected));
    // The grid can also be read at a path of its own, with the level and grid indices as keys.
    EXPECT_TRUE(read("New_Data_Saved/player-7/levelInfos/1/chabakaInfos/2"));
}

TEST_F(CloudBackup, nothing_goes_to_the_database_without_internet_or_outside_the_progress) {
    state().playerData = progressOf({5, 5});
    state().playerData.levelInfos[0].chabakaInfos[0] = typed({"ن"}, 1);
    // 0/0 exists in this progress and the player has a key, so the play mode is what holds this
    // write back.
    leaveGrid(0, 0);
    EXPECT_FALSE(backup());

    state().play_Method = Persistent::Play_Method::With_Internet;
    LogCapture log;
    // With two levels of five grids, 2/0 is one past the last level and 0/5 one past the last
    // grid; the other two pairs are negative. The log must name the refused pair as it was given.
    for (auto [level, grid] : {std::pair{2, 0}, std::pair{0, 5}, std::pair{-1, 0}, std::pair{0, -3}}) {
        leaveGrid(level, grid);
        EXPECT_TRUE(log.contains("Saving " + std::to_string(level) + "/" + std::to_string(grid) + " in Firebase failed"));
    }
    EXPECT_FALSE(backup());

    // A player who never signed in has no key to write under.
    state().UserID.clear();
    // The capture was opened after the first 0/0 attempt, so the message expected next can come
    // only from this call.
    leaveGrid(0, 0);
    EXPECT_TRUE(log.contains("Saving 0/0 in Firebase failed"));
}

TEST_F(CloudBackup, a_sign_in_restore_takes_the_backup_only_when_there_is_one) {
    const PlayerData onPhone = progressOf({3, 4});
    struct Case {
        const char* what;
        std::string stored;  // "null": no backup
        bool taken;
    } cases[] = {
        {"a backup", toJson(progressOf({1, 1, 6})), true},
        {"no backup", "null", false},
        {"a backup without a level", "{\"levelInfos\":[]}", false},
    };
    // The node and the progress are both set again for every case, so no case depends on the one
    // before. The last case is valid JSON with an empty level list, and it must leave the phone's
    // progress alone just as a missing backup does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("New_Data_Saved/player-7", c.stored);
        state().playerData = onPhone;
        state().Load_DataSaved_From_Firebase();
        settle();
        frames(2);
        if (c.taken) {
            // The backup wins whole; the catalogue's grids it lacks get slots.
            ASSERT_EQ(state().playerData.levelInfos.size(), 3u);
            // The backup has 1, 1 and 6 grids and the catalogue 3 and 4. Level 0 grows from 1 to
            // 3, level 1 from 1 to 4, and level 2 keeps its 6 although the catalogue has no such
            // level.
            EXPECT_EQ(state().playerData.levelInfos[0].chabakaInfos.size(), 3u);
            EXPECT_EQ(state().playerData.levelInfos[1].chabakaInfos.size(), 4u);
            EXPECT_EQ(state().playerData.levelInfos[2].chabakaInfos.size(), 6u);
        } else {
            EXPECT_EQ(toJson(state().playerData), toJson(onPhone));
        }
    }
}

TEST_F(CloudBackup, the_restore_panel_restores_then_hides_and_leaves_the_file_for_the_next_check) {
    // The file starts with no letters while the backup has grid 1/3 filled. That difference lets
    // the end of the test tell a restored state from a rewritten file.
    files::atomicWrite(folder.file("CharactersSaved2.json"), toJson(progressOf({3, 4})));
    PlayerData saved = progressOf({3, 4});
    saved.levelInfos[1].chabakaInfos[3] = typed({"ب", "ا", "ب"}, 3);
    write("New_Data_Saved/player-7", toJson(saved));

    GameObject& panel = find("Canvas/RestorePanel");
    Recuperation& restore = component<Recuperation>("Canvas/RestorePanel");
    panel.SetActive(true);
    restore.Load_Data_lost();
    // No frame has run since the call, so the waiting text and the slider must be set by the call
    // itself.
    EXPECT_EQ(restore.text->text, restore.EnCours);
    EXPECT_TRUE(restore.SliderObject->activeSelf());
    ASSERT_TRUE(runUntil([&] { return restore.text->text == restore.Ok; }));
    EXPECT_FALSE(restore.SliderObject->activeSelf());
    EXPECT_EQ(toJson(state().playerData), toJson(saved));
    EXPECT_EQ(files::readFile(folder.file("CharactersSaved2.json")), toJson(progressOf({3, 4})));

    // These two waits bracket the delay: the panel is still up 60 frames after the success text
    // and gone by 130.
    frames(60);
    EXPECT_TRUE(panel.activeSelf());
    frames(70);
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(CloudBackup, the_restore_panel_keeps_waiting_when_there_is_no_backup) {
    state().playerData = progressOf({3, 4});
    GameObject& panel = find("Canvas/RestorePanel");
    Recuperation& restore = component<Recuperation>("Canvas/RestorePanel");
    panel.SetActive(true);
    restore.Load_Data_lost();
    settle();
    // Longer than the 130 frames within which a successful restore hides the panel, so a panel
    // that closed without a backup would be noticed.
    frames(200);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(restore.text->text, restore.EnCours);
    EXPECT_TRUE(restore.SliderObject->activeSelf());
    EXPECT_EQ(toJson(state().playerData), toJson(progressOf({3, 4})));
}
