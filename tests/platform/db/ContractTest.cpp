// One contract for every database backend: what the game may rely on whichever one it talks to.
#include "Backends.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>

using namespace sahm;
using namespace sahm::testing;
// Records compare by content; key order is checked on the text itself.
using Json = nlohmann::json;

namespace {

// Builds the JSON of a full room record around the name, which goes in unescaped, so it must hold
// no quote or backslash. The text lives in one static string: the returned pointer is good until
// the next call overwrites it, so pass it on or parse it at once.
const char* roomOf(const char* name) {
    static std::string text;
    text = std::string(R"({"roomInfo":{"Name":")") + name +
           R"(","Admin":"amina","MaxPlayers":30,"playersCount":1},"chabaka_Proposed":{"Level_Number":0,)"
           R"("Chabaka_Number":3,"Total":40},"players":[{"Name":"amina","Time":"05/03/2025/14:07",)"
           R"("TotalCharacters":40,"TotalCorrectCharacters":0}],"player_Winer":{"onbe_player_finished":false,)"
           R"("WinerName":"","WinerScore":0,"Time":""}})";
    return text.c_str();
}

// Notices as a component would see them, in arrival order.
struct Heard {
    // `keys` and `values` grow together, one entry per notice, so index i of both belongs to the
    // same event.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<std::string> cancelled;

    // The callback keeps a pointer to this object, so a Heard must stay in place while its
    // subscription lives. The tests declare it before the subscription, which is therefore
    // destroyed first.
    db::Notice notice() {
        return [this](const db::Snapshot& s) {
            keys.push_back(s.key);
            values.push_back(s.json);
        };
    }
    db::Cancelled cancel() {
        return [this](const std::string& why) { cancelled.push_back(why); };
    }
};

// Fixture that runs every test body once per backend name. Each test gets a fresh backend and two
// signed-in players, so nothing stored by one test is there for the next.
class Contract : public ::testing::TestWithParam<std::string> {
protected:
    // The parameter picks the backend: "local" gives the in-process tree, any other text the REST
    // server. A failed assertion here keeps the test body from running. The two uids have to
    // differ because the access tests use omar as the stranger to amina's data.
    void SetUp() override {
        if (GetParam() == "local") backend = std::make_unique<LocalBackend>();
        else backend = std::make_unique<RestBackend>();
        ASSERT_TRUE(backend->ready()) << "the " << GetParam() << " backend did not start";
        amina = backend->signIn("amina");
        omar = backend->signIn("omar");
        ASSERT_FALSE(amina.uid.empty());
        ASSERT_NE(amina.uid, omar.uid);
    }

    db::Reference lobby(const Player& p) { return p.db->root().child("Lobby5"); }

    // Stores a room record at Lobby5/<name>/Game and waits for the answer, so later steps can rely
    // on it. The record names "amina" as admin whichever player writes it. A failed assertion
    // leaves this helper, not the calling test.
    void createRoom(const Player& p, const char* name) {
        ASSERT_TRUE(writeNow([&](db::WriteDone done) { lobby(p).child(name).child("Game").setJson(roomOf(name), done); }).ok)
            << "room " << name;
    }

    // Members are destroyed in reverse order, so the players let go of their database clients
    // before the backend goes and, for REST, stops its server.
    std::unique_ptr<Backend> backend;
    Player amina, omar;
};

}  // namespace

TEST_P(Contract, values_read_back_by_the_storage_rules_in_key_order) {
    struct Case {
        const char* written;
        const char* read;
    };
    // Number-like keys sort by value and come before text keys, hence 9, 10, a, b. Keys 0 and 2
    // fill two of three slots and read back as a list with a null gap, while 1 and 5 fill two of
    // six and stay an object. Empty lists, empty objects and nulls are not stored, so a record
    // made of nothing else reads as "null".
    const Case cases[] = {
        {R"({"b":1,"a":2,"10":3,"9":4})", R"({"9":4,"10":3,"a":2,"b":1})"},
        {R"({"0":"x","2":"y"})", R"(["x",null,"y"])"},
        {R"({"1":"x","5":"y"})", R"({"1":"x","5":"y"})"},
        {R"([[],[1]])", R"([null,[1]])"},
        {R"({"players":[],"Messages":[null],"e":{}})", "null"},
    };
    // All cases share this node. Each write replaces the whole value, so nothing of the case
    // before may show up in the next read.
    auto node = lobby(amina).child("Keys").child("Game");
    for (const auto& c : cases) {
        ASSERT_TRUE(writeNow([&](db::WriteDone done) { node.setJson(c.written, done); }).ok) << c.written;
        auto read = getNow(node);
        ASSERT_TRUE(read.ok) << read.error;
        // Compared as text on purpose: parsing into Json sorts the keys as strings, which would
        // put "10" before "9" on both sides and hide a wrong order.
        EXPECT_EQ(read.snapshot.json, c.read) << "written " << c.written;
        EXPECT_EQ(read.snapshot.exists, std::string(c.read) != "null");
        EXPECT_EQ(read.snapshot.key, "Game");
    }
}

