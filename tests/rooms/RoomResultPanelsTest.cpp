/*
 * Plays a two-player room through to its score, winner and loser panels, and checks how their
 * animated parts move and where they lie. startTheRoom takes both players through the menus and
 * the shared database onto one board; each test then types answers and steps frames until the
 * other instance has caught up. Scales, rotations and boxes are read straight from the transforms.
 * The room has to be started before an answer is typed, because answer looks its questions up on
 * the player's board.
 */
#include "rooms/RoomPlayers.h"

#include "extras/RoomLeader.h"
#include "extras/Spinners.h"
#include "extras/Tween_Losser.h"
#include "extras/Tween_Meilleur.h"
#include "extras/Tween_Winer.h"
#include "rooms/CurrentRoom.h"
#include "support/Boxes.h"

#include <cmath>

using namespace sahm;
using sahm::test::Player;
using sahm::test::RoomPlayers;

namespace {

float scaleOf(const ObjectRef& o) { return o->transform.localScale.x; }
// A reference into the live transform: it shows later layout changes and must not outlive the
// object.
const Rect& boxOf(const ObjectRef& o) { return o->transform.worldRect; }

using test::apart;
using test::inside;

class RoomResults : public RoomPlayers {
protected:
    // Owned by players, which holds them through unique_ptr, so both pointers stay good when a
    // later join grows the vector. Null until startTheRoom has run.
    Player* amal = nullptr;
    Player* badr = nullptr;

    // Amal makes the room, Badr joins it; both on its board.
    void startTheRoom() {
        amal = &join("Amal");
        badr = &join("Badr");
        openLobby(*amal);
        create(*amal, "alger");
        ASSERT_TRUE(until([&] { return amal->inBoard(); }));
        // Typed as "alger", stored under "Alger". The first roomOf guards the second, as it gives
        // nullopt until the record can be read; 4 is the grid's letter total, two words of two
        // letters.
        ASSERT_TRUE(until([&] { return roomOf("Alger") && roomOf("Alger")->players[0].TotalCharacters == 4; }));
        openLobby(*badr);
        // viewOf gives null until Badr's list has a row for the room, and the next line
        // dereferences it.
        ASSERT_TRUE(until([&] { return viewOf(*badr, "Alger") != nullptr; }));
        ASSERT_TRUE(ui::tapObject(*badr->engine, viewOf(*badr, "Alger")->GetComponent<CurrentRoom>()->Join->gameObject()));
        ASSERT_TRUE(until([&] { return badr->inBoard(); }));
    }

    // Entries read name/count with the best first, so Amal with one solved word is "Amal/2". The
    // check for an empty list keeps front() from being called before there are any scores.
    static std::string leaderOf(const Player& p) {
        const auto& order = p.scores().Resultat_Order;
        return order.empty() ? std::string() : order.front();
    }
};

}  // namespace

TEST_F(RoomResults, the_score_panel_is_headed_by_the_leader_and_its_emblem_plays_each_time_it_opens) {
    startTheRoom();
    answer(*amal, 0, {"ت", "م"});
    ASSERT_TRUE(until([&] { return leaderOf(*amal) == "Amal/2"; }));

    ASSERT_TRUE(amal->tap("Game/GrandChabakaPanel/SettingMenu_Online/Scores"));
    GameObject& band = amal->at("Game/score_Panel/Card/Meilleur");
    Tween_Meilleur& best = *band.GetComponent<Tween_Meilleur>();
    RoomLeader& leader = *band.GetComponent<RoomLeader>();
    EXPECT_EQ(leader.Name->text, "Amal");
    for (const ObjectRef& popped : {best.Star1, best.Star2, best.Star3, best.Name}) EXPECT_FLOAT_EQ(scaleOf(popped), 0);
    const float closed = best.BJ->transform.localRotation;
    seconds(best.time + 2.5);
    // Adding 360 before fmod makes a half turn read 180 whichever way it went: a difference of
    // -180 gives 180, and one of +180 gives 540, which is again 180.
    EXPECT_NEAR(std::fmod(best.BJ->transform.localRotation - closed + 360, 360), 180, 0.01);
    for (const ObjectRef& popped : {best.Star1, best.Star2, best.Star3, best.Name}) EXPECT_FLOAT_EQ(scaleOf(popped), 1);
    // Half the letters earn the first row no star: all three show, none in gold.
    for (const Ref<Image>& star : leader.Stars) EXPECT_EQ(star->color, leader.unearned);

    // Badr draws level, and of equal counts the later joiner stands first: the head follows while it shows.
    answer(*badr, 1, {"ب", "ل"});
    ASSERT_TRUE(until([&] { return leader.Name->text == "Badr"; }));

    // Closed, the emblem turns back and the stars and name go; opened again, it all plays again.
    ASSERT_TRUE(amal->tap("Game/score_Panel/Card/Close"));
    EXPECT_FLOAT_EQ(best.BJ->transform.localRotation, closed);
    for (const ObjectRef& popped : {best.Star1, best.Star2, best.Star3, best.Name}) EXPECT_FLOAT_EQ(scaleOf(popped), 0);
    ASSERT_TRUE(amal->tap("Game/GrandChabakaPanel/SettingMenu_Online/Scores"));
    frames(2);
    // Two frames in, the first star must still be near zero. A panel that came back with its stars
    // already grown would pass the checks after the wait, but not this one.
    EXPECT_LT(scaleOf(best.Star1), 0.01f);
    seconds(best.time + 2.5);
    EXPECT_FLOAT_EQ(scaleOf(best.Star3), 1);
    EXPECT_EQ(leader.Name->text, "Badr");
}

