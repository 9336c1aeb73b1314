/*
 * Plays the start of the game headless, from the player's choice of how to play until the game
 * scene is active or the loader stops, and checks what is then in memory, in the phone's files and
 * in the database. Tests lay out files and database nodes first, then call launch() and then
 * choose(), because launch() builds a new engine and with it a new Persistent. The data folder and
 * the database outlive a launch, so table-driven tests set what they depend on again at the top of
 * each round. Whole records are compared through toJson.
 */
#include "storage/DataSaved_Loader.h"
#include "storage/ProgressPadding.h"

#include "platform/engine/Log.h"
#include "platform/net/TestServer.h"
#include "support/StartScene.h"

using namespace sahm;
using sahm::test::catalogueOf;
using sahm::test::progressOf;

namespace {

class StartupLoader : public test::StartScene {
protected:
    std::string progressFile() const { return folder.file("CharactersSaved2.json"); }
    std::string catalogueFile() const { return folder.file("chabakaData.json"); }

    // Looked up on every call, since launch() destroys the engine that owned the previous loader.
    DataSaved_Loader& loader() { return component<DataSaved_Loader>("Canvas/DSP"); }
    // GoogleTest evaluates the `<< info()` of an assertion only when it fails; once the game scene
    // has replaced the start scene there is no status text to find.
    std::string info() { return text(std::string(loadingPanel) + "Info"); }
    bool retryShown() { return find(std::string(loadingPanel) + "RetryButton").activeInHierarchy(); }

    // The player picks a way of playing; `userId` stands for a signed-in player.
    void choose(Persistent::Play_Method method, const std::string& userId = "player-1") {
        // Set before Play() or Passe(), so the id is there for whatever they start. Choosing to
        // play without internet sets it too.
        state().UserID = userId;
        if (method == Persistent::Play_Method::With_Internet)
            state().Play();
        else
            state().Passe();
    }

    // False both when the loader has not stopped in time and when it stopped with another text.
    // The text is read only after a stop, so a status that merely passes by does not count.
    bool stopsWith(const std::string& status) {
        return runUntil([&] { return loader().stopped(); }) && info() == status;
    }

    // One grid with a single saved letter out of four, the rest not started. The indexes are not
    // checked: `level` must be 0 or 1 and `grid` 0 to 4.
    static PlayerData played(int level, int grid, const std::string& letter) {
        PlayerData data = progressOf({5, 5});
        data.levelInfos[level].chabakaInfos[grid].CharactersSaved = std::vector<std::string>{letter};
        data.levelInfos[level].chabakaInfos[grid].TotalCharacters = 4;
        return data;
    }
};

}  // namespace

