// What a room view and the score table show for a given record, in the real game scene.
#include "rooms/RoomPlayers.h"

#include "rooms/CurrentRoom.h"
#include "rooms/Scors_Controller.h"
#include "platform/shaper/Shaper.h"

using namespace sahm;
using sahm::test::Player;
using sahm::test::RoomPlayers;

namespace {

// Builds a record for level 0, grid 1, whose 4 letters match roomCatalogue. playersCount is set
// apart from the number of counts, so a room can be full at 30 with two players listed. The second
// player has a long name to show the cut, and a won room names P0 as winner whatever the counts
// are.
Room recordOf(std::vector<int> counts, int playersCount, bool won) {
    Room r;
    r.roomInfo = RoomInfo{"Tlemcen-Oran", "سارة", 30, playersCount};
    r.chabaka_Proposed = Chabaka_proposed{0, 1, 4};
    for (size_t i = 0; i < counts.size(); ++i)
        r.players.push_back(Players{i == 1 ? "Abdelkader_Benali" : "P" + std::to_string(i), "", 4, counts[i]});
    if (won) r.player_Winer = Player_Winer{true, "P0", 4, ""};
    return r;
}

// The record goes onto the template first, so that the copy made from it carries the room from its
// first frame. The template keeps these values until the next call overwrites them. The caller
// destroys the returned view.
CurrentRoom& viewFor(Player& p, const Room& room) {
    GameObject& templ = p.at("Game/LobbyManager_Panel/RoomTemplate");
    CurrentRoom& view = *templ.GetComponent<CurrentRoom>();
    view.Roma = room;
    view.RoomKey = "Tlemcen-Oran";
    ObjectRef copy = Instantiate(ObjectRef(templ), ObjectRef(p.at("Game/LobbyManager_Panel/Rooms/Content")));
    copy->SetActive(true);
    return *copy->GetComponent<CurrentRoom>();
}

}  // namespace

TEST_F(RoomPlayers, a_room_view_shows_the_best_player_the_count_and_the_rooms_state) {
    Player& p = join("Amal");
    // The view is placed under the lobby panel, so the panel must be open for the view to be
    // active in the hierarchy.
    p.tap("Game/Menu1/Modes/PlayOnline");
    struct Case {
        std::vector<int> counts;
        int playersCount;
        bool won;
        std::string best, score, heading, caption;
        bool joinable, locker, crown;
    };
    // In the first case two players tie on 3 and the earlier one is shown, unlike the score table,
    // where the later joiner leads. With no letter found by anyone the name is "Null!". A full
    // room and a won one are both locked and lose their caption, but only the won one wears the
    // crown.
    const std::vector<Case> cases = {
        {{1, 3, 3}, 3, false, "Abdelkader_B", "3 / 4", "Hignt Score :", "Join", true, false, false},
        {{0, 0}, 2, false, "Null!", "0 / 4", "Hignt Score :", "Join", true, false, false},
        {{}, 0, false, "Null!", "0 / 4", "Hignt Score :", "Join", true, false, false},
        {{2, 1}, 30, false, "P0", "2 / 4", "Hignt Score :", "", false, true, false},
        {{2, 4}, 2, true, "Abdelkader_B", "4 / 4", "Winner is :", "", false, true, true},
    };
    for (const Case& c : cases) {
        CurrentRoom& view = viewFor(p, recordOf(c.counts, c.playersCount, c.won));
        frames(2);
        // Room names are cut to 10 characters here and player names to 12, hence "Tlemcen-Or" and
        // "Abdelkader_B".
        EXPECT_EQ(view.RoomNameText->text, "Tlemcen-Or");
        EXPECT_EQ(view.Text0->text, "Created by: " + shape("سارة"));
        EXPECT_EQ(view.first_Player->text, c.best);
        EXPECT_EQ(view.First_score->text, c.score);
        EXPECT_EQ(view.CountText->text, std::to_string(c.playersCount) + "/30");
        EXPECT_EQ(view.HightScoreText->text, c.heading);
        EXPECT_EQ(view.ButtonText->text, c.caption);
        EXPECT_EQ(view.Join->interactable, c.joinable);
        EXPECT_EQ(view.Locker->activeSelf(), c.locker);
        EXPECT_EQ(view.Taj->activeSelf(), c.crown);
        EXPECT_EQ(view.Text1->text, "  Level: 0");
        EXPECT_EQ(view.Text2->text, "  Chabaka: 1");
        EXPECT_EQ(view.Text3->text, "  Total: 4");
        Destroy(ObjectRef(view.gameObject()));
    }
}

TEST_F(RoomPlayers, the_score_table_runs_from_the_highest_count_with_the_later_joiner_first_on_ties) {
    Player& p = join("Amal");
    RoomController& game = p.game();
    game.RoomSelected.chabaka_Proposed.Total = 30;
    // E has 31 of 30 letters and gets no row, while B with exactly 30 keeps its own, which leaves
    // five rows from six entries. A and C tie on 12, and C, later in the list, comes first.
    game.Resultat_Origine = {"A/12", "B/30", "C/12", "D/7", "E/31", "F/G/5"};
    p.scores().Update_Scores();
    const auto& rows = p.scores().instintiated_List;
    // Has to stop the test on a mismatch, since rows[0] and rows[1] are indexed below.
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> shown;
    for (const ObjectRef& row : rows) {
        Scors_Controller& r = *row->GetComponent<Scors_Controller>();
        shown.push_back(r.NumberText->text + " " + r.NameText->text + " " + r.ScoreText->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1 B 30/30", "2 C 12/30", "3 A 12/30", "4 D 7/30", "5 F/G 5/30"}));
    Scors_Controller& first = *rows[0]->GetComponent<Scors_Controller>();
    EXPECT_TRUE(first.Stars[0]->activeSelf() && first.Stars[1]->activeSelf() && first.Stars[2]->activeSelf());
    Scors_Controller& second = *rows[1]->GetComponent<Scors_Controller>();
    // 12 of 30 is 40 percent, too low for a star even before the second place takes one off.
    EXPECT_FALSE(second.Stars[0]->activeSelf());
}

TEST_F(RoomPlayers, a_room_whose_grid_this_catalogue_lacks_cannot_be_joined) {
    Player& p = join("Amal");
    p.tap("Game/Menu1/Modes/PlayOnline");
    // The catalogue has levels 0 and 1 with grids 0 to 2 of four letters each. So grid 9 is
    // missing, level 5 is missing, and the last grid exists but its total of 7 disagrees with 4.
    // The room is otherwise open, with one player of 30 and no winner, so the grid alone must lock
    // it.
    for (Chabaka_proposed grid : {Chabaka_proposed{0, 9, 4}, Chabaka_proposed{5, 1, 4}, Chabaka_proposed{0, 1, 7}}) {
        Room room = recordOf({1}, 1, false);
        room.chabaka_Proposed = grid;
        CurrentRoom& view = viewFor(p, room);
        frames(2);
        EXPECT_FALSE(view.Join->interactable) << grid.Level_Number << "/" << grid.Chabaka_Number << "/" << grid.Total;
        EXPECT_TRUE(view.Locker->activeSelf());
        Destroy(ObjectRef(view.gameObject()));
    }
}
