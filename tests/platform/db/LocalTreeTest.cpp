// What only the embedded tree does: keeping a damaged file, and the slowness and failures tests inject.
#include "Backends.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sahm;
using namespace sahm::testing;

// The file breaks off inside an array, as if writing it had been cut short. Opening must still
// succeed, with an empty tree.
TEST(LocalTree, a_damaged_file_is_kept_aside_and_never_overwritten) {
    TempFolder folder("damaged");
    std::string file = folder / "database.json";
    std::ofstream(file) << R"({"New_Data_Saved":{"uid":{"levelInfos":[)";
    // The capture has to exist before the tree opens, because the message about the broken file is
    // logged during opening.
    LogCapture log;
    auto tree = db::LocalTree::open({file, std::nullopt});
    auto client = tree->connect();
    auto root = getNow(client->root());
    ASSERT_TRUE(root.ok);
    EXPECT_FALSE(root.snapshot.exists);
    EXPECT_TRUE(log.contains("database.json.broken"));

    // This write makes the tree save under the original name, which is the moment the damaged text
    // would be lost had it not been moved aside. The file is read right after the answer, so a
    // write must be saved by the time it is reported.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { client->at("Lobby5/Rome/Game/roomInfo/Name").setText("Rome", d); }).ok);
    EXPECT_EQ(files::readFile(file + ".broken").value_or(""), R"({"New_Data_Saved":{"uid":{"levelInfos":[)");
    EXPECT_EQ(files::readFile(file).value_or(""), R"({"Lobby5":{"Rome":{"Game":{"roomInfo":{"Name":"Rome"}}}}})");
}

TEST(LocalTree, injected_latency_and_failures_reach_callers_as_a_network_would) {
    auto tree = db::LocalTree::open({});
    // Each operation is delayed by 200 ms, and those for which the function returns true fail. The
    // root has no first key, so isRoot is tested before path[0].
    tree->setFaults({std::chrono::milliseconds(200), [](db::LocalTree::Operation op, const db::Path& path) {
                         return op == db::LocalTree::Operation::Write && !path.isRoot() && path[0] == "Error";
                     }});
    auto client = tree->connect();

    std::optional<db::WriteResult> slow;
    client->at("Lobby5/Rome/Game/roomInfo/Name").setText("Rome", [&](const db::WriteResult& r) { slow = r; });
    // Runs what is already due. With the delay still running nothing may have arrived, which also
    // shows that setText does not call back before it returns.
    completions().drain();
    EXPECT_FALSE(slow.has_value());
    ASSERT_TRUE(pumpUntil([&] { return slow.has_value(); }));
    EXPECT_TRUE(slow->ok);

    auto failed = writeNow([&](db::WriteDone d) { client->at("Error/amina_3_12_5").setJson(R"({"Email":"a"})", d); });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "injected failure");
    // A failed write must leave no trace, while the earlier one beside it stays readable.
    EXPECT_FALSE(getNow(client->at("Error/amina_3_12_5")).snapshot.exists);
    EXPECT_EQ(getNow(client->at("Lobby5/Rome/Game/roomInfo/Name")).snapshot.json, "\"Rome\"");
}

TEST(LocalTree, injected_failures_reach_conditional_writes_and_change_nothing) {
    auto tree = db::LocalTree::open({});
    auto client = tree->connect();
    auto node = client->at("Lobby5/Rome/Game/roomInfo/playersCount");
    // The starting value is written before the faults are set, or this write would fail too.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { node.setInt(1, d); }).ok);
    // Only writes fail, so the count can still be read back below and shown to be 1, not the 2 the
    // transaction proposed.
    tree->setFaults({std::chrono::milliseconds(0), [](db::LocalTree::Operation op, const db::Path&) {
                         return op == db::LocalTree::Operation::Write;
                     }});
    std::optional<db::TransactionResult> result;
    node.transaction([](const db::Snapshot&) -> std::optional<std::string> { return "2"; },
                     [&](const db::TransactionResult& r) { result = r; });
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->end, db::TransactionResult::End::Failed);
    EXPECT_EQ(result->error, "injected failure");
    EXPECT_EQ(getNow(node).snapshot.json, "1");

    // Now reads fail instead, and a versioned read has to count as one.
    tree->setFaults({std::chrono::milliseconds(0), [](db::LocalTree::Operation op, const db::Path&) {
                         return op == db::LocalTree::Operation::Read;
                     }});
    std::optional<db::VersionedRead> read;
    node.getVersioned([&](const db::VersionedRead& r) { read = r; });
    ASSERT_TRUE(pumpUntil([&] { return read.has_value(); }));
    EXPECT_FALSE(read->ok);
    EXPECT_EQ(read->error, "injected failure");
}

TEST(LocalTree, a_file_it_cannot_store_is_kept_aside_with_the_reason_logged) {
    struct Case {
        std::string content;
        const char* reason;
    };
    // Each content is unusable in its own way: 40 levels against a limit of 32, a number no double
    // can hold, bytes that never occur in UTF-8, a key with a forbidden character in otherwise
    // valid JSON, and a text that breaks off. The reason need only be part of a logged line.
    const Case cases[] = {
        {std::string(40, '[') + std::string(40, ']'), "deeper than 32 levels"},
        {R"({"Firebase_Controller":{"Version":1e999}})", "number out of range"},
        {"{\"Lobby5\":{\"R\":\"\xFF\xFE\"}}", "not valid UTF-8"},
        {R"({"Lobby5":{"a.b":1}})", "holds '.'"},
        {R"({"Lobby5":)", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a .broken file left by one cannot satisfy the checks of
        // the next.
        TempFolder folder("bad");
        std::string file = folder / "database.json";
        std::ofstream(file) << c.content;
        LogCapture log;
        auto tree = db::LocalTree::open({file, std::nullopt});
        EXPECT_TRUE(tree->rootKeys().empty());
        EXPECT_FALSE(getNow(tree->connect()->root()).snapshot.exists) << c.reason;
        EXPECT_TRUE(log.contains(c.reason)) << c.reason;
        EXPECT_TRUE(log.contains("database.json.broken")) << c.reason;
        EXPECT_EQ(files::readFile(file + ".broken").value_or(""), c.content);
    }
}

TEST(LocalTree, the_keys_at_its_root_are_known_from_opening) {
    TempFolder folder("keys");
    std::string file = folder / "database.json";
    std::ofstream(file) << R"({"chabakaData":{"level":[1]},"Firebase_Controller":{"Version":3},"Lobby5":{}})";
    auto tree = db::LocalTree::open({file, std::nullopt});
    // Lobby5 is an empty object, which stores nothing, so it is no key. The others come in byte
    // order, where capitals precede small letters, not in the order of the file.
    EXPECT_EQ(tree->rootKeys(), (std::vector<std::string>{"Firebase_Controller", "chabakaData"}));
}
