// The lobby's list and creation form, and its way back through the cleanup.
#include "rooms/RoomPlayers.h"

#include "chat/Creat_Chat.h"
#include "platform/shaper/Shaper.h"
#include "rooms/Looby.h"

using namespace sahm;
using sahm::test::Player;
using sahm::test::RoomPlayers;

namespace {

// Empty references are skipped, so the result names the views that still exist, in the order the
// lobby keeps them.
std::vector<std::string> viewNames(Player& p) {
    std::vector<std::string> names;
    for (const ObjectRef& view : p.lobby().roomInstintiated)
        if (view) names.push_back(view->name);
    return names;
}

// The control is looked up by its path on each call, and the scene must contain it because the
// pointer is dereferenced directly.
InputField& roomField(Player& p) { return *p.at("Game/LobbyManager_Panel/Form/RoomName").GetComponent<InputField>(); }
Button& createButton(Player& p) { return *p.at("Game/LobbyManager_Panel/Form/Create").GetComponent<Button>(); }

}  // namespace

TEST_F(RoomPlayers, the_list_follows_the_database_in_key_order_then_arrival_with_few_reloads) {
    for (const char* name : {"B", "A", "C"})
        write(std::string("Lobby5/") + name + "/Game", R"({"roomInfo":{"Name":")" + std::string(name) +
                                                          R"(","Admin":"Z","MaxPlayers":30,"playersCount":1}})");
    // This room has a chat but no game record, so its key is listed in RoomsName while it gets no
    // view.
    write("Lobby5/Ghost/Chat", R"({"Messages":["Z_hi"]})");
    Player& p = join("Amal");
    openLobby(p);
    // Waiting for the reload to end as well as for three views means that the name list and the
    // reload count are settled before they are checked.
    ASSERT_TRUE(until([&] { return viewNames(p).size() == 3 && !p.lobby().reloading(); }));
    EXPECT_EQ(p.lobby().RoomsName, (std::vector<std::string>{"A", "B", "C", "Ghost"}));
    // A room that cannot be read gets no view.
    EXPECT_EQ(viewNames(p), (std::vector<std::string>{"Room A", "Room B", "Room C"}));
    // The burst of four notices at the subscription costs two reloads at most.
    EXPECT_LE(p.lobby().reloadsFinished(), 2);

    // "Aa" sorts between "A" and "B", yet its view goes to the end because the room arrived after
    // the first listing.
    write("Lobby5/Aa/Game", R"({"roomInfo":{"Name":"Aa","Admin":"Z","MaxPlayers":30,"playersCount":1}})");
    ASSERT_TRUE(until([&] { return viewNames(p).size() == 4; }));
    EXPECT_EQ(viewNames(p).back(), "Room Aa");
    const int reloads = p.lobby().reloadsFinished();
    // The handlers are called directly with two notices that change nothing: an added room already
    // listed and a removed room never listed. Neither may start a reload.
    p.lobby().DatabaseManager_ChildAdded(db::Snapshot{"A", true, "{}"});
    p.lobby().DatabaseManager_ChildRemoved(db::Snapshot{"Nowhere", false, "null"});
    // A few frames give an unwanted reload the chance to show up in the counter.
    frames(5);
    EXPECT_EQ(p.lobby().reloadsFinished(), reloads);

    // Removing a room takes out its view and leaves the others in order, so the late arrival stays
    // last.
    observer->at("Lobby5/B").remove();
    ASSERT_TRUE(until([&] { return viewNames(p).size() == 3; }));
    EXPECT_EQ(viewNames(p), (std::vector<std::string>{"Room A", "Room C", "Room Aa"}));
}

