// Players acting at the same moment on one room: nothing one does undoes another's.
#include "chat/Creat_Chat.h"
#include "flow/Persistent.h"
#include "platform/db/LocalDatabase.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Settings.h"
#include "records/RoomTime.h"
#include "rooms/CurrentRoom.h"
#include "rooms/LoobyManager.h"
#include "rooms/RoomController.h"
#include "rooms/Rooms_Inactive_Deleter.h"
#include "rooms/Winer_Controller.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

using namespace sahm;

namespace {

// A game instance without a scene: its global state and whatever components a test adds.
struct Client {
    // Each client owns an engine, so many games can run side by side in one process. state points
    // into that engine and is valid as long as it lives.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Persistent* state = nullptr;

    // Fills in by hand the database, the player's name and a loaded configuration, then steps once
    // so the global state is running before a test adds anything.
    Client(std::shared_ptr<db::Database> database, const std::string& name) {
        state = &engine->create("Persistent").AddComponent<Persistent>();
        state->database = std::move(database);
        state->UserName = name;
        state->etat_FBC = Persistent::Etat_FBC::Loaded;
        engine->step(0.02);
    }
    // With active set to false, the object is switched off before the component is added, so a
    // test can fill the component's fields and choose when it starts.
    template <class T>
    T& add(const std::string& name, bool active = true) {
        GameObject& object = engine->create(name);
        object.SetActive(active);
        return object.AddComponent<T>();
    }
};

// Builds a room whose playersCount agrees with its list. The players are P0, P1 and so on, each
// with 4 characters, none correct, stamped with the fixture's starting time; the room takes up to
// 30.
Room roomWith(int players) {
    Room room;
    room.roomInfo = RoomInfo{"Crowd", "P0", 30, players};
    room.chabaka_Proposed = Chabaka_proposed{0, 1, 4};
    for (int i = 0; i < players; ++i) room.players.push_back(Players{"P" + std::to_string(i), "12/03/2024/09:30", 4, 0});
    return room;
}

// Clients each open a connection to one shared database tree and meet only there. The test steps
// them all from one thread, and observer is a separate connection for its own reads and writes.
class Races : public ::testing::Test {
protected:
    test::TempFolder folder;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<db::LocalTree> tree = db::LocalTree::open({});
    std::shared_ptr<db::Database> observer = tree->connect();
    std::vector<std::unique_ptr<Client>> clients;

    void SetUp() override {
        clock->setUtc(2024, 3, 12, 9, 30);
        clock::setWall(clock);
    }
    void TearDown() override {
        // The clients go first, then the completions still waiting are run, and the clock is
        // replaced last so that this late work still sees the fixed time.
        clients.clear();
        completions().drain();
        clock::setWall(nullptr);
    }

