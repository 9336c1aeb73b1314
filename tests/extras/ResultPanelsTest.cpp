/*
 * Checks the panels shown at the end of a grid by activating each one, stepping the engine through
 * its animation and comparing places, scales and visibility at chosen moments. Three of them are
 * also closed, finished or half way, to prove that they return to their closed state and that
 * nothing from an earlier showing carries on. The score panel is the exception: it runs once and
 * keeps its final layout. In every case the parts are wired before the first step, since the
 * animation works through those references.
 */
#include "extras/Tween_Losser.h"
#include "extras/Tween_Meilleur.h"
#include "extras/Tween_Winer.h"
#include "extras/uitween.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sahm;

namespace {

constexpr double kFrame = 0.1;

struct Panels : ::testing::Test {
    // Declared before the engine, so the folder is still there while the engine is being
    // destroyed.
    test::TempFolder folder;
    Engine engine;

    void seconds(double s) {
        // Rounded, not truncated: 2.3 / 0.1 falls just below 23 in floating point and would lose a
        // step.
        for (int i = 0, n = static_cast<int>(std::lround(s / kFrame)); i < n; ++i) engine.step(kFrame);
    }
};

float scaleOf(const ObjectRef& o) { return o->transform.localScale.x; }
Vec2 placeOf(const ObjectRef& o) { return o->transform.anchoredPosition; }

struct Winner : Panels {
    GameObject* panel = nullptr;
    Tween_Winer* winner = nullptr;

    void SetUp() override {
        panel = &engine.create("Tween_Winer");
        panel->SetActive(false);
        winner = &panel->AddComponent<Tween_Winer>();
        for (ObjectRef* field : {&winner->backPanel, &winner->Next_Button, &winner->Reset_Button, &winner->Replay_Button,
                                 &winner->star1, &winner->star2, &winner->star3, &winner->Logo, &winner->colorWheel,
                                 &winner->levelSucess, &winner->Name_Winer})
            *field = panel->addChild("part");
        // Puts the parts in their closed places while the panel is still inactive, so the first
        // showing starts as later ones do.
        winner->resetToClosed();
    }

    // Reuses the one Persistent when it exists, so a test may call this repeatedly. Call it before
    // activating the panel, so that the whole showing runs under the chosen mode.
    void playIn(Persistent::TypeChabaka type, Persistent::Play_Method method) {
        if (!Persistent::instance(engine)) engine.create("Persistent").AddComponent<Persistent>();
        Persistent::instance(engine)->typeChabaka = type;
        Persistent::instance(engine)->play_Method = method;
    }
};

}  // namespace

// The waits add up: the title pop ends at 2.5 seconds, the slide at 3.7, and by 6.0 the stars are
// full.
TEST_F(Winner, the_whole_sequence_runs_from_the_title_pop_to_the_stars) {
    panel->SetActive(true);
    seconds(2.4);
    EXPECT_FALSE(winner->Next_Button->activeSelf());  // the buttons wait for the end of the pop
    seconds(0.1);
    EXPECT_TRUE(winner->Next_Button->activeSelf());
    // At the end of the pop the card has not moved yet, because its own delay starts only now.
    EXPECT_EQ(placeOf(winner->backPanel), (Vec2{0, -1595}));
    seconds(1.2);  // 0.5 delay and 0.7 slide
    EXPECT_EQ(placeOf(winner->backPanel), (Vec2{0, -38}));
    EXPECT_EQ(placeOf(winner->levelSucess), (Vec2{-13, 448}));
    EXPECT_FLOAT_EQ(scaleOf(winner->levelSucess), 1);
    EXPECT_FLOAT_EQ(scaleOf(winner->star3), 0);
    seconds(2.3);  // the stars: 0.2 delay for the last one and 2 s of pop
    EXPECT_FLOAT_EQ(scaleOf(winner->star1), 1);
    EXPECT_FLOAT_EQ(scaleOf(winner->star3), 1);
    EXPECT_FLOAT_EQ(scaleOf(winner->Logo), 1);
}