TEST_F(RoomPlayers, the_form_refuses_empty_unsafe_and_taken_names_and_writes_nothing) {
    write("Lobby5/Alger/Game", R"({"roomInfo":{"Name":"Alger","Admin":"Z","MaxPlayers":30,"playersCount":1}})");
    Player& p = join("Amal");
    openLobby(p);
    ASSERT_TRUE(until([&] { return p.lobby().RoomsName.size() == 1 && !p.lobby().reloading(); }));
    struct Case {
        std::string typed, message;
    };
    for (const Case& c : std::vector<Case>{{"", "Name!!!"},
                                           {"a/b", "Name!!!"},
                                           {"a.b", "Name!!!"},
                                           {"\u200F", "Name!!!"},
                                           {"alger", "Exist!!!"},
                                           {"ALGER", "Exist!!!"}}) {
        create(p, c.typed);
        // The refusal is shown in the name field itself, in place of what was typed, and the
        // button is off meanwhile.
        EXPECT_EQ(roomField(p).text(), c.message) << c.typed;
        EXPECT_FALSE(createButton(p).interactable) << c.typed;
        // After 3.1 seconds the message must be gone. The field is then empty and the button live,
        // so the next case starts fresh.
        seconds(3.1);
        EXPECT_EQ(roomField(p).text(), "") << c.typed;
        EXPECT_EQ(roomField(p).placeholder->text, "Room Name...");
        EXPECT_TRUE(createButton(p).interactable) << c.typed;
    }
    const auto lobbyNode = nlohmann::json::parse(read("Lobby5").json);
    // One key under the lobby means that none of the six attempts left a room behind.
    EXPECT_EQ(lobbyNode.size(), 1u);
    EXPECT_TRUE(p.inLobby());
}

TEST_F(RoomPlayers, two_players_creating_one_name_together_get_one_room_and_one_refusal) {
    Player& amal = join("Amal");
    Player& badr = join("Badr");
    openLobby(amal);
    openLobby(badr);
    // Both type before either hears of the other's room.
    roomField(amal).setText("oran");
    // The names differ in case but lead to one key, "Oran". No frame runs between the two taps, so
    // both players still see the name as free.
    roomField(badr).setText("Oran");
    ASSERT_TRUE(amal.tap("Game/LobbyManager_Panel/Form/Create"));
    ASSERT_TRUE(badr.tap("Game/LobbyManager_Panel/Form/Create"));
    // Either player may win, so the wait accepts one on the board and one refusal, whichever way
    // round.
    ASSERT_TRUE(until([&] { return (amal.inBoard() || badr.inBoard()) && (roomField(amal).text() == "Exist!!!" ||
                                                                           roomField(badr).text() == "Exist!!!"); }));
    // Two booleans that differ mean exactly one player got in.
    EXPECT_NE(amal.inBoard(), badr.inBoard());
    Player& loser = amal.inBoard() ? badr : amal;
    EXPECT_TRUE(loser.inLobby());
    // The refused player must not keep the room's name, or the state would say it is in a room it
    // never joined.
    EXPECT_EQ(loser.state->MyRoomName, "");
    auto room = roomOf("Oran");
    ASSERT_TRUE(room);
    ASSERT_EQ(room->players.size(), 1u);
    // The single entry in the database has to belong to the player who reached the board.
    EXPECT_EQ(room->players[0].Name, amal.inBoard() ? "Amal" : "Badr");
}

TEST_F(RoomPlayers, the_lobbys_way_back_runs_the_cleanup_under_its_panel_then_shows_the_menu) {
    Player& p = join("Amal");
    openLobby(p);
    ASSERT_TRUE(p.tap("Game/LobbyManager_Panel/Back"));
    // The panel appears with the tap itself, before any further frame.
    EXPECT_TRUE(p.shown("Game/Wait_Panel"));
    seconds(3);
    EXPECT_TRUE(p.shown("Game/Wait_Panel"));
    // The wait is still on at 3 seconds and over by 4.5, so the cleanup panel lasts somewhere
    // between the two.
    seconds(1.5);
    EXPECT_FALSE(p.shown("Game/Wait_Panel"));
    EXPECT_FALSE(p.inLobby());
    EXPECT_TRUE(p.shown("Game/Menu1"));
}