    Client& client(const std::string& name, std::shared_ptr<db::Database> database = nullptr) {
        // Clients are held by pointer, so references given out earlier stay valid when the vector
        // grows. A test may pass in its own database, otherwise a new connection to the tree is
        // opened.
        clients.push_back(std::make_unique<Client>(database ? database : tree->connect(), name));
        return *clients.back();
    }
    void frames(int count = 1) {
        // Each round steps every client once in the order they were made, then pauses briefly so
        // work on other threads can move on.
        for (int i = 0; i < count; ++i) {
            for (auto& c : clients) c->engine->step(0.02);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Returns the state of the condition at the end, so false means it did not come true within
    // the limit. 5000 rounds take at least one real second.
    bool until(const std::function<bool()>& done, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames && !done(); ++i) frames();
        return done();
    }
    db::Snapshot read(const std::string& path) {
        // The result is shared with the callback, so an answer that arrives after the wait has
        // given up still lands in live memory. In that case the caller gets a default snapshot.
        auto result = std::make_shared<std::optional<db::ReadResult>>();
        observer->at(path).get([result](const db::ReadResult& r) { *result = r; });
        until([&] { return result->has_value(); });
        return result->has_value() ? (*result)->snapshot : db::Snapshot{};
    }
    void write(const std::string& path, const std::string& json) {
        auto done = std::make_shared<bool>(false);
        // Waits for the write to be answered, so a test can rely on the room being settled before
        // clients act on it.
        observer->at(path).setJson(json, [done](const db::WriteResult&) { *done = true; });
        until([&] { return *done; });
    }
    Room room(const std::string& key = "Crowd") {
        Room r;
        const db::Snapshot node = read("Lobby5/" + key + "/Game");
        // A room that is missing or unreadable is reported with its key, and the caller then goes
        // on with a default record.
        EXPECT_TRUE(node.exists && fromJson(node.json, r)) << key;
        return r;
    }
    // A room game of `c` inside the room, its notices running.
    RoomController& inside(Client& c, const std::string& key = "Crowd") {
        // The room's name has to be known before the controller is switched on, so the controller
        // is added inactive and activated afterwards.
        c.state->MyRoomName = key;
        auto& game = c.add<RoomController>("RoomController", false);
        game.gameObject().SetActive(true);
        return game;
    }
};

TEST_F(Races, thirty_players_joining_at_once_make_thirty_entries_and_the_thirty_first_is_refused) {
    Room empty = roomWith(0);
    write("Lobby5/Crowd/Game", toJson(empty));
    std::vector<CurrentRoom*> views;
    // One client more than the room's limit of 30, so exactly one must be turned away.
    for (int i = 0; i < 31; ++i) {
        Client& c = client("J" + std::to_string(i));
        auto& view = c.add<CurrentRoom>("View");
        view.RoomKey = "Crowd";
        // Each view holds the same copy with no players. From that copy every join looks possible,
        // so the limit has to be enforced against the database.
        view.Roma = empty;
        views.push_back(&view);
    }
    frames(2);
    // The joins all start before another frame runs, so none has seen the outcome of another.
    for (CurrentRoom* view : views) view->JoinToRoom();
    // room() steps the clients as well while it waits for its read. The outcome of this wait is
    // not checked because the expectations below report any shortfall.
    until([&] {
        int entered = 0;
        for (auto& c : clients) entered += c->state->MyRoomName == "Crowd";
        return entered == 30 && room().players.size() == 30;
    });
    // Gives a late or repeated join time to do harm before the final read.
    frames(20);
    const Room after = room();
    EXPECT_EQ(after.players.size(), 30u);
    EXPECT_EQ(after.roomInfo.playersCount, 30);
    std::set<std::string> names;
    for (const Players& p : after.players) names.insert(p.Name);
    // Thirty different names show that no entry was overwritten and none was added twice.
    EXPECT_EQ(names.size(), 30u);
    int entered = 0;
    for (auto& c : clients) {
        const bool in = c->state->MyRoomName == "Crowd";
        entered += in;
        // What a client believes must match the database: it holds the room's name exactly when
        // its player is in the list.
        EXPECT_EQ(in, names.count(c->state->UserName) == 1) << c->state->UserName;
    }
    EXPECT_EQ(entered, 30);
}

TEST_F(Races, two_players_finishing_at_once_make_one_winner) {
    write("Lobby5/Crowd/Game", toJson(roomWith(2)));
    Client& a = client("P0");
    Client& b = client("P1");
    RoomController& gameA = inside(a);
    RoomController& gameB = inside(b);
    frames(5);
    // Both players have 4 of 4 correct, and both report the finish before any frame runs, so each
    // starts from a room without a winner.
    a.state->This_Player = Players{"P0", "", 4, 4};
    b.state->This_Player = Players{"P1", "", 4, 4};
    gameA.Send_GameFinish();
    gameB.Send_GameFinish();
    ASSERT_TRUE(until([&] {
        return gameA.RoomSelected.player_Winer.onbe_player_finished && gameB.RoomSelected.player_Winer.onbe_player_finished;
    }));
    // A second winner's write would have time to land before the room is read.
    frames(20);
    const Room after = room();
    EXPECT_TRUE(after.player_Winer.onbe_player_finished);
    EXPECT_TRUE(after.player_Winer.WinerName == "P0" || after.player_Winer.WinerName == "P1");
    // Which player wins is left open, but both games must show the one stored in the database.
    EXPECT_EQ(gameA.RoomSelected.player_Winer.WinerName, after.player_Winer.WinerName);
    EXPECT_EQ(gameB.RoomSelected.player_Winer.WinerName, after.player_Winer.WinerName);
}

TEST_F(Races, two_players_sending_fifty_messages_each_at_once_leave_a_hundred) {
    write("Lobby5/Crowd/Game", toJson(roomWith(2)));
    Client& a = client("P0");
    Client& b = client("P1");
    inside(a);
    inside(b);
    auto& senderA = a.add<Creat_Chat>("Composer");
    auto& senderB = b.add<Creat_Chat>("Composer");
    frames(5);
    for (int i = 0; i < 50; ++i) {
        // Both always start from the same stale length: every slot is raced for.
        senderA.Submit("P0_a" + std::to_string(i), 0);
        senderB.Submit("P1_b" + std::to_string(i), 0);
    }
    // A send that loses its slot has to be tried again, so the wait is for both senders to have
    // nothing left in flight.
    ASSERT_TRUE(until([&] { return senderA.sendsInFlight() == 0 && senderB.sendsInFlight() == 0; }));
    Chat chat;
    ASSERT_TRUE(fromJson(read("Lobby5/Crowd/Chat").json, chat));
    ASSERT_EQ(chat.Messages.size(), 100u);
    std::set<std::string> distinct(chat.Messages.begin(), chat.Messages.end());
    // The count of 100 shows that nothing was lost or written twice, and the loop below names the
    // exact message if one is missing.
    EXPECT_EQ(distinct.size(), 100u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(distinct.count("P0_a" + std::to_string(i)), 1u) << i;
        EXPECT_EQ(distinct.count("P1_b" + std::to_string(i)), 1u) << i;
    }
}

TEST_F(Races, a_join_racing_a_reset_loses_neither) {
    Room won = roomWith(1);
    // The room starts out already won by P0, which is the state the reset clears.
    won.player_Winer = Player_Winer{true, "P0", 4, "12/03/2024/09:25"};
    write("Lobby5/Crowd/Game", toJson(won));
    Client& winner = client("P0");
    // The winner's client gets a small catalogue: two levels of three grids, each 2 by 1 with two
    // cells.
    winner.state->chabakaData.level.resize(2);
    for (auto& level : winner.state->chabakaData.level)
        for (int g = 0; g < 3; ++g) {
            Chabaka grid;
            grid.HorizontalCareaux = 2;
            grid.VerticalCareaux = 1;
            grid.TypeCareau = {"A", "RN"};
            level.chabaka.push_back(grid);
        }
    RoomController& game = inside(winner);
    auto& result = winner.add<Winer_Controller>("Result");
    result.roomController = Ref<RoomController>(game);
    Client& joiner = client("J");
    auto& view = joiner.add<CurrentRoom>("View");
    view.RoomKey = "Crowd";
    Room seen = won;
    seen.player_Winer = Player_Winer{};  // the joiner's copy is from before the win
    view.Roma = seen;
    // The winner's game must have heard of the win before the reset is started.
    ASSERT_TRUE(until([&] { return game.RoomSelected.player_Winer.onbe_player_finished; }));
    Persistent::shared(*winner.engine).Reset_Ready = true;
    // The reset and the join begin with no frame in between, so both work on the same room at
    // once.
    result.Resetation();
    view.JoinToRoom();
    frames(100);
    const Room after = room();
    // After the reset the finished flag is off while the last winner's name is kept.
    EXPECT_FALSE(after.player_Winer.onbe_player_finished);
    EXPECT_EQ(after.player_Winer.WinerName, "P0");
    // The count and the list must agree whichever of the two changes lands first.
    EXPECT_EQ(after.roomInfo.playersCount, int32_t(after.players.size()));
    ASSERT_GE(after.players.size(), 1u);
    EXPECT_EQ(after.players[0].Name, "P0");
    EXPECT_EQ(after.players[0].TotalCorrectCharacters, 0);
    // The join may succeed or be refused. What matters is that both sides agree: two entries if
    // the joiner got in, one if it did not.
    const bool entered = joiner.state->MyRoomName == "Crowd";
    EXPECT_EQ(entered, after.players.size() == 2);
    if (entered) {
        EXPECT_EQ(after.players[1].Name, "J");
    }
}

// Passes every request through, except that the first conditional removal of
// room `target` lets a push land just before it, as a player still playing would.
class PushBeforeRemoval : public db::Database {
public:
    PushBeforeRemoval(std::shared_ptr<db::Database> inner, std::string target, std::string push)
        : inner_(std::move(inner)), target_(std::move(target)), push_(std::move(push)) {}
    // Replaces the inner database's clock offset, so a test can pretend that the server's time
    // differs from this machine's.
    std::chrono::milliseconds offset{0};