TEST_F(Winner, a_room_game_shows_reset_and_name_and_raises_reset_ready_any_other_game_shows_next) {
    struct Case {
        Persistent::TypeChabaka type;
        Persistent::Play_Method method;
        bool room;
    };
    // Only the online type combined with internet play counts as a room game; the second and third
    // cases each meet just one of the two conditions.
    const Case cases[] = {
        {Persistent::TypeChabaka::OnLine, Persistent::Play_Method::With_Internet, true},
        {Persistent::TypeChabaka::OnLine, Persistent::Play_Method::Without_Internet, false},
        {Persistent::TypeChabaka::All, Persistent::Play_Method::With_Internet, false},
        {Persistent::TypeChabaka::Today, Persistent::Play_Method::Without_Internet, false},
    };
    for (const Case& c : cases) {
        // Packs both enum values into one number, so a failure tells which case it came from.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + static_cast<int>(c.method));
        playIn(c.type, c.method);
        // Starts from the opposite of the expected value, so the panel has to write the flag in
        // both directions: a room game raises it, any other lowers it.
        Persistent::shared(engine).Reset_Ready = !c.room;
        panel->SetActive(true);
        // Half a second past the 2.5 of the pop, when the buttons have been chosen.
        seconds(3);
        EXPECT_EQ(Persistent::shared(engine).Reset_Ready, c.room);
        EXPECT_EQ(winner->Reset_Button->activeSelf(), c.room);
        EXPECT_EQ(winner->Name_Winer->activeSelf(), c.room);
        EXPECT_EQ(winner->Next_Button->activeSelf(), !c.room);
        EXPECT_FALSE(winner->Replay_Button->activeSelf());
        // Closing resets the buttons, so the next case cannot pass on what this one left visible.
        panel->SetActive(false);
    }
}

TEST_F(Winner, enabling_again_after_a_disable_plays_from_the_reset_places_with_nothing_left_over) {
    panel->SetActive(true);
    seconds(6);
    // Zeroed by hand so that the angle read later counts only the turning done after this point.
    winner->colorWheel->transform.localRotation = 0;
    // Activating a panel that is already active must not start a second sequence beside the first.
    panel->SetActive(true);
    panel->SetActive(false);
    EXPECT_EQ(placeOf(winner->backPanel), (Vec2{0, -1595}));
    EXPECT_EQ(placeOf(winner->levelSucess), (Vec2{-13, 0}));
    EXPECT_FLOAT_EQ(scaleOf(winner->levelSucess), 0);
    EXPECT_FLOAT_EQ(scaleOf(winner->star2), 0);
    EXPECT_FALSE(winner->Next_Button->activeSelf());

    panel->SetActive(true);
    seconds(1.5);  // half way into the slow scale of the title; nothing of the first showing moves anything
    EXPECT_EQ(placeOf(winner->backPanel), (Vec2{0, -1595}));
    EXPECT_FALSE(winner->Next_Button->activeSelf());
    // Together with the 1.5 above this makes 5 seconds since the panel was enabled, half of a 10
    // second turn. A wheel tween left over from the first showing would double the angle to -360.
    seconds(3.5);
    EXPECT_NEAR(winner->colorWheel->transform.localRotation, -180, 1e-2);  // one turn in 10 s, not two

    // Closed before the pop ends: its completion never reaches a closed panel.
    panel->SetActive(false);
    panel->SetActive(true);
    seconds(1);
    panel->SetActive(false);
    // Runs past the moment, 2.5 seconds after enabling, at which the interrupted pop would have
    // ended.
    seconds(3);
    EXPECT_FALSE(winner->Next_Button->activeSelf());
    EXPECT_EQ(placeOf(winner->backPanel), (Vec2{0, -1595}));
}

TEST_F(Panels, the_loser_panel_shows_the_winner_and_resets_when_closed) {
    GameObject& panel = engine.create("Tween_Losser");
    panel.SetActive(false);
    auto& loser = panel.AddComponent<Tween_Losser>();
    for (ObjectRef* field : {&loser.backPanel, &loser.Replay_Button, &loser.star1, &loser.star2, &loser.star3,
                             &loser.colorWheel, &loser.levelSucess, &loser.Name_Winer, &loser.Texta, &loser.Message1,
                             &loser.Message2})
        *field = panel.addChild("part");
    // The closed state is set by hand here, so that the checks below see the sequence itself show
    // the name and message and grow the text.
    loser.Message1->SetActive(false);
    loser.Name_Winer->SetActive(false);
    loser.Texta->transform.localScale = {0, 0};

    panel.SetActive(true);
    seconds(2.5);
    EXPECT_TRUE(loser.Name_Winer->activeSelf());
    EXPECT_TRUE(loser.Message1->activeSelf());
    EXPECT_FLOAT_EQ(scaleOf(loser.Texta), 1);
    seconds(3.5);
    EXPECT_EQ(placeOf(loser.backPanel), (Vec2{0, -38}));
    EXPECT_FLOAT_EQ(scaleOf(loser.star3), 1);

    // These two are switched on from outside the sequence, to prove that closing hides them
    // whoever showed them.
    loser.Message2->SetActive(true);
    loser.Replay_Button->SetActive(true);
    panel.SetActive(false);
    for (const ObjectRef& hidden : {loser.Name_Winer, loser.Message1, loser.Message2, loser.Replay_Button})
        EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(placeOf(loser.backPanel), (Vec2{0, -1595}));
    EXPECT_EQ(placeOf(loser.levelSucess), (Vec2{-13, 0}));
    for (const ObjectRef& zero : {loser.levelSucess, loser.Texta, loser.star1, loser.star2, loser.star3})
        EXPECT_FLOAT_EQ(scaleOf(zero), 0);
}

