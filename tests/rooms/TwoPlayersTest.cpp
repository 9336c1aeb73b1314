/*
 * Plays online rooms from the players' side and checks, after each move, both what the screens
 * show and what the database holds. The main scenario lives once in playTheRoom and runs on two
 * fixtures that differ in their database: the inherited one, or a real server started in SetUp. A
 * move by one player reaches the other some frames later, so steps wait with until before plain
 * expectations read the result. Each step builds on the scores, messages and panels left by the
 * one before. The last two tests cover a room that disappears, by leaving it and by outside
 * removal.
 */
#include "rooms/RoomPlayers.h"

#include "chat/Chat_Controller.h"
#include "extras/Tween_Winer.h"
#include "platform/shaper/Shaper.h"
#include "platform/db/RestDatabase.h"
#include "records/RoomTime.h"
#include "rooms/CurrentRoom.h"
#include "rooms/RoomDatabase.h"
#include "server/SahmDbProcess.h"

#include <filesystem>

using namespace sahm;
using sahm::test::Player;
using sahm::test::RoomPlayers;

namespace {

// Gives the count of the first entry with this name, or -1 when the name is not in the table, so a
// player who is absent can be told from one who is listed with 0.
int scoreOf(const Player& p, const std::string& name) {
    for (const std::string& text : p.scores().Resultat_Order) {
        const ScoreText parts = splitScore(text);
        if (parts.name == name) return std::stoi(parts.count);
    }
    return -1;
}

// Returns a copy, so the result stays as it was while later frames bring in new messages.
std::vector<std::string> messagesOf(const Player& p) { return p.chat().CurrentChat.Messages; }

}  // namespace

class TwoPlayers : public RoomPlayers {
protected:
    void playTheRoom();
};

// The same phones, on a real sahm-db over loopback.
class TwoPlayersOverSahmDb : public TwoPlayers {
protected:
    // Declared before server and so destroyed after it: the folder outlives the object whose data
    // and rules it holds.
    sahm::testing::TempFolder serverFolder{"rooms-db"};
    std::unique_ptr<sahm::testing::SahmDb> server;

    void SetUp() override {
        const std::string rules = serverFolder / "open.rules.json";
        // Anyone may read and write, because connect() gives the clients nothing but the server's
        // url. The file must exist before the server is started with its path.
        files::atomicWrite(rules, R"({"rules": {".read": true, ".write": true}})");
        std::filesystem::create_directories(serverFolder / "data");
        server = std::make_unique<sahm::testing::SahmDb>(serverFolder / "data", std::vector<std::string>{"--rules", rules});
        // The server starts before the base SetUp because connect() asks it for its url. On
        // failure its log is printed with the assertion.
        ASSERT_TRUE(server->start()) << *files::readFile(server->logFile());
        TwoPlayers::SetUp();
        // Held by a shared pointer because the callback may still run after SetUp has returned,
        // for instance when the wait below gives up. Only the first answer is kept.
        auto probe = std::make_shared<std::optional<db::VersionedRead>>();
        observer->at("Lobby5").getVersioned([probe](const db::VersionedRead& r) {
            if (!*probe) *probe = r;
        });
        until([&] { return probe->has_value(); });
        // The first check covers a wait that ended with no answer, where reading the optional
        // would be undefined. An answer that failed or carries an empty version also leaves this
        // false.
        conditional = *probe && (*probe)->ok && !(*probe)->version.empty();
    }
    // Whether this sahm-db names versions (its conditional requests are built).
    bool conditional = false;
    void TearDown() override {
        // The reverse of SetUp: the players are taken down while the server still answers, and
        // only then is it stopped.
        TwoPlayers::TearDown();
        server->stop();
    }
    std::shared_ptr<db::Database> connect() override { return db::RestDatabase::create({server->url()}); }
};

TEST_F(TwoPlayers, two_players_create_join_score_chat_finish_reset_and_replay) { playTheRoom(); }

