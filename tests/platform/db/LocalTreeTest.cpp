// What only the embedded tree does: keeping a damaged file, and the slowness and failures tests inject.
#include "Backends.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sahm;
using namespace sahm::testing;

TEST(LocalTree, a_damaged_file_is_kept_aside_and_never_overwritten) {
    TempFolder folder("damaged");
    std::string file = folder / "database.json";
    std::ofstream(file) << R"({"New_Data_Saved":{"uid":{"levelInfos":[)";
    LogCapture log;
    auto tree = db::LocalTree::open({file, std::nullopt});
    auto client = tree->connect();
    auto root = getNow(client->root());
    ASSERT_TRUE(root.ok);
    EXPECT_FALSE(root.snapshot.exists);
    EXPECT_TRUE(log.contains("database.json.broken"));

    ASSERT_TRUE(writeNow([&](db::WriteDone d) { client->at("Lobby5/Rome/Game/roomInfo/Name").setText("Rome", d); }).ok);
    EXPECT_EQ(files::readFile(file + ".broken").value_or(""), R"({"New_Data_Saved":{"uid":{"levelInfos":[)");
    EXPECT_EQ(files::readFile(file).value_or(""), R"({"Lobby5":{"Rome":{"Game":{"roomInfo":{"Name":"Rome"}}}}})");
}

TEST(LocalTree, injected_latency_and_failures_reach_callers_as_a_network_would) {
    auto tree = db::LocalTree::open({});
    tree->setFaults({std::chrono::milliseconds(200), [](db::LocalTree::Operation op, const db::Path& path) {
                         return op == db::LocalTree::Operation::Write && !path.isRoot() && path[0] == "Error";
                     }});
    auto client = tree->connect();

    std::optional<db::WriteResult> slow;
    client->at("Lobby5/Rome/Game/roomInfo/Name").setText("Rome", [&](const db::WriteResult& r) { slow = r; });
    completions().drain();
    EXPECT_FALSE(slow.has_value());
    ASSERT_TRUE(pumpUntil([&] { return slow.has_value(); }));
    EXPECT_TRUE(slow->ok);

    auto failed = writeNow([&](db::WriteDone d) { client->at("Error/amina_3_12_5").setJson(R"({"Email":"a"})", d); });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "injected failure");
    EXPECT_FALSE(getNow(client->at("Error/amina_3_12_5")).snapshot.exists);
    EXPECT_EQ(getNow(client->at("Lobby5/Rome/Game/roomInfo/Name")).snapshot.json, "\"Rome\"");
}
