// A daily run against a real sahm-db adds grids to the last level, where the game
// finds the grid of the day and the new-grids badge looks for them.
#include <gtest/gtest.h>

#include "platform/db/Backends.h"
#include "platform/engine/Files.h"
#include "tools/SyntheticWords.h"
#include "tools/generate/Generator.h"
#include "tools/generate/Grow.h"

namespace sahm::generate {
namespace {

using testing::getNow;
using testing::writeNow;

constexpr uint64_t kSeed = 9;

// Only signed-in profiles may write the catalogue; everyone may read it.
constexpr const char* kRules =
    R"({"rules": {".read": false, ".write": false, "chabakaData": {".read": true, ".write": "auth != null"}}})";

class GrowCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        const auto catalogue = Generator(testing::syntheticWords()).makeCatalogue(2, 3, 2, kSeed);
        ASSERT_TRUE(catalogue);
        ASSERT_TRUE(files::atomicWrite(folder.path() + ".seed.json", toJson(*catalogue)));
        ASSERT_TRUE(files::atomicWrite(folder.path() + ".rules.json", kRules));
        server = std::make_unique<testing::SahmDb>(
            folder / "data", std::vector<std::string>{"--rules", folder.path() + ".rules.json", "--seed-path",
                                                      "chabakaData=" + folder.path() + ".seed.json"});
        ASSERT_TRUE(server->start());
        const auto answer = db::Json::parse(
            testing::httpPost(server->url() + "/auth/local", R"({"displayName":"editor","email":"editor@example.org"})"),
            nullptr, false);
        ASSERT_TRUE(answer.contains("idToken"));
        editor = db::RestDatabase::create(testing::RestBackend::options(server->url()));
        const db::AuthToken token{answer["localId"], answer["idToken"],
                                  std::chrono::system_clock::now() + std::chrono::hours(1)};
        editor->setTokenProvider([token](bool) { return token; });
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(folder.path() + ".seed.json", ec);
        std::filesystem::remove(folder.path() + ".rules.json", ec);
    }

    // The last level as the database holds it now.
    Levels lastLevel() {
        const auto read = getNow(editor->at("chabakaData/level/1"));
        Levels level;
        EXPECT_TRUE(read.ok && fromJson(read.snapshot.json, level)) << read.error;
        return level;
    }

    testing::TempFolder folder{"grow"};
    std::unique_ptr<testing::SahmDb> server;
    std::shared_ptr<db::RestDatabase> editor;
    Generator generator{testing::syntheticWords()};
};

TEST_F(GrowCatalogue, adds_the_grids_a_longer_last_level_would_start_with) {
    // What the start-up loader probes: the grid after the last one it holds.
    EXPECT_FALSE(getNow(editor->at("chabakaData/level/1/chabaka/2")).snapshot.exists);

    const GrowResult grown = growCatalogue(generator, editor->at("chabakaData"), kSeed, 2);
    ASSERT_TRUE(grown.ok) << grown.error;
    EXPECT_EQ(grown.level, 1);
    EXPECT_EQ(grown.added, (std::vector<int>{2, 3}));

    EXPECT_TRUE(getNow(editor->at("chabakaData/level/1/chabaka/2")).snapshot.exists);
    const Levels level = lastLevel();
    const auto longer = Generator(testing::syntheticWords()).makeCatalogue(2, 3, 4, kSeed);
    ASSERT_TRUE(longer);
    ASSERT_EQ(level.chabaka.size(), 4u);
    // The grid of the day is the last of the last level: the one made last.
    EXPECT_EQ(level.chabaka.back().Number, 3);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(toJson(level.chabaka[n]), toJson(longer->level[1].chabaka[n])) << n;
}

TEST_F(GrowCatalogue, goes_on_after_a_grid_someone_else_added_and_leaves_it_alone) {
    const Levels before = lastLevel();
    ASSERT_EQ(before.chabaka.size(), 2u);
    Chabaka theirs = before.chabaka[0];
    theirs.Number = 2;
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { editor->at("chabakaData/level/1/chabaka/2").setJson(toJson(theirs), d); }).ok);

    const GrowResult grown = growCatalogue(generator, editor->at("chabakaData"), kSeed, 1);
    ASSERT_TRUE(grown.ok) << grown.error;
    EXPECT_EQ(grown.added, (std::vector<int>{3}));
    const Levels after = lastLevel();
    ASSERT_EQ(after.chabaka.size(), 4u);
    EXPECT_EQ(toJson(after.chabaka[2]), toJson(theirs));
}

TEST_F(GrowCatalogue, a_refused_write_fails_the_run_and_changes_nothing) {
    auto visitor = db::RestDatabase::create(testing::RestBackend::options(server->url()));
    const GrowResult grown = growCatalogue(generator, visitor->at("chabakaData"), kSeed, 1);
    EXPECT_FALSE(grown.ok);
    EXPECT_TRUE(grown.added.empty());
    EXPECT_NE(grown.error.find("Permission denied"), std::string::npos) << grown.error;
    EXPECT_EQ(lastLevel().chabaka.size(), 2u);

    // A database without a catalogue is an error, not a new one.
    const GrowResult nowhere = growCatalogue(generator, editor->at("noCatalogue"), kSeed, 1);
    EXPECT_FALSE(nowhere.ok);
}

}  // namespace
}  // namespace sahm::generate