TEST_F(RoomPlayers, the_send_control_follows_the_composers_field) {
    Player& p = join("Amal");
    openLobby(p);
    create(p, "chat");
    ASSERT_TRUE(until([&] { return p.inBoard(); }));
    ASSERT_TRUE(p.tap("Game/GrandChabakaPanel/SettingMenu_Online/Chat"));
    frames(1);
    Button& send = *p.at("Game/Chat_Panel/Card/Composer/Send").GetComponent<Button>();
    InputField& field = *p.at("Game/Chat_Panel/Card/Composer/Message").GetComponent<InputField>();
    EXPECT_FALSE(send.interactable);
    field.setText("x");
    // The send control is checked after one more frame, which lets it catch up with the field's
    // text.
    frames(1);
    EXPECT_TRUE(send.interactable);
    // Arabic typing is sent shaped; the overlay shows it while the raw text hides.
    auto& composer = *p.at("Game/Chat_Panel/Card/Composer").GetComponent<Creat_Chat>();
    // No frame runs before the checks that follow, so setting the text must itself update the
    // language, the shaped text and the two overlays.
    field.setText("سلام");
    EXPECT_EQ(composer.Language_Used, Creat_Chat::Language::Arabe);
    EXPECT_EQ(composer.Text_Desired, shape("سلام"));
    EXPECT_TRUE(composer.Arabe_Text->enabled());
    EXPECT_FALSE(composer.Franch_Text->enabled());
    // A message is cut to its limit, in characters.
    field.setText(std::string(300, 'a'));
    // The text is plain ASCII, so its size in bytes equals its length in characters. The limit
    // must be below 300 for the cut to show.
    EXPECT_EQ(field.text().size(), kChatMessageLimit);
    field.setText("");
    frames(1);
    EXPECT_FALSE(send.interactable);
}

TEST_F(RoomPlayers, from_week_seventeen_the_home_control_asks_for_a_rating_once_then_leaves) {
    // The date is set before the player joins, so the whole session runs in that week.
    clock->setUtc(2024, 5, 2, 9, 30);  // week 18
    Player& p = join("Amal");
    openLobby(p);
    create(p, "rate");
    ASSERT_TRUE(until([&] { return p.inBoard(); }));
    // The first tap opens the rating panel instead of leaving. "Later" closes it and the player
    // stays on the board, and the second tap goes straight to the lobby.
    ASSERT_TRUE(p.tap("Game/GrandChabakaPanel/SettingMenu_Online/Home"));
    EXPECT_TRUE(p.shown("Game/Rating_Panel"));
    EXPECT_TRUE(p.inBoard());
    ASSERT_TRUE(p.tap("Game/Rating_Panel/Card/LaterButton"));
    EXPECT_FALSE(p.shown("Game/Rating_Panel"));
    ASSERT_TRUE(p.tap("Game/GrandChabakaPanel/SettingMenu_Online/Home"));
    EXPECT_TRUE(p.inLobby());
    EXPECT_FALSE(p.inBoard());
}

TEST_F(RoomPlayers, the_two_leaves_stamp_only_the_players_own_entry) {
    Player& p = join("Amal");
    openLobby(p);
    create(p, "leaves");
    // Waits until the player's own copy of the room lists its entry.
    ASSERT_TRUE(until([&] { return p.inBoard() && p.game().RoomSelected.players.size() == 1; }));
    frames(10);
    // The later stamp of 09:35 comes from these five minutes, so an old stamp left in place would
    // be noticed.
    clock->advance(std::chrono::minutes(5));
    p.board().PointsInThisChabaka = 3;
    p.board().Send_TotalCorrectCharacters();
    // The comparison is with raw JSON, so 3 must be stored as a number. The Time and Name below
    // carry their quotes for the same reason.
    ASSERT_TRUE(until([&] { return read("Lobby5/Leaves/Game/players/0/chabakaInfo/TotalCorrectCharacters").json == "3"; }));
    EXPECT_EQ(read("Lobby5/Leaves/Game/players/0/Time").json, "\"12/03/2024/09:35\"");
    // The name surviving shows that single leaves were written and the entry was not replaced. The
    // missing players/1 shows that no second entry was made.
    EXPECT_EQ(read("Lobby5/Leaves/Game/players/0/Name").json, "\"Amal\"");
    EXPECT_FALSE(read("Lobby5/Leaves/Game/players/1").exists);
}