    void setTokenProvider(db::TokenProvider provider) override { inner_->setTokenProvider(std::move(provider)); }
    void read(const db::Path& path, db::ReadDone done) override { inner_->read(path, std::move(done)); }
    void write(db::Write write, db::WriteDone done) override { inner_->write(std::move(write), std::move(done)); }
    db::Subscription subscribe(const db::Path& path, db::Event event, db::Notice notice, db::Cancelled cancelled) override {
        return inner_->subscribe(path, event, std::move(notice), std::move(cancelled));
    }
    void readVersioned(const db::Path& path, db::VersionedReadDone done) override {
        inner_->readVersioned(path, std::move(done));
    }
    void writeIf(db::Write write, std::string version, db::ConditionalDone done) override {
        if (write.kind == db::Write::Kind::Remove && write.path.key() == target_ && !pushed_) {
            // Set before the push is sent, so later removals of the same room go straight through.
            pushed_ = true;
            auto inner = inner_;
            auto path = db::Path::parse("Lobby5/" + target_ + "/Game/players/0/Time");
            // The removal is sent from the push's own completion, which fixes the order: first the
            // new time stamp, then a removal that still carries the version read before it. The
            // lambda holds its own copy of the inner database and so does not depend on this
            // object.
            inner_->write(db::Write{db::Write::Kind::Set, *path, db::Json(push_)},
                          [inner, write = std::move(write), version, done](const db::WriteResult&) mutable {
                              inner->writeIf(std::move(write), version, std::move(done));
                          });
            return;
        }
        inner_->writeIf(std::move(write), std::move(version), std::move(done));
    }
    std::chrono::milliseconds serverClockOffset() const override { return offset; }

private:
    std::shared_ptr<db::Database> inner_;
    std::string target_, push_;
    bool pushed_ = false;
};

// Stamps hold whole minutes of the fixed clock, so the ages in these tests come out exact.
std::string stampMinutesAgo(int minutes) {
    return roomTimeStamp(clock::now() - std::chrono::minutes(minutes));
}

// Makes one player per stamp, P0 onwards, and marks the room as won by P0 if a winning time is
// given.
std::string gameWith(const std::string& name, std::vector<std::string> stamps, std::optional<std::string> wonAt = {}) {
    Room r;
    r.roomInfo = RoomInfo{name, "P0", 30, int32_t(stamps.size())};
    for (size_t i = 0; i < stamps.size(); ++i) r.players.push_back(Players{"P" + std::to_string(i), stamps[i], 4, 1});
    if (wonAt) r.player_Winer = Player_Winer{true, "P0", 4, *wonAt};
    return toJson(r);
}

class Cleanup : public Races {
protected:
    // Runs the cleanup once from a client that lists every room, then gives the room names left.
    std::set<std::string> runCleanup(std::shared_ptr<db::Database> database, int32_t winning, int32_t abandoned,
                                     bool configured = true) {
        // The client starts out with its configuration marked as loaded, so the case without one
        // has to switch that back explicitly.
        Client& c = client("Cleaner", database);
        c.state->FBC.Time_To_Delete_winning_Rooms = winning;
        c.state->FBC.Time_To_Delete_abandoned_Rooms = abandoned;
        if (!configured) c.state->etat_FBC = Persistent::Etat_FBC::Not_Loaded;
        auto& lobby = c.add<LoobyManager>("Lobby");
        // The cleanup stays inactive until the lobby has listed the expected number of rooms.
        // Started sooner, it could miss some of them.
        auto& cleanup = c.add<Rooms_Inactive_Deleter>("Cleanup", false);
        cleanup.loobyManager = Ref<LoobyManager>(lobby);
        EXPECT_TRUE(until([&] { return lobby.RoomsName.size() == expectedRooms && !lobby.reloading(); }));
        // Switching the object on starts the run, and the object switches itself off when the run
        // is over, which is what the wait below looks for.
        cleanup.gameObject().SetActive(true);
        EXPECT_TRUE(cleanup.running());
        EXPECT_TRUE(until([&] { return !cleanup.gameObject().activeSelf(); }));
        std::set<std::string> left;
        // Parsing without exceptions lets an emptied lobby, whose node is null and not an object,
        // come out as an empty set.
        const auto lobbyNode = nlohmann::json::parse(read("Lobby5").json, nullptr, false);
        if (lobbyNode.is_object())
            for (const auto& [key, value] : lobbyNode.items()) left.insert(key);
        return left;
    }
    // Each test sets this before it runs the cleanup, and it counts every key in the lobby, even
    // rooms that have no game.
    size_t expectedRooms = 0;
};

TEST_F(Cleanup, removes_only_rooms_still_due_on_their_current_record) {
    // The limits are 60 minutes after a win and 30 without players. Live is kept by its player at
    // 29 minutes, while both players of Old are past 30. Won is at 61 and goes; Recent is at
    // exactly 60 and stays. Garbled goes because its unreadable stamp does not protect it, and
    // Ghost goes because it has no game.
    write("Lobby5/Live/Game", gameWith("Live", {stampMinutesAgo(45), stampMinutesAgo(29)}));
    write("Lobby5/Old/Game", gameWith("Old", {stampMinutesAgo(31), stampMinutesAgo(45)}));
    write("Lobby5/Won/Game", gameWith("Won", {stampMinutesAgo(90)}, stampMinutesAgo(61)));
    write("Lobby5/Recent/Game", gameWith("Recent", {stampMinutesAgo(90)}, stampMinutesAgo(60)));
    write("Lobby5/Pushed/Game", gameWith("Pushed", {stampMinutesAgo(40)}));
    write("Lobby5/Garbled/Game", gameWith("Garbled", {"not a time"}));
    write("Lobby5/Ghost/Chat", R"({"Messages":["P0_hi"]})");
    expectedRooms = 7;
    // Pushed is due at 40 minutes, but a fresh stamp arrives just before its removal. The version
    // no longer matches, so the room has to be judged again on its new record and stays.
    auto gated = std::make_shared<PushBeforeRemoval>(tree->connect(), "Pushed", stampMinutesAgo(0));
    EXPECT_EQ(runCleanup(gated, 60, 30), (std::set<std::string>{"Live", "Recent", "Pushed"}));
}

TEST_F(Cleanup, a_wrong_clock_or_a_missing_configuration_removes_no_room_with_players) {
    write("Lobby5/Live/Game", gameWith("Live", {stampMinutesAgo(5)}));
    write("Lobby5/Empty/Game", R"({"roomInfo":{"Name":"Empty","Admin":"P0","MaxPlayers":30,"playersCount":1}})");
    expectedRooms = 2;
    // This machine runs a day ahead; the database's answers say so.
    clock->advance(std::chrono::hours(24));
    auto corrected = std::make_shared<PushBeforeRemoval>(tree->connect(), "", "");
    // By this machine's clock Live looks 24 hours and 5 minutes old. With the offset of minus one
    // day it is 5 minutes old again, well within the limit.
    corrected->offset = -std::chrono::hours(24);
    EXPECT_EQ(runCleanup(corrected, 60, 30), (std::set<std::string>{"Live"}));
    // The first run removed this room, so it is written again to bring the lobby back to the two
    // rooms that expectedRooms asks for.
    write("Lobby5/Empty/Game", R"({"roomInfo":{"Name":"Empty","Admin":"P0","MaxPlayers":30,"playersCount":1}})");
    clients.clear();
    clock->advance(-std::chrono::hours(24));
    // With the configuration marked as not loaded, the room without players is still removed and
    // the one with a player stays.
    EXPECT_EQ(runCleanup(tree->connect(), 60, 30, false), (std::set<std::string>{"Live"}));
}

TEST(RoomJudgement, VerdictsAndWorkListTexts) {
    using std::chrono::minutes;
    // A fixed moment on a whole day, passed in as an argument, so the verdicts do not depend on
    // any clock and stamp(31) is exactly 31 minutes old.
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 20000);
    const auto stamp = [&](int ago) { return roomTimeStamp(now - minutes(ago)); };
    // judgeRoom takes the whole room node, so the game record is wrapped under its Game key.
    const auto node = [](const std::string& game) { return db::Snapshot{"R", true, R"({"Game":)" + game + "}"}; };
    struct Case {
        std::string game;
        int winning, abandoned;
        RoomVerdict verdict;
        std::string entry;
    };
    // One player at 29 minutes is enough for NotYet, and with that player at 31 the room is
    // abandoned. The -1 in the Closed text is the limit of 60 minus the 61 minutes since the win.
    // A delay of 0 switches a rule off, which keeps the player at 100 minutes from counting as
    // gone, but a room with no players is abandoned even then.
    const std::vector<Case> cases = {
        {gameWith("R", {stamp(31), stamp(45), stamp(29)}), 60, 30, RoomVerdict::NotYet,
         "R/Same Players not out for a while /Not Yet!"},
        {gameWith("R", {stamp(31), stamp(45), stamp(31)}), 60, 30, RoomVerdict::Abondoned,
         "R/All players have been out for a while /Abondoned"},
        {gameWith("R", {stamp(10)}, stamp(61)), 60, 30, RoomVerdict::Closed,
         "R/ Reste -1 Pour Supprimer Cette Room Because: /Closed"},
        {gameWith("R", {stamp(100)}, stamp(60)), 60, 30, RoomVerdict::Keep, ""},
        // A won room is never judged as abandoned, nor one not won as closed.
        {gameWith("R", {stamp(100)}, stamp(5)), 60, 30, RoomVerdict::Keep, ""},
        {gameWith("R", {stamp(100)}), 1, 0, RoomVerdict::NotYet, "R/Same Players not out for a while /Not Yet!"},
        {gameWith("R", {}), 0, 0, RoomVerdict::Abondoned, "R/All players have been out for a while /Abondoned"},
        {gameWith("R", {stamp(5)}, std::string("05-03-2025-14:07")), 0, 0, RoomVerdict::Keep, ""},
    };
    for (const Case& c : cases) {
        const RoomJudgement j = judgeRoom("R", node(c.game), now, c.winning, c.abandoned);
        EXPECT_EQ(j.verdict, c.verdict) << c.game;
        EXPECT_EQ(j.entry, c.entry) << c.game;
    }
    // Winner times written with "-" read like "/".
    const std::string dashed = gameWith("R", {}, std::string("05-03-2025-14:07"));
    // 61 minutes after the win is one past the limit. The room also has no players, so the Closed
    // verdict shows that a win is looked at before the empty list.
    auto at = *parseRoomTimeStamp("05/03/2025/14:07", kPlayerTimeSeparators) + minutes(61);
    EXPECT_EQ(judgeRoom("R", node(dashed), at, 60, 0).verdict, RoomVerdict::Closed);
}

}  // namespace