TEST_P(Contract, leaves_merges_and_removals_change_only_what_they_name) {
    createRoom(amina, "Rome");
    auto game = lobby(amina).child("Rome").child("Game");
    // List entries are addressed by index as if it were a key, so this is players/0.
    auto entry = game.child("players").child(0);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { entry.child("TotalCorrectCharacters").setInt(12, d); }).ok);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { entry.child("Time").setText("06/03/2025/09:00", d); }).ok);
    // The keys of an update are paths relative to the node. One call adds a second list entry and
    // changes a count two levels down, and the checks below show that their neighbours, such as
    // MaxPlayers and players/0, keep their values.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) {
                    game.update(R"({"players/1":{"Name":"omar","TotalCharacters":40},"roomInfo/playersCount":2})", d);
                }).ok);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { game.child("player_Winer").remove(d); }).ok);

    auto read = getNow(game);
    ASSERT_TRUE(read.ok);
    Json room = Json::parse(read.snapshot.json);
    EXPECT_EQ(room["players"][0]["TotalCorrectCharacters"], 12);
    EXPECT_EQ(room["players"][0]["Time"], "06/03/2025/09:00");
    EXPECT_EQ(room["players"][0]["Name"], "amina");
    EXPECT_EQ(room["players"][1], Json::parse(R"({"Name":"omar","TotalCharacters":40})"));
    EXPECT_EQ(room["roomInfo"]["playersCount"], 2);
    EXPECT_EQ(room["roomInfo"]["MaxPlayers"], 30);
    EXPECT_FALSE(room.contains("player_Winer"));

    // Removing the room takes the Game node below it along. Reading a node that is gone is a
    // success with `exists` false and "null" as its text, not an error.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(amina).child("Rome").remove(d); }).ok);
    auto gone = getNow(game);
    EXPECT_TRUE(gone.ok);
    EXPECT_FALSE(gone.snapshot.exists);
    EXPECT_EQ(gone.snapshot.json, "null");
}

TEST_P(Contract, child_notices_list_existing_rooms_in_key_order_then_each_new_one) {
    // Created as B, A, C, so the expected A, B, C can't come from the order of creation.
    for (const char* name : {"B", "A", "C"}) createRoom(omar, name);
    Heard added, removed;
    auto addSub = lobby(amina).onChildAdded(added.notice());
    auto removeSub = lobby(amina).onChildRemoved(removed.notice());
    ASSERT_TRUE(pumpUntil([&] { return added.keys.size() == 3; }));
    EXPECT_EQ(added.keys, (std::vector<std::string>{"A", "B", "C"}));

    // "Aa" sorts between A and B but must be reported last: key order holds for the rooms present
    // at the start, and later ones follow as they are made.
    createRoom(omar, "Aa");
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("B").remove(d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return added.keys.size() == 4 && removed.keys.size() == 1; }));
    EXPECT_EQ(added.keys.back(), "Aa");
    EXPECT_EQ(removed.keys, (std::vector<std::string>{"B"}));
    // A removal notice carries the value the room had, not "null".
    EXPECT_EQ(Json::parse(removed.values[0])["Game"]["roomInfo"]["Name"], "B");

    // A write inside a room is no child added or removed.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("A").child("Chat").setJson(R"({"Messages":["omar_hi"]})", d); }).ok);
    // Room D is a marker. A notice wrongly sent for the chat write before it would be expected
    // ahead of D and would spoil the exact list below.
    createRoom(omar, "D");
    ASSERT_TRUE(pumpUntil([&] { return added.keys.size() == 5; }));
    EXPECT_EQ(added.keys, (std::vector<std::string>{"A", "B", "C", "Aa", "D"}));
    EXPECT_EQ(removed.keys.size(), 1u);
}

