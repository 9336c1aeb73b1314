#include "flow/GameSceneFixture.h"

#include "extras/SolvedGridPanel.h"
#include "extras/Tween_Winer.h"
#include "extras/uitween.h"
#include "platform/engine/Random.h"
#include "support/Boxes.h"
#include "platform/shaper/Shaper.h"

using namespace sahm;
using sahm::test::GameSceneFixture;
using Type = Persistent::TypeChabaka;

namespace {

const Rect& boxOf(const ObjectRef& o) { return o->transform.worldRect; }
using test::apart;
using test::inside;

class SolvedGrid : public GameSceneFixture {
protected:
    SolvedGridPanel& controller() { return *engine->FindObjectOfType<SolvedGridPanel>(true); }
    uitween* panel() {
        GameObject* shown = controller().shown();
        return shown ? shown->GetComponent<uitween>() : nullptr;
    }
    static std::string textOf(const ObjectRef& object) { return object->GetComponentInChildren<Text>(true)->text; }
    static float scaleOf(const ObjectRef& object) { return object->transform.localScale.x; }

    // The grid's one word typed in: the tiny grid is then solved.
    void solve() {
        letTheBoardBuild();
        answer(*questions().at(0), {"ت", "م"});
        frames(1);
    }
    void tapPanel(const ObjectRef& button) { ASSERT_TRUE(tap(*button)); }
};

}  // namespace

TEST_F(SolvedGrid, the_day_grid_solved_opens_the_panel_with_its_own_figures_and_its_second_button_shows_the_board) {
    launch(test::catalogueOf({5, 4}));
    ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
    solve();
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(board().tween_Winer->gameObject().activeSelf());  // no celebration for the day's grid
    uitween& result = *panel();
    EXPECT_EQ(textOf(result.levelSuccess), shape("أتممت شبكة اليوم"));
    EXPECT_EQ(textOf(result.score), shape("النقاط: 2/2"));
    EXPECT_EQ(textOf(result.coins), shape("الكلمات: 1"));
    EXPECT_EQ(textOf(result.gems), shape("النجوم: 3/3"));
    EXPECT_EQ(textOf(result.replayButton), shape("عرض الشبكة"));

    // The whole opening: title pop, card, buttons, counters and stars.
    seconds(6);
    EXPECT_EQ(result.levelSuccess->transform.anchoredPosition, (Vec2{-30, 747}));
    EXPECT_EQ(result.backPanel->transform.anchoredPosition, (Vec2{0, -267}));
    for (const ObjectRef& grown : {result.homeButton, result.replayButton, result.star1, result.star2, result.star3})
        EXPECT_FLOAT_EQ(scaleOf(grown), 1);
    for (const ObjectRef& counter : {result.score, result.coins, result.gems})
        EXPECT_FLOAT_EQ(counter->GetComponent<CanvasGroup>()->alpha, 1);
    // Title, ring and card one above the other, and all the card's parts inside it.
    EXPECT_TRUE(apart(boxOf(result.levelSuccess), boxOf(result.colorWheel)));
    EXPECT_TRUE(apart(boxOf(result.colorWheel), boxOf(result.backPanel)));
    EXPECT_TRUE(apart(boxOf(result.levelSuccess), boxOf(result.backPanel)));
    for (const ObjectRef& part : {result.star1, result.star2, result.star3, result.score, result.coins, result.gems,
                                  result.homeButton, result.replayButton})
        EXPECT_TRUE(inside(boxOf(result.backPanel), boxOf(part))) << part->name;

    // A look at the solved board: the panel goes, the board stays, nothing opens again.
    tapPanel(result.replayButton);
    frames(2);
    EXPECT_EQ(controller().shown(), nullptr);
    EXPECT_TRUE(shown(demarage->GrandChabakaPanel));
    seconds(1);
    EXPECT_EQ(controller().shown(), nullptr);
}

TEST_F(SolvedGrid, home_leaves_for_the_menu_as_the_boards_home_button_does) {
    struct Case {
        const char* what;
        const char* button;
    };
    for (const Case& c : {Case{"the day's grid", "Game/Menu1/Modes/Today"}, Case{"a random grid", "Game/Menu1/Modes/Random"}}) {
        SCOPED_TRACE(c.what);
        startEngine();
        launch(test::catalogueOf({5, 4}));
        ASSERT_TRUE(tap(c.button));
        solve();
        ASSERT_NE(panel(), nullptr);
        seconds(4);
        tapPanel(panel()->homeButton);
        frames(2);
        EXPECT_EQ(controller().shown(), nullptr);
        EXPECT_FALSE(shown(demarage->GrandChabakaPanel));
        EXPECT_TRUE(shown(demarage->Menu1));
        EXPECT_TRUE(board().AllCareaux.empty());
    }
}