TEST_F(TwoPlayersOverSahmDb, two_players_create_join_score_chat_finish_reset_and_replay) {
    if (!files::exists(sahm::testing::sahmDbBinary())) GTEST_SKIP() << "sahm-db is not built";
    if (!conditional) GTEST_SKIP() << "this sahm-db answers no conditional requests";
    playTheRoom();
}

// A failed ASSERT returns from this function alone, which is enough because both tests call it as
// their last statement.
void TwoPlayers::playTheRoom() {
    Player& amal = join("Amal");
    Player& badr = join("Badr");

    openLobby(amal);
    // Typed in the wrong case on purpose: the room is kept as "Alger", with a capital first letter
    // and the rest lowered.
    create(amal, "aLGER");
    ASSERT_TRUE(until([&] { return amal.inBoard(); }));
    EXPECT_FALSE(amal.inLobby());
    EXPECT_EQ(amal.state->MyRoomName, "Alger");
    // A reading of the room at this moment. It does not follow later changes, so it is read again
    // after each step that alters the room.
    auto room = roomOf("Alger");
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomInfo.playersCount, 1);
    EXPECT_EQ(room->roomInfo.MaxPlayers, 30);
    ASSERT_EQ(room->players.size(), 1u);
    EXPECT_EQ(room->players[0].Name, "Amal");
    // Stamped in the database's time, which the answers' Date gives to the second.
    const auto stamped = parseRoomTimeStamp(room->players[0].Time, kPlayerTimeSeparators);
    ASSERT_TRUE(stamped) << room->players[0].Time;
    // A minute of difference either way is accepted, since the clock may pass into the next minute
    // between the stamp and this check.
    EXPECT_LE(std::abs(elapsedMinutes(*stamped, serverNow(amal.state))), 1) << room->players[0].Time;
    // The grid has two words of two letters, 2 + 2 = 4. The total can arrive after the player's
    // entry, hence the wait.
    ASSERT_TRUE(until([&] { return roomOf("Alger")->players[0].TotalCharacters == 4; }));

    openLobby(badr);
    ASSERT_TRUE(until([&] { return viewOf(badr, "Alger") != nullptr; }));
    CurrentRoom& view = *viewOf(badr, "Alger")->GetComponent<CurrentRoom>();
    EXPECT_EQ(view.ButtonText->text, "Join");
    EXPECT_EQ(view.Text0->text, "Created by: Amal");
    ASSERT_TRUE(ui::tapObject(*badr.engine, view.Join->gameObject()));
    ASSERT_TRUE(until([&] { return badr.inBoard(); }));
    room = roomOf("Alger");
    ASSERT_EQ(room->players.size(), 2u);
    EXPECT_EQ(room->roomInfo.playersCount, 2);
    // Places count from 0 in order of joining, so the second player has 1.
    EXPECT_EQ(badr.state->Order_Player, 1);

    // A word right on one board moves the score table on both.
    answer(amal, 0, {"ت", "م"});
    ASSERT_TRUE(until([&] { return scoreOf(badr, "Amal") == 2 && scoreOf(amal, "Amal") == 2; }));
    // 0 and not -1: Badr is in the table before he has answered anything.
    EXPECT_EQ(scoreOf(badr, "Badr"), 0);
    // Each player fills a separate board. Badr solving this word does not take it from Amal, who
    // answers the same one later and still scores for it.
    answer(badr, 1, {"ب", "ل"});
    ASSERT_TRUE(until([&] { return scoreOf(amal, "Badr") == 2; }));

    // Chat both ways, Latin and Arabic.
    ASSERT_TRUE(amal.tap("Game/GrandChabakaPanel/SettingMenu_Online/Chat"));
    ASSERT_TRUE(amal.shown("Game/Chat_Panel"));
    amal.at("Game/Chat_Panel/Card/Composer/Message").GetComponent<InputField>()->setText("Salut_Badr");
    frames(1);
    ASSERT_TRUE(amal.tap("Game/Chat_Panel/Card/Composer/Send"));
    ASSERT_TRUE(until([&] { return messagesOf(badr).size() == 1; }));
    // Stored as sender, underscore, text. The text has an underscore of its own, and only the
    // first one separates: "Amal_Salut_Badr" gives the sender "Amal" and the message "Salut_Badr".
    EXPECT_EQ(messagesOf(badr)[0], "Amal_Salut_Badr");
    // The sign lights for the receiver, whose chat is closed, and not for the sender. Opening the
    // chat puts it out again.
    EXPECT_TRUE(badr.demarage->Signe->activeSelf());
    EXPECT_EQ(badr.demarage->Last_Chat->text, "Salut_Badr");
    EXPECT_FALSE(amal.demarage->Signe->activeSelf());

    ASSERT_TRUE(badr.tap("Game/GrandChabakaPanel/SettingMenu_Online/Chat"));
    EXPECT_FALSE(badr.demarage->Signe->activeSelf());
    badr.at("Game/Chat_Panel/Card/Composer/Message").GetComponent<InputField>()->setText("مرحبا");
    frames(1);
    ASSERT_TRUE(badr.tap("Game/Chat_Panel/Card/Composer/Send"));
    ASSERT_TRUE(until([&] { return messagesOf(amal).size() == 2; }));
    // The list holds the Arabic text already shaped, so the expected value goes through shape()
    // too.
    EXPECT_EQ(messagesOf(amal)[1], "Badr_" + shape("مرحبا"));
    auto& bubbles = amal.chat().instintiated_List;
    ASSERT_EQ(bubbles.size(), 2u);
    Chat_Controller& mine = *bubbles[0]->GetComponent<Chat_Controller>();
    Chat_Controller& theirs = *bubbles[1]->GetComponent<Chat_Controller>();
    EXPECT_EQ(mine.Sender, "Amal");
    EXPECT_EQ(mine.Message, "Salut_Badr");
    EXPECT_EQ(mine.Message_Text->alignment, TextAnchor::UpperLeft);
    EXPECT_EQ(theirs.Sender, "Badr");
    EXPECT_EQ(theirs.Message_Text->alignment, TextAnchor::UpperRight);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the name free.
    EXPECT_EQ(bubbles[0]->name.rfind("My_Container", 0), 0u);
    EXPECT_EQ(bubbles[1]->name.rfind("Other_Container", 0), 0u);
    ASSERT_TRUE(amal.tap("Game/Chat_Panel/Card/Close"));
    ASSERT_TRUE(badr.tap("Game/Chat_Panel/Card/Close"));

    // Amal finishes: she wins, Badr loses, both read her name.
    answer(amal, 1, {"ب", "ل"});
    ASSERT_TRUE(until([&] { return amal.result().Winer_Panel->activeSelf() && badr.result().Losser_Panel->activeSelf(); }));
    EXPECT_FALSE(amal.result().Losser_Panel->activeSelf());
    EXPECT_FALSE(badr.result().Winer_Panel->activeSelf());
    EXPECT_EQ(amal.result().Text_Winer_Panel->text, "Mr: Amal");
    EXPECT_EQ(badr.result().Text_Losser_Panel->text, "Mr: Amal");
    room = roomOf("Alger");
    EXPECT_TRUE(room->player_Winer.onbe_player_finished);
    EXPECT_EQ(room->player_Winer.WinerName, "Amal");
    EXPECT_EQ(room->player_Winer.WinerScore, 4);

    // The celebration shows its reset once it has played; the reset takes both to a new grid.
    ASSERT_TRUE(until([&] { return amal.result().Winer_Reset_Button->activeInHierarchy(); }));
    // Only the winner's side becomes ready to reset; the loser waits for her to do it.
    EXPECT_TRUE(Persistent::shared(*amal.engine).Reset_Ready);
    EXPECT_FALSE(Persistent::shared(*badr.engine).Reset_Ready);
    seconds(2);  // the back panel slides into place
    ASSERT_TRUE(ui::tapObject(*amal.engine, *amal.result().Winer_Reset_Button));
    ASSERT_TRUE(until([&] { return badr.result().Losser_Replay_Button->activeInHierarchy() &&
                                   amal.result().Winer_Replay_Button->activeInHierarchy(); }));
    EXPECT_TRUE(badr.result().Message2_Text->activeInHierarchy());
    EXPECT_FALSE(badr.result().Message1_Text->activeInHierarchy());
    EXPECT_TRUE(badr.board().AllCareaux.empty());
    room = roomOf("Alger");
    // The reset lowers the finished flag but keeps the last winner's name, so the name alone does
    // not mean that a game is over.
    EXPECT_FALSE(room->player_Winer.onbe_player_finished);
    EXPECT_EQ(room->player_Winer.WinerName, "Amal");
    for (const Players& p : room->players) {
        EXPECT_EQ(p.TotalCorrectCharacters, 0) << p.Name;
        EXPECT_EQ(p.TotalCharacters, 4) << p.Name;
    }

    // Both replay (after the rewarded ad pays out) on an empty board.
    ASSERT_TRUE(ui::tapObject(*amal.engine, *amal.result().Winer_Replay_Button));
    ASSERT_TRUE(ui::tapObject(*badr.engine, *badr.result().Losser_Replay_Button));
    // Closed panels are not enough: the cells were cleared by the reset, and the answer below
    // needs them built again.
    ASSERT_TRUE(until([&] {
        return !amal.result().Winer_Panel->activeSelf() && !badr.result().Losser_Panel->activeSelf() && amal.inBoard() &&
               badr.inBoard() && !amal.board().AllCareaux.empty() && !badr.board().AllCareaux.empty();
    }));
    EXPECT_EQ(amal.state->Current_ChabakaInfo->TotalCorrectCharacters, 0);
    answer(badr, 0, {"ت", "م"});
    ASSERT_TRUE(until([&] { return scoreOf(amal, "Badr") == 2; }));
}