// Two subscriptions of one client watch the same node while omar writes. The watcher's count tells
// the story: 1 for the starting value, 2 when omar joins, no change for the equal write, 3 for the
// score and 4 for the removal.
TEST_P(Contract, value_notices_follow_another_clients_writes_until_the_subscription_ends) {
    createRoom(amina, "Rome");
    createRoom(amina, "Oslo");
    auto game = lobby(amina).child("Rome").child("Game");
    Heard view, watcher;
    auto viewSub = game.onValue(view.notice());
    auto watcherSub = game.onValue(watcher.notice());
    ASSERT_TRUE(pumpUntil([&] { return view.values.size() == 1 && watcher.values.size() == 1; }));
    EXPECT_EQ(view.keys[0], "Game");
    EXPECT_EQ(Json::parse(view.values[0])["roomInfo"]["Name"], "Rome");

    auto omarGame = lobby(omar).child("Rome").child("Game");
    // A write to a different room. Had it raised a notice, `values[1]` below would be that one and
    // would lack omar's entry.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("Oslo").child("Game").child("roomInfo").child("playersCount").setInt(2, d); }).ok);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { omarGame.child("players").child(1).setJson(R"({"Name":"omar"})", d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return view.values.size() == 2; }));
    EXPECT_EQ(Json::parse(view.values[1])["players"][1]["Name"], "omar");

    // Writing what is already there changes nothing, so nobody is told.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { omarGame.child("players").child(1).setJson(R"({"Name":"omar"})", d); }).ok);
    // `view` stops at two notices while `watcher` stays subscribed. Waiting for the watcher's
    // third notice shows that the score was delivered, so a count of two in `view` means the ended
    // subscription was left out, not that the notice was late.
    viewSub.end();
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { omarGame.child("players").child(1).child("TotalCorrectCharacters").setInt(5, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return watcher.values.size() == 3; }));
    EXPECT_EQ(view.values.size(), 2u);
    EXPECT_EQ(Json::parse(watcher.values[2])["players"][1]["TotalCorrectCharacters"], 5);

    // The watched node disappears because its parent is removed; the watcher still hears of it, as
    // a "null" value.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("Rome").remove(d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return watcher.values.size() == 4; }));
    EXPECT_EQ(watcher.values[3], "null");
}

TEST_P(Contract, a_client_resumes_after_the_server_restarts_without_lost_or_repeated_notices) {
    if (!backend->restarts()) GTEST_SKIP() << "an in-process tree has no server to restart";
    for (const char* name : {"A", "B", "C"}) createRoom(omar, name);
    Heard added, removed, room;
    auto addSub = lobby(amina).onChildAdded(added.notice());
    auto removeSub = lobby(amina).onChildRemoved(removed.notice());
    auto roomSub = lobby(amina).child("A").child("Game").onValue(room.notice());
    // The first notices have to be in before the restart, as they are the state that the client
    // compares with after it reconnects.
    ASSERT_TRUE(pumpUntil([&] { return added.keys.size() == 3 && room.values.size() == 1; }));

    ASSERT_TRUE(backend->restart());
    // These land while the client may still be reconnecting; its first new
    // event then holds them and the difference is what it reports.
    createRoom(omar, "D");
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("B").remove(d); }).ok);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("A").child("Game").child("roomInfo").child("playersCount").setInt(2, d); }).ok);

    // The wait uses >= so that a repeated notice can't make it miss its mark and run into the time
    // limit. The extra 300 ms let late repeats arrive, and the exact comparisons below then catch
    // them.
    ASSERT_TRUE(pumpUntil([&] { return added.keys.size() >= 4 && removed.keys.size() >= 1 && room.values.size() >= 2; }));
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(added.keys, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(removed.keys, (std::vector<std::string>{"B"}));
    // Two values for room A: the starting one and the new player count. Reconnecting by itself
    // must not report the unchanged record again.
    ASSERT_EQ(room.values.size(), 2u);
    EXPECT_EQ(Json::parse(room.values[1])["roomInfo"]["playersCount"], 2);
}

// Makes a whole-record write and then a smaller one inside it, so that both must be on disk once
// answered. The exact text at the end shows that the second entry was added and the first kept.
TEST_P(Contract, an_answered_write_survives_a_kill_right_after) {
    auto backup = amina.db->root().child("New_Data_Saved").child(amina.uid);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { backup.setJson(R"({"levelInfos":[{"chabakaInfos":[{"TotalCorrectCharacters":7}]}]})", d); }).ok);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) {
                    backup.child("levelInfos").child(0).child("chabakaInfos").child(1).setJson(R"({"TotalCorrectCharacters":3})", d);
                }).ok);
    ASSERT_TRUE(backend->crash());

    // A new sign-in is needed because the local backend's crash opens a second tree, while the old
    // client still talks to the first. The path uses the uid from before the crash, so the same
    // name has to lead to the same backup.
    Player again = backend->signIn("amina");
    auto read = getNow(again.db->root().child("New_Data_Saved").child(amina.uid));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.snapshot.json, R"({"levelInfos":[{"chabakaInfos":[{"TotalCorrectCharacters":7},{"TotalCorrectCharacters":3}]}]})");
}