// The catalogue used here has 3 and 4 grids and every progress has 5 slots per level, so no slots
// need adding and the loaded progress can be compared with its source exactly.
TEST_F(StartupLoader, the_progress_comes_from_the_first_source_that_has_one) {
    // The phone's progress and the backup differ in level, grid and letter, so the result tells
    // which of the two was taken.
    const PlayerData onPhone = played(0, 1, "ب");
    const PlayerData inBackup = played(1, 2, "ج");
    // Equal to the template that SetUp() ships, so it is what a start without any earlier progress
    // must give.
    const PlayerData blank = progressOf({5, 5});
    using M = Persistent::Play_Method;
    struct Case {
        const char* what;
        M method;
        bool fileOnPhone;
        bool backup;
        PlayerData expected;
        std::optional<PlayerData> fileAfter;    // nothing: no progress file
        std::optional<PlayerData> backupAfter;  // nothing: no backup
    } cases[] = {
        {"first start without internet: the template, saved", M::Without_Internet, false, true, blank, blank, inBackup},
        {"the progress file, whatever the way of playing", M::With_Internet, true, true, onPhone, onPhone, inBackup},
        {"no file, with internet: the backup, saved", M::With_Internet, false, true, inBackup, inBackup, inBackup},
        {"no file, no backup: the template becomes the backup", M::With_Internet, false, false, blank, std::nullopt,
         blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A progress file saved by the round before would otherwise be found first and decide this
        // one. Removing a file that is not there is no error.
        std::filesystem::remove(progressFile());
        // Clears the backup of the round before; the last case counts on finding none.
        write("New_Data_Saved/player-1", "null");
        write("chabakaData", toJson(catalogueOf({3, 4})));
        if (c.fileOnPhone) files::atomicWrite(progressFile(), toJson(onPhone));
        if (c.backup) write("New_Data_Saved/player-1", toJson(inBackup));
        launch();
        choose(c.method);
        ASSERT_TRUE(runUntil([&] { return inGame(); })) << info();
        EXPECT_EQ(toJson(state().playerData), toJson(c.expected));
        EXPECT_EQ(state().etat_DS, Persistent::Etat_DS::Loaded);
        EXPECT_EQ(state().etat_ChabakaData, Persistent::Etat_ChabakaData::Loaded);
        // The game scene can be active while the backup is still being written, so the database
        // has to finish before it is read.
        settle();
        auto file = files::readFile(progressFile());
        // No value on the right means that the file must not exist, as in the last case, where the
        // blank progress goes to the database only.
        EXPECT_EQ(file, c.fileAfter ? std::optional(toJson(*c.fileAfter)) : std::nullopt);
        auto backup = read("New_Data_Saved/player-1");
        // Must hold before the contents are compared, because `*c.backupAfter` below may be read
        // only if it has a value.
        ASSERT_EQ(backup.has_value(), c.backupAfter.has_value());
        if (backup) {
            PlayerData stored;
            // Parsed and written again, so that the comparison is about content and not about how
            // the database lays out its JSON.
            ASSERT_TRUE(fromJson(*backup, stored));
            EXPECT_EQ(toJson(stored), toJson(*c.backupAfter));
        }
    }
}

TEST_F(StartupLoader, progress_already_in_memory_is_kept_and_the_catalogue_is_read_again) {
    files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4})));
    files::atomicWrite(progressFile(), toJson(progressOf({5, 5})));
    launch();
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(runUntil([&] { return inGame(); }));

    // Back at the start scene, as the game scene's menu does; the grid played meanwhile stays.
    state().playerData.levelInfos[1].chabakaInfos[3].TotalCorrectCharacters = 2;
    // Loads the scene in the same engine. launch() would make a new engine, and the progress in
    // memory would be gone.
    engine->scenes.LoadScene("Persistent");
    frames(3);
    // A third level is added, so a level count of 3 below can come only from reading the file
    // again.
    files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4, 2})));
    // Created after the first start, so that only the second one can supply the expected line.
    LogCapture log;
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(runUntil([&] { return inGame(); }));
    EXPECT_EQ(state().playerData.levelInfos[1].chabakaInfos[3].TotalCorrectCharacters, 2);
    EXPECT_EQ(state().chabakaData.level.size(), 3u);
    EXPECT_TRUE(log.contains("Chabaka Exist"));
}

// The data folder is new for each test, so there is no catalogue on the phone and the loader has
// to ask the database.
TEST_F(StartupLoader, a_catalogue_from_the_database_is_saved_on_the_phone) {
    write("chabakaData", toJson(catalogueOf({3, 4})));
    LogCapture log;
    launch();
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(runUntil([&] { return inGame(); }));
    EXPECT_TRUE(log.contains("Chabaka Not Exist"));
    EXPECT_EQ(files::readFile(catalogueFile()), toJson(catalogueOf({3, 4})));
    EXPECT_EQ(toJson(state().chabakaData), toJson(catalogueOf({3, 4})));
}