TEST_F(Panels, the_score_panel_plays_once_and_fades_its_counters_in) {
    GameObject& panel = engine.create("uitween");
    // Added to an active panel, unlike the others, so the references must be filled in before the
    // first step.
    auto& ui = panel.AddComponent<uitween>();
    for (ObjectRef* field : {&ui.backPanel, &ui.homeButton, &ui.replayButton, &ui.star1, &ui.star2, &ui.star3,
                             &ui.colorWheel, &ui.levelSuccess})
        *field = panel.addChild("part");
    for (ObjectRef* counter : {&ui.score, &ui.coins, &ui.gems}) {
        *counter = panel.addChild("counter");
        (*counter)->AddComponent<Text>().color.a = 0;
    }
    // Starting from nothing makes the later scale of 1 evidence that these parts really grew.
    for (ObjectRef* zero : {&ui.homeButton, &ui.replayButton, &ui.star1}) (*zero)->transform.localScale = {0, 0};

    seconds(8);
    EXPECT_EQ(placeOf(ui.levelSuccess), (Vec2{-30, 747}));
    EXPECT_EQ(placeOf(ui.backPanel), (Vec2{0, -267}));
    EXPECT_FLOAT_EQ(scaleOf(ui.homeButton), 1);
    EXPECT_FLOAT_EQ(scaleOf(ui.replayButton), 1);
    EXPECT_FLOAT_EQ(scaleOf(ui.star1), 1);
    EXPECT_FLOAT_EQ(ui.gems->GetComponent<Text>()->color.a, 1);

    // A panel with a reset would put the card back here; this one must keep its final place.
    panel.SetActive(false);
    panel.SetActive(true);
    seconds(3);
    EXPECT_EQ(placeOf(ui.backPanel), (Vec2{0, -267}));  // no reset and no second run
}

TEST_F(Panels, the_best_result_emblem_turns_half_way_then_stars_and_name_pop_and_all_goes_back_when_closed) {
    GameObject& panel = engine.create("Tween_Meilleur");
    panel.SetActive(false);
    auto& best = panel.AddComponent<Tween_Meilleur>();
    // The half turn takes this long, which is why the first check comes 1.5 seconds after
    // activation.
    best.time = 1.5f;
    for (ObjectRef* field : {&best.BJ, &best.Star1, &best.Star2, &best.Star3, &best.Name}) {
        *field = panel.addChild("part");
        (*field)->transform.localScale = {0, 0};
    }
    // Undoes the zero scale the loop gave every part: the emblem is visible from the start, the
    // others pop later.
    best.BJ->transform.localScale = {1, 1};
    // A start other than zero tells "back to where it began" from "back to zero"; the half turn
    // then ends at 10 + 180 = 190.
    best.BJ->transform.localRotation = 10;

    // The second showing would end at 370 instead of 190 if closing had not restored the angle.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        panel.SetActive(true);
        seconds(1.5);
        EXPECT_FLOAT_EQ(best.BJ->transform.localRotation, 190);
        EXPECT_FLOAT_EQ(scaleOf(best.Name), 0);
        seconds(2.3);
        EXPECT_FLOAT_EQ(scaleOf(best.Star1), 1);
        EXPECT_FLOAT_EQ(scaleOf(best.Name), 1);
        panel.SetActive(false);
        EXPECT_FLOAT_EQ(best.BJ->transform.localRotation, 10);
        for (const ObjectRef& zero : {best.Star1, best.Star2, best.Star3, best.Name}) EXPECT_FLOAT_EQ(scaleOf(zero), 0);
    }

    // Closed half way through its turn, the emblem still goes back to where it started.
    panel.SetActive(true);
    // Seven steps of the fifteen, so the turn is cut at an angle that is neither its start nor its
    // end.
    seconds(0.7);
    panel.SetActive(false);
    EXPECT_FLOAT_EQ(best.BJ->transform.localRotation, 10);
}