TEST_P(Contract, unsafe_keys_are_refused_and_address_no_other_node) {
    createRoom(amina, "Rome");
    // Names that would break a path or hold a character that keys may not have. "Rome/Game" would
    // otherwise reach inside an existing room. The last one is built with an explicit length of 4,
    // since a plain literal would end at the zero byte and leave the valid name "nul".
    const std::string names[] = {"Rome/Game", "..", "", "a.b", "$x", "#1", "[0]", "bell\a", std::string("nul\0", 4)};
    for (const auto& name : names) {
        // A new capture per name, so the check for "refused" can't be met by a line logged for an
        // earlier name.
        LogCapture log;
        auto ref = lobby(amina).child(name).child("Game");
        // One bad key spoils the whole reference, even though "Game" after it is fine.
        EXPECT_FALSE(ref.valid());
        auto written = writeNow([&](db::WriteDone d) { ref.setJson(roomOf("X"), d); });
        EXPECT_FALSE(written.ok) << "room name \"" << name << "\"";
        EXPECT_NE(written.error, "");
        EXPECT_FALSE(getNow(ref).ok);
        EXPECT_FALSE(writeNow([&](db::WriteDone d) { ref.remove(d); }).ok);
        Heard heard;
        // The subscription is inactive from the start, yet the refusal still arrives through the
        // cancel callback, once the completions are drained.
        auto sub = ref.onValue(heard.notice(), heard.cancel());
        EXPECT_FALSE(sub.active());
        ASSERT_TRUE(pumpUntil([&] { return heard.cancelled.size() == 1; }));
        EXPECT_TRUE(log.contains("refused")) << "room name \"" << name << "\"";
    }
    // A value that holds a bad key is refused whole.
    auto rome = lobby(amina).child("Rome").child("Game");
    EXPECT_FALSE(writeNow([&](db::WriteDone d) { rome.setJson(R"({"players":{"../../x":1}})", d); }).ok);
    EXPECT_FALSE(writeNow([&](db::WriteDone d) { lobby(amina).update(R"({"Rome/Game/../x":1})", d); }).ok);

    // Reads the whole lobby rather than one room, so a refused write that landed under some other
    // key would show up as well.
    auto all = getNow(lobby(amina));
    ASSERT_TRUE(all.ok);
    Json rooms = Json::parse(all.snapshot.json);
    EXPECT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms["Rome"]["Game"], Json::parse(roomOf("Rome")));
}

TEST_P(Contract, another_players_backup_can_be_neither_read_nor_written) {
    auto own = amina.db->root().child("New_Data_Saved").child(amina.uid);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { own.setJson(R"({"levelInfos":[{"chabakaInfos":[{"TotalCharacters":9}]}]})", d); }).ok);

    // Omar's client, pointed at amina's uid.
    auto theirs = omar.db->root().child("New_Data_Saved").child(amina.uid);
    auto read = getNow(theirs);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.error.find("Permission denied"), std::string::npos) << read.error;
    EXPECT_FALSE(writeNow([&](db::WriteDone d) { theirs.setJson(R"({"levelInfos":[]})", d); }).ok);
    EXPECT_FALSE(writeNow([&](db::WriteDone d) { theirs.child("levelInfos").remove(d); }).ok);
    // Tries another way in: the update is made at the root and names the backup in its key, so the
    // rules have to hold for the paths inside an update too.
    EXPECT_FALSE(writeNow([&](db::WriteDone d) { omar.db->root().update("{\"New_Data_Saved/" + amina.uid + "\":1}", d); }).ok);
    Heard spy;
    auto sub = theirs.onValue(spy.notice(), spy.cancel());
    ASSERT_TRUE(pumpUntil([&] { return spy.cancelled.size() == 1; }));
    // The cancellation must come without a single value before it, or the backup would already
    // have leaked.
    EXPECT_TRUE(spy.values.empty());

    auto still = getNow(own);
    ASSERT_TRUE(still.ok);
    EXPECT_EQ(still.snapshot.json, R"({"levelInfos":[{"chabakaInfos":[{"TotalCharacters":9}]}]})");
}