// Levels and grids count from 0, so a last level of n grids ends with grid n - 1. A hosted {3, 4,
// 2} ends with level 2, grid 1, and {3, 5} with level 1, grid 4.
TEST_F(StartupLoader, the_probe_tells_whether_the_hosted_catalogue_has_one_grid_or_level_more) {
    // The phone's catalogue ends with grid 3 of level 1.
    struct Case {
        const char* what;
        std::vector<int> hosted;
        int newLevel, newGrid;
    } cases[] = {
        {"one grid more in the last level", {3, 5}, 1, 4},
        {"a new level", {3, 4, 2}, 2, 1},
        {"nothing new", {3, 4}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4})));
        write("chabakaData", toJson(catalogueOf(c.hosted)));
        launch();
        choose(Persistent::Play_Method::Without_Internet);
        ASSERT_TRUE(runUntil([&] { return inGame(); })) << info();
        // The old pair describes the phone's catalogue and is the same in each case; the new pair
        // describes the hosted one.
        EXPECT_EQ(state().OldLastLevel, 1);
        EXPECT_EQ(state().OldLastChabaka, 3);
        EXPECT_EQ(state().NewLastLevel, c.newLevel);
        EXPECT_EQ(state().NewLastChabaka, c.newGrid);
    }
}

TEST_F(StartupLoader, without_a_connection_the_game_starts_without_the_comparison) {
    settings().set("connectionCheck", sahm::testing::closedAddress());
    files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4})));
    write("chabakaData", toJson(catalogueOf({3, 4, 1})));
    // The address above is already a closed one in SetUp(), so taking away localTree is what sets
    // this start apart from the others. The database connection itself was made before and stays.
    launch([](GameServices& s) { s.localTree = nullptr; });
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(runUntil([&] { return inGame(); })) << info();
    // The hosted catalogue ends with level 2 and the phone's with level 1, so a comparison would
    // have left 2 and 1 instead of 0 and 0.
    EXPECT_EQ(state().NewLastLevel, 0);
    EXPECT_EQ(state().OldLastLevel, 0);
}

// A backup that cannot be read must not pass for one that does not exist, since a missing backup
// leads to a blank progress. Both stops come without a retry button.
TEST_F(StartupLoader, with_internet_and_nothing_on_the_phone_it_stops_where_the_backup_cannot_be_had) {
    write("chabakaData", toJson(catalogueOf({3, 4})));
    {
        settings().set("connectionCheck", sahm::testing::closedAddress());
        launch([](GameServices& s) { s.localTree = nullptr; });
        choose(Persistent::Play_Method::With_Internet);
        EXPECT_TRUE(stopsWith("Internet Not Exist!!!"));
        EXPECT_FALSE(retryShown());
        EXPECT_TRUE(find(std::string(loadingPanel)).activeInHierarchy());
    }
    {
        // Fails only reads below the backup's node, so the catalogue can still be had. The size is
        // tested first because path[0] needs at least one part.
        tree->setFaults({std::chrono::milliseconds(0), [](db::LocalTree::Operation op, const db::Path& path) {
                             return op == db::LocalTree::Operation::Read && path.size() > 0 &&
                                    path[0] == "New_Data_Saved";
                         }});
        launch();
        choose(Persistent::Play_Method::With_Internet);
        EXPECT_TRUE(stopsWith("Error To Loading!!!"));
        EXPECT_FALSE(retryShown());
        // Half a second of game time, in which the loader must neither go on nor save a progress.
        frames(30);
        EXPECT_FALSE(inGame());
        EXPECT_FALSE(files::exists(progressFile()));
    }
}