TEST_F(SolvedGrid, another_grid_after_a_random_one_is_drawn_and_its_panel_is_a_new_one_that_plays_from_the_start) {
    launch(test::catalogueOf({8, 8}));
    Random::seed(3);
    ASSERT_TRUE(tap("Game/Menu1/Modes/Random"));
    solve();
    ASSERT_NE(panel(), nullptr);
    const ObjectRef first(panel()->gameObject());
    EXPECT_EQ(textOf(panel()->replayButton), shape("شبكة أخرى"));
    EXPECT_EQ(textOf(panel()->levelSuccess), shape("أتممت الشبكة"));
    seconds(6);
    const std::pair<int, int> before{wide().LevelNumber, wide().ChabakaNumber};

    // A seed whose next draw is another grid: the one just solved would open solved, with no panel.
    Random::seed(5);
    tapPanel(panel()->replayButton);
    frames(2);
    EXPECT_FALSE(first);  // destroyed, not hidden
    EXPECT_TRUE(shown(demarage->GrandChabakaPanel));
    EXPECT_EQ(state->typeChabaka, Type::Random);
    ASSERT_NE((std::pair<int, int>{wide().LevelNumber, wide().ChabakaNumber}), before);
    EXPECT_EQ(controller().shown(), nullptr);
    seconds(7);  // the ad shown on leaving the solved grid closes by itself
    solve();
    ASSERT_NE(panel(), nullptr);
    uitween& second = *panel();
    // Its opening starts again: the title still at the centre, unpopped.
    EXPECT_EQ(second.levelSuccess->transform.anchoredPosition, (Vec2{-30, 0}));
    EXPECT_LT(scaleOf(second.levelSuccess), 0.5f);
    EXPECT_FLOAT_EQ(scaleOf(second.homeButton), 0);
    seconds(6);
    EXPECT_EQ(second.backPanel->transform.anchoredPosition, (Vec2{0, -267}));
    EXPECT_FLOAT_EQ(scaleOf(second.star3), 1);
}

TEST_F(SolvedGrid, only_grids_that_open_below_full_without_the_celebration_get_the_panel) {
    // The day's grid already solved, and a stage played from the list, which has the celebration.
    ChabakaData catalogue = test::catalogueOf({5, 4});
    PlayerData progress = test::blankProgressFor(catalogue);
    progress.levelInfos[1].chabakaInfos[3] = test::scored(2, 2);
    progress.levelInfos[1].chabakaInfos[3].CharactersSaved = std::vector<std::string>{"ت", "م"};
    launch(catalogue, progress);
    ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
    letTheBoardBuild();
    frames(3);
    EXPECT_EQ(record(1, 3).TotalCorrectCharacters, 2);
    EXPECT_EQ(controller().shown(), nullptr);

    ASSERT_TRUE(tap(demarage->Home_MenuSetting_Horline->gameObject()));
    seconds(7);  // the ad after leaving closes by itself
    ASSERT_TRUE(tap("Game/Menu1/Modes/Play_All"));
    demarage->Bloc1Selected();
    frames(1);
    ASSERT_TRUE(tap(stageButton(0)));
    solve();
    EXPECT_TRUE(board().tween_Winer->gameObject().activeSelf());
    seconds(3);
    EXPECT_EQ(controller().shown(), nullptr);
}

TEST_F(SolvedGrid, another_grid_waits_for_the_rating_prompt_when_home_asks_it_first) {
    clock->setUtc(2024, 4, 21, 12, 0);  // week 17: the prompt is due until rated
    startEngine();
    launch(test::catalogueOf({8, 8}));
    Random::seed(3);
    ASSERT_TRUE(tap("Game/Menu1/Modes/Random"));
    solve();
    ASSERT_NE(panel(), nullptr);
    seconds(6);
    const ChabakaInfo* solvedRecord = board().Current_ChabakaInfo;
    Random::seed(5);
    tapPanel(panel()->replayButton);
    frames(2);
    ASSERT_TRUE(shown(demarage->Rating_Panel));
    EXPECT_EQ(board().Current_ChabakaInfo, solvedRecord);  // still on the solved grid, under the prompt
    ASSERT_TRUE(tap("Game/Rating_Panel/Card/LaterButton"));
    frames(3);
    EXPECT_TRUE(shown(demarage->GrandChabakaPanel));
    EXPECT_FALSE(shown(demarage->Rating_Panel));
    EXPECT_NE(board().Current_ChabakaInfo, solvedRecord);
    EXPECT_EQ(state->typeChabaka, Type::Random);
}