TEST_P(Contract, the_shipped_rules_open_only_what_the_game_uses) {
    auto visitor = backend->visitor();
    struct Case {
        const char* path;
        bool write;
        bool signedIn;
        bool allowed;
    };
    // Columns are path, write or read, signed in or visitor, and the expected answer. Game data is
    // open to visitors for reading and closed to writes even from players; the lobby needs a
    // sign-in; error reports can be written by players but not read back.
    const Case cases[] = {
        {"chabakaData/level/0", false, false, true},
        {"Firebase_Controller", false, false, true},
        {"chabakaData/level/0", true, true, false},
        {"Firebase_Controller", true, true, false},
        {"Lobby5", false, true, true},
        {"Lobby5", false, false, false},
        {"Lobby5/Rome/Chat", true, true, true},
        {"Lobby5/Rome/Chat", true, false, false},
        {"Error/amina_3_12_5", true, true, true},
        {"Error/amina_3_12_5", false, true, false},
        {"Error/amina_3_12_5", true, false, false},
        {"Elsewhere", false, true, false},
        {"Elsewhere", true, true, false},
    };
    for (const auto& c : cases) {
        auto db = c.signedIn ? amina.db : visitor;
        auto ref = db->at(c.path);
        // Reads need no data in place, because reading an absent node counts as ok when the rules
        // allow it. A refused read therefore points at the rules, not at a missing value.
        bool ok = c.write ? writeNow([&](db::WriteDone d) { ref.setJson(R"({"v":1})", d); }).ok : getNow(ref).ok;
        EXPECT_EQ(ok, c.allowed) << (c.write ? "write " : "read ") << c.path << (c.signedIn ? " signed in" : " as a visitor");
    }
}

TEST_P(Contract, no_token_reaches_the_log) {
    LogCapture log;
    // The calls below are meant to be refused, by the access rules or for the bad key "a/b",
    // because refusals are what gets logged. Their results don't matter here.
    auto theirs = omar.db->root().child("New_Data_Saved").child(amina.uid);
    getNow(theirs);
    writeNow([&](db::WriteDone d) { theirs.setText("x", d); });
    writeNow([&](db::WriteDone d) { omar.db->root().child("Lobby5").child("a/b").setText("x", d); });
    Heard heard;
    auto sub = theirs.onValue(heard.notice(), heard.cancel());
    pumpUntil([&] { return heard.cancelled.size() == 1; });
    // Without this check an empty log would let the loop below pass without looking at a single
    // line.
    ASSERT_FALSE(log.lines().empty());
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find(omar.token), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(amina.token), std::string::npos) << line.text;
    }
}

namespace {

// Turns the callback form into a return value by draining completions until the answer is in. If
// none comes within the time limit, the result is a failed read that says "no completion".
db::VersionedRead versionedNow(const db::Reference& ref) {
    std::optional<db::VersionedRead> result;
    ref.getVersioned([&](const db::VersionedRead& r) { result = r; });
    if (!pumpUntil([&] { return result.has_value(); })) return db::VersionedRead{false, {}, {}, "no completion"};
    return *result;
}

// A missing answer is reported as Failed, not Conflict, so a test that expects a conflict can't
// pass because of a timeout.
db::ConditionalResult setIfNow(const db::Reference& ref, std::string_view version, std::string_view json) {
    std::optional<db::ConditionalResult> result;
    ref.setJsonIf(version, json, [&](const db::ConditionalResult& r) { result = r; });
    if (!pumpUntil([&] { return result.has_value(); })) return db::ConditionalResult{db::Commit::Failed, {}, {}, "no completion"};
    return *result;
}

db::ConditionalResult removeIfNow(const db::Reference& ref, std::string_view version) {
    std::optional<db::ConditionalResult> result;
    ref.removeIf(version, [&](const db::ConditionalResult& r) { result = r; });
    if (!pumpUntil([&] { return result.has_value(); })) return db::ConditionalResult{db::Commit::Failed, {}, {}, "no completion"};
    return *result;
}

// Waits up to 60 seconds rather than the usual 15, since a contested transaction may go through
// many attempts before it ends.
db::TransactionResult transactionNow(const db::Reference& ref, db::TransactionUpdate update, int maxAttempts = 50) {
    std::optional<db::TransactionResult> result;
    ref.transaction(std::move(update), [&](const db::TransactionResult& r) { result = r; }, maxAttempts);
    if (!pumpUntil([&] { return result.has_value(); }, std::chrono::seconds(60))) return {};
    return *result;
}

// Adds one to a counter node (absent counts as 0).
std::optional<std::string> increment(const db::Snapshot& current) {
    // Parsing without exceptions turns "null" or unreadable text into a non-integer, which counts
    // as 0. So "null" gives "1" and "7" gives "8".
    auto value = Json::parse(current.json, nullptr, false);
    long long n = value.is_number_integer() ? value.get<long long>() : 0;
    return std::to_string(n + 1);
}

}  // namespace

// Every backend names versions: a probe that fails says why at once.
#define REQUIRE_VERSIONS()                                \
    do {                                                  \
        auto probe = versionedNow(lobby(amina));          \
        ASSERT_TRUE(probe.ok) << probe.error;             \
    } while (false)