TEST_F(RoomResults, the_winner_and_loser_cards_hold_their_titles_and_stars_and_the_wait_turns_until_the_new_grid) {
    startTheRoom();
    answer(*amal, 0, {"ت", "م"});
    answer(*amal, 1, {"ب", "ل"});
    Winer_Controller& won = amal->result();
    Winer_Controller& lost = badr->result();
    // Each card belongs to its own player's engine, so both are awaited: Amal's four letters out
    // of four reach Badr's instance through the shared database.
    ASSERT_TRUE(until([&] { return won.Winer_Panel->activeSelf() && lost.Losser_Panel->activeSelf(); }));
    seconds(6);  // the title pop, the card and the stars

    Tween_Winer& winner = *won.tween_Winer.get();
    Tween_Losser& loser = *lost.Losser_Panel->GetComponent<Tween_Losser>();
    // One shape for both cards, so the same checks run on each. Title and stars must lie within
    // the back panel and clear of the wheel; the other parts are only held to the panel.
    struct Card {
        const char* what;
        ObjectRef back, title, wheel;
        std::vector<ObjectRef> stars, parts;
    };
    const Card cards[] = {
        {"winner", winner.backPanel, winner.levelSucess, winner.colorWheel, {winner.star1, winner.star2, winner.star3},
         {winner.Name_Winer, winner.Reset_Button, winner.Logo}},
        {"loser", loser.backPanel, loser.levelSucess, loser.colorWheel, {loser.star1, loser.star2, loser.star3},
         {loser.Texta, loser.Name_Winer, loser.Message1}},
    };
    for (const Card& card : cards) {
        SCOPED_TRACE(card.what);
        EXPECT_TRUE(inside(boxOf(card.back), boxOf(card.title)));
        EXPECT_TRUE(apart(boxOf(card.title), boxOf(card.wheel)));
        for (const ObjectRef& star : card.stars) {
            EXPECT_FLOAT_EQ(scaleOf(star), 1);
            EXPECT_TRUE(inside(boxOf(card.back), boxOf(star)));
            EXPECT_TRUE(apart(boxOf(star), boxOf(card.wheel)));
        }
        for (const ObjectRef& part : card.parts) EXPECT_TRUE(inside(boxOf(card.back), boxOf(part))) << part->name;
    }

    // The loser waits for the winner's new grid beside a turning spinner; once
    // the grid is there the message and its spinner give way to the replay.
    rotatee& waiting = *loser.Message1->Find("Waiting")->GetComponent<rotatee>();
    ASSERT_TRUE(waiting.gameObject().activeInHierarchy());
    const float before = waiting.aa;
    frames(1);
    EXPECT_NE(waiting.aa, before);
    ASSERT_TRUE(ui::tapObject(*amal->engine, *won.Winer_Reset_Button));
    ASSERT_TRUE(until([&] { return lost.Losser_Replay_Button->activeInHierarchy(); }));
    EXPECT_FALSE(loser.Message1->activeSelf());
    frames(1);
    for (const ObjectRef& part : {loser.Message2, loser.Replay_Button})
        EXPECT_TRUE(inside(boxOf(loser.backPanel), boxOf(part))) << part->name;
    // With Message1 inactive its child spinner is out of the active hierarchy, so aa must hold
    // still over several frames. The object itself still exists, which keeps the reference usable.
    const float stopped = waiting.aa;
    frames(5);
    EXPECT_EQ(waiting.aa, stopped);
}