TEST_F(StartupLoader, a_stuck_step_shows_a_message_and_a_retry_takes_it_again) {
    using Op = db::LocalTree::Operation;
    // Makes a test for reads at or below `prefix`. With {"chabakaData", "level"}, a read of
    // chabakaData/level/2 fails, while one of chabakaData alone is shorter than the prefix and
    // passes. The prefix is captured by value because the tree keeps using the returned function
    // after this call has ended.
    auto failReadsUnder = [](std::vector<std::string> prefix) {
        return [prefix](Op op, const db::Path& path) {
            if (op != Op::Read || path.size() < prefix.size()) return false;
            for (size_t i = 0; i < prefix.size(); ++i)
                if (path[i] != prefix[i]) return false;
            return true;
        };
    };
    struct Case {
        const char* what;
        bool catalogueOnPhone;
        db::LocalTree::Faults faults;
        std::string status;
    } cases[] = {
        {"the hosted catalogue cannot be read", false, {{}, failReadsUnder({"chabakaData"})},
         "Error To Loading Chabaka!!!"},
        {"the hosted catalogue does not answer", false, {std::chrono::seconds(3), {}}, "Error To Loading Chabaka!!!"},
        {"the probe for new grids fails", true, {{}, failReadsUnder({"chabakaData", "level"})},
         "Error To Checking New Chabaka!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree->setFaults({});
        // The round before ended with a successful retry, which can leave a catalogue on the
        // phone, and then the hosted one would not be needed.
        std::filesystem::remove(catalogueFile());
        write("chabakaData", toJson(catalogueOf({3, 4})));
        if (c.catalogueOnPhone) files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4})));
        launch();
        // Belongs to the loader of this launch, so it is set after launch() and before choose().
        // It is kept far below the three-second delay of the second case.
        loader().waitLimit = 0.5;
        tree->setFaults(c.faults);
        choose(Persistent::Play_Method::Without_Internet);
        ASSERT_TRUE(stopsWith(c.status)) << info();
        EXPECT_TRUE(retryShown());
        frames(10);
        EXPECT_FALSE(inGame());

        // The cause is removed before the tap, so the retried step can succeed and the start must
        // carry on to the game.
        tree->setFaults({});
        ASSERT_TRUE(tap(std::string(loadingPanel) + "RetryButton"));
        ASSERT_TRUE(runUntil([&] { return inGame(); })) << info();
        EXPECT_EQ(state().chabakaData.level.size(), 2u);
    }
}

TEST_F(StartupLoader, an_unreadable_progress_file_is_kept_aside_and_the_player_chooses_how_to_go_on) {
    files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4})));
    // Two grids started, the file cut short inside the second level: the first survives.
    PlayerData twoStarted = played(0, 1, "ب");
    twoStarted.levelInfos[0].chabakaInfos[3].CharactersSaved = std::vector<std::string>{"ج", ""};
    twoStarted.levelInfos[1].chabakaInfos[2].CharactersSaved = std::vector<std::string>{"د"};
    const std::string whole = toJson(twoStarted);
    // The three characters before the letter are `":[`, so the text ends in the middle of the
    // record of level 1, grid 2, right after `CharactersSaved` and before its closing quote.
    const std::string cut = whole.substr(0, whole.find("\"د\"") - 3);
    PlayerData firstLevel = twoStarted;
    // Grids 0 and 1 of the second level are complete before the cut, so they survive along with
    // the whole first level.
    firstLevel.levelInfos[1].chabakaInfos.resize(2);

    const std::string keepButton = std::string(loadingPanel) + "ProgressChoice/Card/KeepReadButton";
    const std::string blankButton = std::string(loadingPanel) + "ProgressChoice/Card/BlankButton";
    struct Case {
        const char* what;
        std::string content;
        bool keepRead;  // take what could be read, else a blank progress
        // Without a value nothing could be read, and the button for keeping what was read must
        // stay hidden.
        std::optional<PlayerData> readable;
    } cases[] = {
        {"no level, blank progress", "{\"levelInfos\":[]}", false, std::nullopt},
        {"cut at the start, blank progress", "{\"levelInfos\":[{\"chab", false, std::nullopt},
        {"cut short, what could be read", cut, true, firstLevel},
        {"cut short, blank progress all the same", cut, false, firstLevel},
        {"garbage in the middle", whole.substr(0, whole.find("\"د\"")) + "\x01\x02" + whole.substr(whole.find("\"د\"")),
         true, firstLevel},
    };
    int asideCopies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files::atomicWrite(progressFile(), c.content);
        launch();
        choose(Persistent::Play_Method::Without_Internet);
        ASSERT_TRUE(runUntil([&] { return loader().choosingProgress(); }));
        EXPECT_EQ(info(), "Error To Reading Progress!!!");
        EXPECT_FALSE(retryShown());
        EXPECT_TRUE(find(std::string(loadingPanel) + "ProgressChoice").activeInHierarchy());
        EXPECT_EQ(find(keepButton).activeInHierarchy(), c.readable.has_value());
        // Nothing is written while the player decides; the bytes are also kept aside.
        frames(10);
        EXPECT_FALSE(inGame());
        EXPECT_EQ(files::readFile(progressFile()), c.content);
        ASSERT_FALSE(loader().progressKeptAside().empty());
        EXPECT_EQ(files::readFile(loader().progressKeptAside()), c.content);
        // rfind with position 0 matches only at the start, so this is a prefix test: the copy lies
        // beside the progress file and its name goes on with ".broken".
        EXPECT_TRUE(loader().progressKeptAside().rfind(progressFile() + ".broken", 0) == 0);

        ASSERT_TRUE(tap(c.keepRead ? keepButton : blankButton));
        ASSERT_TRUE(runUntil([&] { return inGame(); })) << info();
        PlayerData expected = c.keepRead ? *c.readable : progressOf({5, 5});
        // The loader fills up missing slots for the catalogue. The two records left in level 1
        // become four, while the blank progress with five slots per level stays as it is.
        padProgress(expected, catalogueOf({3, 4}));
        EXPECT_EQ(toJson(state().playerData), toJson(expected));
        settle();
        auto saved = files::readFile(progressFile());
        ASSERT_TRUE(saved);
        PlayerData onDisk;
        ASSERT_TRUE(fromJson(*saved, onDisk));
        // Padding adds nothing to a progress that already has its slots, so the file may have been
        // saved before or after it.
        padProgress(onDisk, catalogueOf({3, 4}));
        EXPECT_EQ(toJson(onDisk), toJson(expected));
        // The same damaged bytes a second time share one copy kept aside.
        asideCopies = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            asideCopies += entry.path().filename().string().rfind("CharactersSaved2.json.broken", 0) == 0;
    }
    // The count is started anew in each round, so this is the total after the last one. Five cases
    // give four copies because the two "cut short" cases write the same bytes.
    EXPECT_EQ(asideCopies, 4);  // four different damaged files
}