TEST_P(Contract, create_only_writes_let_exactly_one_creator_through) {
    REQUIRE_VERSIONS();
    auto room = lobby(amina).child("Rome");
    auto absent = versionedNow(room);
    ASSERT_TRUE(absent.ok) << absent.error;
    EXPECT_FALSE(absent.snapshot.exists);
    EXPECT_EQ(absent.snapshot.json, "null");
    EXPECT_EQ(absent.version, db::absentVersion);

    Heard heard;
    auto sub = lobby(omar).child("Rome").onValue(heard.notice());
    // The starting "null" must be counted first, so that the total of two at the end means this
    // one plus the single successful creation.
    ASSERT_TRUE(pumpUntil([&] { return heard.values.size() == 1; }));

    std::string first = std::string(R"({"Game":)") + roomOf("Rome") + "}";
    auto created = setIfNow(room, db::absentVersion, first);
    ASSERT_EQ(created.status, db::Commit::Committed) << created.error;
    EXPECT_EQ(Json::parse(created.current.json), Json::parse(first));
    EXPECT_NE(created.version, db::absentVersion);
    // A server may leave the new version unnamed on success; the next read names it.
    if (created.version.empty()) created.version = versionedNow(room).version;

    // Omar makes the same create-only write after amina. The conflict hands him her record and its
    // version, so the loser can go on without another read.
    auto second = setIfNow(lobby(omar).child("Rome"), db::absentVersion, R"({"Game":{"roomInfo":{"Name":"Rome","Admin":"omar"}}})");
    ASSERT_EQ(second.status, db::Commit::Conflict) << second.error;
    EXPECT_TRUE(second.current.exists);
    EXPECT_EQ(second.current.key, "Rome");
    EXPECT_EQ(Json::parse(second.current.json), Json::parse(first));
    EXPECT_EQ(second.version, created.version);

    auto present = versionedNow(room);
    ASSERT_TRUE(present.ok);
    EXPECT_EQ(present.version, created.version);
    EXPECT_EQ(Json::parse(present.snapshot.json), Json::parse(first));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(heard.values.size(), 2u) << "the refused creation must notify nobody";
}

TEST_P(Contract, a_stale_version_changes_nothing_and_the_current_one_commits) {
    REQUIRE_VERSIONS();
    struct Case {
        const char* name;
        bool remove;
    };
    // Replace and remove go through the same steps, each in a room named after the case so that
    // the two don't meet.
    for (const Case c : {Case{"replace", false}, Case{"remove", true}}) {
        SCOPED_TRACE(c.name);
        auto node = lobby(amina).child(c.name).child("Chat");
        ASSERT_TRUE(writeNow([&](db::WriteDone d) { node.setJson(R"({"Messages":["amina_hi"]})", d); }).ok);
        auto seen = versionedNow(node);
        ASSERT_TRUE(seen.ok);
        // Omar's write makes the version in `seen` out of date before amina uses it.
        ASSERT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child(c.name).child("Chat").setJson(R"({"Messages":["amina_hi","omar_yo"]})", d); }).ok);

        Heard heard;
        auto sub = node.onValue(heard.notice());
        ASSERT_TRUE(pumpUntil([&] { return heard.values.size() == 1; }));
        auto stale = c.remove ? removeIfNow(node, seen.version) : setIfNow(node, seen.version, R"({"Messages":["amina_hi","amina_x"]})");
        ASSERT_EQ(stale.status, db::Commit::Conflict) << stale.error;
        EXPECT_EQ(stale.current.json, R"({"Messages":["amina_hi","omar_yo"]})");
        EXPECT_NE(stale.version, seen.version);
        EXPECT_EQ(getNow(node).snapshot.json, R"({"Messages":["amina_hi","omar_yo"]})");
        pumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(heard.values.size(), 1u) << "a refused write must notify nobody";

        // Retries with the version that came with the conflict, without reading again; this is
        // what makes a retry loop possible.
        auto fresh = c.remove ? removeIfNow(node, stale.version)
                              : setIfNow(node, stale.version, R"({"Messages":["amina_hi","omar_yo","amina_x"]})");
        ASSERT_EQ(fresh.status, db::Commit::Committed) << fresh.error;
        std::string expected = c.remove ? "null" : R"({"Messages":["amina_hi","omar_yo","amina_x"]})";
        EXPECT_EQ(fresh.current.json, expected);
        ASSERT_TRUE(pumpUntil([&] { return heard.values.size() == 2; }));
        EXPECT_EQ(heard.values[1], expected);
        auto after = versionedNow(node);
        EXPECT_EQ(after.snapshot.json, expected);
        // The version may be left empty on success, so it is compared only when given. After a
        // removal the node must carry the version that stands for absence.
        if (!fresh.version.empty()) {
            EXPECT_EQ(after.version, c.remove ? std::string(db::absentVersion) : fresh.version);
        }
        EXPECT_NE(after.version, stale.version);
    }
}

