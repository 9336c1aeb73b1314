/*
 * Checks what localGameServices puts into a database tree kept in a local file, how the catalogue
 * setting becomes a folder, and how padProgress widens a progress to fit a catalogue. In the
 * fixture, openLocal and closeLocal bracket one run of the game on the same tree file, so a test
 * can open it again and see what lasted. After opening, a test calls settleLocal before it reads
 * what the start has written.
 */
#include "storage/GameServices.h"
#include "storage/ProgressPadding.h"

#include "platform/engine/Log.h"
#include "records/FirebaseController.h"
#include "support/StartScene.h"

using namespace sahm;
using sahm::test::catalogueOf;
using sahm::test::progressOf;

namespace {

class EmbeddedDefault : public test::StartScene {
protected:
    // A run of the game on the local tree of the data folder, as the shipped settings give it.
    std::shared_ptr<db::Database> openLocal() {
        // The previous tree and client are let go before a new tree is built from the same file.
        tree.reset();
        client.reset();
        services_ = localGameServices(settings(), treeFile);
        client = services_.localTree->connect();
        return services_.database;
    }
    void closeLocal() {
        settleLocal();
        // Settling needs the client, so it comes first; the client then goes before the services
        // that own its tree.
        client.reset();
        services_ = GameServices{};
    }
    void settleLocal() {
        bool done = false;
        // The value read does not matter, the callback is the signal. It writes to a local
        // variable by reference, so the wait must outlast the read.
        client->at("x").get([&](const db::ReadResult&) { done = true; });
        ASSERT_TRUE(drainFor([&] { return done; }));
    }

    // The catalogue a node holds, in the game's own form (the database orders keys its way).
    static std::string catalogueIn(const std::optional<std::string>& json) {
        ChabakaData catalogue;
        // A missing node and an unreadable one both give an empty string, which no catalogue's
        // JSON equals, so the comparison fails in either case.
        if (!json || !fromJson(*json, catalogue)) return {};
        return toJson(catalogue);
    }

    GameServices services_;
};

}  // namespace

TEST_F(EmbeddedDefault, a_fresh_local_database_gets_the_shipped_catalogue_and_a_configuration) {
    openLocal();
    EXPECT_TRUE(services_.localDatabase());
    settleLocal();
    EXPECT_EQ(catalogueIn(read("chabakaData")), toJson(catalogueOf({3, 4})));
    Firebase_Controller config;
    ASSERT_TRUE(fromJson(read("Firebase_Controller").value_or(""), config));
    EXPECT_EQ(config.Version, 3) << "the application's own version: no update prompt";
    EXPECT_GT(config.Time_To_Delete_winning_Rooms, 0);
    closeLocal();

    // What the tree already holds stays, across runs: a maintainer's catalogue is not replaced.
    writeShipped(catalogueOf({1}), progressOf({1}));
    openLocal();
    // Just one field is stored, and the exact text is expected back after the next run: a
    // configuration already there is not completed with defaults either.
    write("Firebase_Controller", "{\"Version\":7}");
    closeLocal();
    openLocal();
    settleLocal();
    EXPECT_EQ(catalogueIn(read("chabakaData")), toJson(catalogueOf({3, 4})));
    EXPECT_EQ(read("Firebase_Controller"), "{\"Version\":7}");
}

TEST_F(EmbeddedDefault, a_broken_tree_file_or_shipped_catalogue_never_stops_the_game) {
    tree.reset();
    client.reset();
    files::atomicWrite(treeFile, "{\"chabakaData\": {\"level\": [");
    files::atomicWrite(shipped + "/chabakaData.json", "not json");
    LogCapture log;
    openLocal();
    settleLocal();
    EXPECT_TRUE(files::exists(treeFile + ".broken"));
    EXPECT_TRUE(log.contains("the shipped catalogue"));
    // With the tree file set aside and no readable catalogue to copy, this node stays absent. The
    // configuration is still written, as it does not depend on the catalogue.
    EXPECT_FALSE(read("chabakaData"));
    EXPECT_TRUE(read("Firebase_Controller"));
}

TEST_F(EmbeddedDefault, the_catalogue_setting_names_a_folder_of_the_assets_or_a_path) {
    settings().set("catalogue", "full");
    // A bare name is looked up under the assets folder, while an absolute path is used unchanged.
    EXPECT_EQ(catalogueFolder(settings()), files::assetsFolder() + "/full");
    settings().set("catalogue", "/srv/sahm/catalogue");
    EXPECT_EQ(catalogueFolder(settings()), "/srv/sahm/catalogue");
}

TEST(ProgressPadding, every_catalogue_grid_gets_a_slot_and_nothing_else_changes) {
    PlayerData progress = progressOf({1, 7});
    progress.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters = 4;
    // Level 0 grows from 1 grid to 3, level 1 keeps its 7 although the catalogue has 2, and levels
    // 2 and 3 are added with 0 and 1 grids.
    EXPECT_TRUE(padProgress(progress, catalogueOf({3, 2, 0, 1})));
    ASSERT_EQ(progress.levelInfos.size(), 4u);
    EXPECT_EQ(progress.levelInfos[0].chabakaInfos.size(), 3u);
    EXPECT_EQ(progress.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters, 4);
    EXPECT_EQ(progress.levelInfos[1].chabakaInfos.size(), 7u);
    EXPECT_EQ(progress.levelInfos[2].chabakaInfos.size(), 0u);
    EXPECT_EQ(progress.levelInfos[3].chabakaInfos.size(), 1u);
    // The result tells whether anything was added, so a second pass over the same catalogue
    // returns false.
    EXPECT_FALSE(padProgress(progress, catalogueOf({3, 2, 0, 1})));
    PlayerData longer = progressOf({2, 2, 2});
    EXPECT_FALSE(padProgress(longer, catalogueOf({1})));
    EXPECT_EQ(longer.levelInfos.size(), 3u);
}