TEST_F(StartupLoader, a_catalogue_without_levels_is_never_taken_or_saved) {
    // A damaged file on the phone is fetched again from the database.
    files::atomicWrite(catalogueFile(), "{\"level\":[]}");
    write("chabakaData", toJson(catalogueOf({3, 4})));
    launch();
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(runUntil([&] { return inGame(); })) << info();
    EXPECT_EQ(files::readFile(catalogueFile()), toJson(catalogueOf({3, 4})));

    // Nothing usable in the database either: the loader stops rather than save an empty catalogue.
    std::filesystem::remove(catalogueFile());
    write("chabakaData", "null");
    launch();
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(stopsWith("Error To Loading Chabaka!!!"));
    EXPECT_FALSE(files::exists(catalogueFile()));
    EXPECT_TRUE(retryShown());
}

TEST_F(StartupLoader, grids_the_progress_has_no_slot_for_get_not_started_records) {
    // Against slots {2, 6}, this catalogue covers each situation: level 0 is one short, level 1
    // has two to spare and level 2 is missing altogether.
    files::atomicWrite(catalogueFile(), toJson(catalogueOf({3, 4, 2})));
    PlayerData older = progressOf({2, 6});
    older.levelInfos[0].chabakaInfos[1].TotalCorrectCharacters = 3;
    files::atomicWrite(progressFile(), toJson(older));
    launch();
    choose(Persistent::Play_Method::Without_Internet);
    ASSERT_TRUE(runUntil([&] { return inGame(); }));
    const auto& levels = state().playerData.levelInfos;
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].chabakaInfos.size(), 3u);
    EXPECT_EQ(levels[1].chabakaInfos.size(), 6u) << "extra slots stay";
    EXPECT_EQ(levels[2].chabakaInfos.size(), 2u);
    // Filling up must append to a level and not replace its records, so the earlier count of 3 is
    // still there.
    EXPECT_EQ(levels[0].chabakaInfos[1].TotalCorrectCharacters, 3);
    EXPECT_FALSE(isStarted(levels[2].chabakaInfos[1]));
}