TEST_P(Contract, an_equal_value_written_back_keeps_its_version) {
    REQUIRE_VERSIONS();
    auto node = lobby(amina).child("Oslo").child("Game");
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { node.setJson(roomOf("Oslo"), d); }).ok);
    auto before = versionedNow(node);
    ASSERT_TRUE(before.ok);
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { node.setJson(roomOf("Oslo"), d); }).ok);
    EXPECT_EQ(versionedNow(node).version, before.version);
    // A conditional write of the same value still counts as committed, although neither the
    // content nor the version changes.
    auto again = setIfNow(node, before.version, roomOf("Oslo"));
    ASSERT_EQ(again.status, db::Commit::Committed) << again.error;
    EXPECT_EQ(versionedNow(node).version, before.version);
    // A different value is a different version.
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { node.child("roomInfo").child("playersCount").setInt(2, d); }).ok);
    // The write was two levels below the node, so a version covers everything under it.
    EXPECT_NE(versionedNow(node).version, before.version);
}

TEST_P(Contract, conditional_writes_are_checked_like_plain_ones) {
    REQUIRE_VERSIONS();
    LogCapture log;
    // A refusal must be Failed with a reason. Conflict would tell the caller to try again with a
    // newer version, which can't help here.
    auto bad = [](const db::ConditionalResult& r) { return r.status == db::Commit::Failed && !r.error.empty(); };
    // The four calls cover a bad key in the path, a bad key in the value, text that is not JSON,
    // and an empty key on a removal.
    EXPECT_TRUE(bad(setIfNow(lobby(amina).child("a.b"), db::absentVersion, "1")));
    EXPECT_TRUE(bad(setIfNow(lobby(amina).child("R"), db::absentVersion, R"({"x/y":1})")));
    EXPECT_TRUE(bad(setIfNow(lobby(amina).child("R"), db::absentVersion, "{not json")));
    EXPECT_TRUE(bad(removeIfNow(lobby(amina).child(""), db::absentVersion)));
    // Another player's backup stays closed to conditional writes as well.
    EXPECT_TRUE(bad(setIfNow(omar.db->root().child("New_Data_Saved").child(amina.uid), db::absentVersion, R"({"levelInfos":[]})")));
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_FALSE(getNow(lobby(amina)).snapshot.exists);

    // A report nobody may read is never shown through a conflict either.
    auto report = amina.db->at("Error/amina_3_12_5");
    ASSERT_EQ(setIfNow(report, db::absentVersion, R"({"Email":"a@example.org"})").status, db::Commit::Committed);
    // The report exists, so a create-only write would normally end in a conflict that carries the
    // current value. Omar may not read it, so he must get a plain failure without that content.
    auto again = setIfNow(omar.db->at("Error/amina_3_12_5"), db::absentVersion, R"({"Email":"o@example.org"})");
    EXPECT_EQ(again.status, db::Commit::Failed);
    EXPECT_EQ(again.current.json.find("a@example.org"), std::string::npos) << again.current.json;
}

TEST_P(Contract, transactions_from_many_clients_lose_no_update) {
    REQUIRE_VERSIONS();
    std::vector<Player> players;
    for (int i = 0; i < 30; ++i) players.push_back(backend->signIn("p" + std::to_string(i)));
    int committed = 0;
    for (auto& p : players) {
        // All thirty transactions start without waiting for each other, so they compete for one
        // counter. An update lost to an overwrite would leave the total below 30.
        lobby(p).child("Count").child("Game").child("roomInfo").child("playersCount").transaction(increment, [&](const db::TransactionResult& r) {
            EXPECT_TRUE(r.committed()) << r.error;
            // Failed transactions are counted too, so a failure is reported with its own error
            // rather than as a timeout of the wait below.
            ++committed;
        });
    }
    ASSERT_TRUE(pumpUntil([&] { return committed == 30; }, std::chrono::seconds(60)));
    EXPECT_EQ(getNow(lobby(amina).child("Count").child("Game").child("roomInfo").child("playersCount")).snapshot.json, "30");

    // Two players appending 50 messages each, every send as soon as the last one ended.
    auto messages = [](const Player& p) { return p.db->at("Lobby5/Chat/Chat/Messages"); };
    struct Sender {
        Player player;
        std::string name;
        int sent = 0;
        std::function<void()> next;
    };
    // The callbacks hold references to these elements, so the array must stay put until both
    // senders are done.
    Sender senders[2] = {{amina, "amina", 0, {}}, {omar, "omar", 0, {}}};
    for (auto& s : senders) {
        // Sends one message and calls itself again from the completion, so a sender has one
        // transaction open at a time. That is why its own messages must stay in order, while the
        // two senders may mix freely.
        s.next = [&s, &messages] {
            if (s.sent == 50) return;
            std::string text = s.name + "_" + std::to_string(s.sent);
            messages(s.player).transaction(
                [text](const db::Snapshot& current) -> std::optional<std::string> {
                    // The text is fixed before the transaction starts and the list is read anew on
                    // every run, so a rerun adds the same message to the latest list. An absent
                    // node parses as null and starts an empty list.
                    auto list = Json::parse(current.json, nullptr, false);
                    if (!list.is_array()) list = Json::array();
                    list.push_back(text);
                    return list.dump();
                },
                [&s](const db::TransactionResult& r) {
                    EXPECT_TRUE(r.committed()) << r.error;
                    ++s.sent;
                    s.next();
                });
        };
    }
    for (auto& s : senders) s.next();
    ASSERT_TRUE(pumpUntil([&] { return senders[0].sent == 50 && senders[1].sent == 50; }, std::chrono::seconds(60)));
    Json list = Json::parse(getNow(messages(amina)).snapshot.json);
    ASSERT_EQ(list.size(), 100u);
    for (const char* name : {"amina", "omar"}) {
        int expected = 0;
        for (const auto& m : list) {
            std::string text = m.get<std::string>();
            // `rfind` from position 0 is a prefix test. Each sender's messages must then count 0,
            // 1, 2 up to 49 without a gap or a repeat.
            if (text.rfind(std::string(name) + "_", 0) == 0) {
                EXPECT_EQ(text, std::string(name) + "_" + std::to_string(expected++));
            }
        }
        EXPECT_EQ(expected, 50) << name;
    }
}