TEST_F(RoomPlayers, the_last_player_leaving_removes_the_room_when_the_configuration_asks) {
    Player& amal = join("Amal");
    amal.state->FBC.Delete_Room_if_One_Player = true;
    openLobby(amal);
    create(amal, "solo");
    ASSERT_TRUE(until([&] { return amal.inBoard(); }));
    // Waits until her own copy of the room lists her as its one player, which is the case the
    // setting is about.
    ASSERT_TRUE(until([&] { return amal.game().RoomSelected.players.size() == 1; }));
    ASSERT_TRUE(amal.tap("Game/GrandChabakaPanel/SettingMenu_Online/Home"));
    // The lobby is back at once, without a wait. The removal from the database and from the room
    // list follows later, so those two are waited for.
    EXPECT_TRUE(amal.inLobby());
    EXPECT_FALSE(amal.inBoard());
    ASSERT_TRUE(until([&] { return !read("Lobby5/Solo").exists; }));
    ASSERT_TRUE(until([&] { return amal.lobby().RoomsName.empty(); }));
    EXPECT_EQ(amal.find("Game/LobbyManager_Panel/Rooms/Content/Room Solo"), nullptr);
}

TEST_F(RoomPlayers, a_room_removed_while_a_player_is_inside_sends_the_player_back_to_the_lobby) {
    Player& amal = join("Amal");
    openLobby(amal);
    create(amal, "gone");
    ASSERT_TRUE(until([&] { return amal.inBoard(); }));
    auto done = std::make_shared<bool>(false);
    // The observer removes the room from outside, so the player's side can learn of it only
    // through the database.
    observer->at("Lobby5/Gone").remove([done](const db::WriteResult&) { *done = true; });
    ASSERT_TRUE(until([&] { return *done && amal.inLobby(); }));
    EXPECT_FALSE(amal.inBoard());
    EXPECT_FALSE(amal.game().gameObject().activeSelf());
    // The next answer writes nothing: the room stays gone.
    frames(20);
    EXPECT_FALSE(read("Lobby5/Gone").exists);
}