TEST_P(Contract, a_transaction_ends_aborted_or_failed_without_writing) {
    REQUIRE_VERSIONS();
    auto count = lobby(amina).child("T").child("Game").child("roomInfo").child("playersCount");
    ASSERT_TRUE(writeNow([&](db::WriteDone d) { count.setInt(7, d); }).ok);

    std::vector<std::string> seen;
    // Returning nothing aborts. The result still carries the current value and counts one attempt,
    // and `seen` shows that the update was run on the stored "7", not on a guess made beforehand.
    auto aborted = transactionNow(count, [&](const db::Snapshot& s) -> std::optional<std::string> {
        seen.push_back(s.json);
        return std::nullopt;
    });
    EXPECT_EQ(aborted.end, db::TransactionResult::End::Aborted);
    EXPECT_EQ(aborted.snapshot.json, "7");
    EXPECT_EQ(aborted.attempts, 1);
    EXPECT_EQ(seen, std::vector<std::string>{"7"});

    LogCapture log;
    // The update's output is checked like any written value, so the bad key ends the transaction
    // as failed and the 7 stays.
    auto refused = transactionNow(count, [](const db::Snapshot&) -> std::optional<std::string> { return "{\"a.b\":1}"; });
    EXPECT_EQ(refused.end, db::TransactionResult::End::Failed);
    EXPECT_TRUE(log.contains("refused"));

    // Someone else writes during every attempt: the conflicts rerun the update
    // with the value they carry, until the attempts run out.
    int rival = 100;
    seen.clear();
    auto exhausted = transactionNow(
        count,
        [&](const db::Snapshot& s) -> std::optional<std::string> {
            // Attempt 1 sees 7 and the rival writes 100, attempt 2 sees 100 and the rival writes
            // 101, attempt 3 sees 101 and the rival writes 102. None of the "0" writes gets
            // through, so 102 is left at the end.
            seen.push_back(s.json);
            int value = rival++;
            // `writeNow` drains the completions queue from inside the update, so draining must
            // work while a transaction is still under way.
            EXPECT_TRUE(writeNow([&](db::WriteDone d) { lobby(omar).child("T").child("Game").child("roomInfo").child("playersCount").setInt(value, d); }).ok);
            return "0";
        },
        3);
    EXPECT_EQ(exhausted.end, db::TransactionResult::End::Failed);
    EXPECT_EQ(exhausted.attempts, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "100", "101"}));
    EXPECT_NE(exhausted.error.find("3 attempts"), std::string::npos) << exhausted.error;
    EXPECT_TRUE(log.contains("transaction"));
    EXPECT_EQ(getNow(count).snapshot.json, "102");

    // Writing "null" removes the node.
    auto removed = transactionNow(count, [](const db::Snapshot&) -> std::optional<std::string> { return "null"; });
    EXPECT_TRUE(removed.committed()) << removed.error;
    EXPECT_FALSE(getNow(count).snapshot.exists);
}

// The values reach `SetUp` through `GetParam` and also become part of the test names, where
// GoogleTest allows letters, digits and underscores. A further backend needs its own branch in
// `SetUp`, as any name but "local" gets the REST one.
INSTANTIATE_TEST_SUITE_P(Backends, Contract, ::testing::Values("local", "rest"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
