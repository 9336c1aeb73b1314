#include "flow/GameSceneFixture.h"

#include "extras/Tween_Winer.h"
#include "flow/Play_Random.h"
#include "flow/playToday.h"
#include "flow/playWeak.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

#include <set>
#include <utility>

using namespace sahm;
using sahm::test::GameSceneFixture;
using Type = Persistent::TypeChabaka;

namespace {

class PlayModes : public GameSceneFixture {
protected:
    playToday& today() { return *find("Game/Menu1/Modes/Today").GetComponent<playToday>(); }
    playWeak& week() { return *find("Game/Menu1/Modes/Week").GetComponent<playWeak>(); }
    Play_Random& random() { return *find("Game/Menu1/Modes/Random").GetComponent<Play_Random>(); }
    std::pair<int, int> current() { return {wide().LevelNumber, wide().ChabakaNumber}; }

    // Every grid the random pick gives in `draws` draws.
    std::set<std::pair<int, int>> randomPicks(int draws) {
        std::set<std::pair<int, int>> picks;
        Random::seed(7);
        for (int i = 0; i < draws; ++i) {
            EXPECT_TRUE(random().setupRandom());
            picks.insert(current());
        }
        return picks;
    }
    static std::set<int> gridsOf(const std::set<std::pair<int, int>>& picks, int level) {
        std::set<int> grids;
        for (const auto& [l, g] : picks)
            if (l == level) grids.insert(g);
        return grids;
    }
    static std::set<int> range(int from, int to) {
        std::set<int> all;
        for (int i = from; i <= to; ++i) all.insert(i);
        return all;
    }
};

}  // namespace

TEST_F(PlayModes, day_week_and_random_picks_follow_the_level_sizes) {
    launch(test::catalogueOf({101, 101, 101, 20}));
    ASSERT_TRUE(today().setupToday());
    EXPECT_EQ(current(), std::make_pair(3, 19));
    ASSERT_TRUE(week().setupWeak());
    EXPECT_EQ(current(), std::make_pair(3, 13));

    const auto picks = randomPicks(4000);
    EXPECT_EQ(gridsOf(picks, 3), range(1, 18));  // neither grid 0 nor the day's grid
    for (int level : {0, 1, 2}) EXPECT_EQ(gridsOf(picks, level), range(1, 100)) << level;
}

TEST_F(PlayModes, the_week_falls_back_to_the_level_before_a_short_last_one) {
    launch(test::catalogueOf({101, 101, 5}));
    ASSERT_TRUE(week().setupWeak());
    EXPECT_EQ(current(), std::make_pair(1, 94));
}

TEST_F(PlayModes, with_no_level_of_seven_grids_past_the_first_the_week_does_nothing_and_keeps_waiting) {
    launch(test::catalogueOf({101, 6, 3}));
    wide().LevelNumber = 0;
    wide().ChabakaNumber = 5;
    ASSERT_TRUE(tap("Game/Menu1/Modes/Week"));
    EXPECT_EQ(current(), std::make_pair(0, 5));
    EXPECT_TRUE(week().sliderObject->activeSelf());
    EXPECT_TRUE(shown(demarage->Menu1));
    EXPECT_FALSE(shown(demarage->stagesPanel));
}

TEST_F(PlayModes, a_random_draw_stays_inside_a_level_shorter_than_a_full_one) {
    launch(test::catalogueOf({30, 2}));
    const auto picks = randomPicks(2000);
    EXPECT_EQ(gridsOf(picks, 0), range(1, 29));
    // Two grids in the last level: the draw has nothing between grid 0 and the day's, and gives grid 1.
    EXPECT_EQ(gridsOf(picks, 1), std::set<int>{1});

    startEngine();
    launch(test::catalogueOf({1, 1}));
    EXPECT_EQ(gridsOf(randomPicks(200), 0), std::set<int>{0});
}

TEST_F(PlayModes, the_grid_of_the_day_opens_on_the_board_without_the_celebration) {
    launch(test::catalogueOf({5, 4}));
    ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
    EXPECT_EQ(state->typeChabaka, Type::Today);
    EXPECT_EQ(current(), std::make_pair(1, 3));
    EXPECT_TRUE(shown(demarage->GrandChabakaPanel));
    EXPECT_TRUE(shown(demarage->SettingMenu));
    EXPECT_FALSE(shown(demarage->Menu1));
    EXPECT_TRUE(board().zoom->enabled());
    letTheBoardBuild();
    answer(*questions().at(0), {"ت", "م"});
    EXPECT_EQ(record(1, 3).TotalCorrectCharacters, 2);
    EXPECT_FALSE(board().tween_Winer->gameObject().activeSelf());
}

TEST_F(PlayModes, a_random_grid_opens_on_the_board_and_its_home_button_leads_to_the_menu) {
    launch(test::catalogueOf({8, 8}));
    Random::seed(3);
    ASSERT_TRUE(tap("Game/Menu1/Modes/Random"));
    EXPECT_EQ(state->typeChabaka, Type::Random);
    EXPECT_TRUE(shown(demarage->GrandChabakaPanel));
    EXPECT_FALSE(board().We_Can_Show_Tween);
    letTheBoardBuild();
    ASSERT_TRUE(tap(demarage->Home_MenuSetting_Horline->gameObject()));
    EXPECT_TRUE(shown(demarage->Menu1));
    EXPECT_FALSE(shown(demarage->GrandChabakaPanel));
}

TEST_F(PlayModes, the_week_shows_its_stage_open_scrolled_to_and_counted_up_on_return) {
    ChabakaData catalogue = test::catalogueOf({5, 60});
    launch(catalogue);
    ASSERT_TRUE(tap("Game/Menu1/Modes/Week"));
    EXPECT_EQ(state->typeChabaka, Type::Weak);
    EXPECT_EQ(current(), std::make_pair(1, 53));
    EXPECT_TRUE(shown(demarage->stagesPanel));
    EXPECT_FALSE(shown(demarage->Menu1));
    for (int grid = 0; grid < kStageButtons; ++grid) ASSERT_EQ(stageButton(grid).activeSelf(), grid < 60) << grid;
    EXPECT_EQ(demarage->LastStageClicked.get(), &stage(53));
    EXPECT_TRUE(stage(53).opened);  // never played, and open all the same
    ScrollMover& scroller = *demarage->stagesPanel->GetComponent<ScrollMover>();
    EXPECT_EQ(scroller.target.get(), &stage(53));
    frames(1);
    EXPECT_FALSE(scroller.go);

    stage(53).indexlevelValue();
    letTheBoardBuild();
    // One letter of two right: the wrong one goes at the check.
    answer(*questions().at(0), {"ت", "ب"});
    EXPECT_EQ(record(1, 53).TotalCorrectCharacters, 1);
    ASSERT_TRUE(tap(demarage->Home_MenuSetting_Horline->gameObject()));
    EXPECT_TRUE(shown(demarage->stagesPanel));
    seconds(1.1);
    EXPECT_EQ(stage(53).points->text, "50%");

    // Shown again by the menu, the waiting strip starts hidden.
    demarage->Menu1->SetActive(true);
    week().gameObject().SetActive(false);
    week().sliderObject->SetActive(true);
    week().gameObject().SetActive(true);
    EXPECT_FALSE(week().sliderObject->activeSelf());
}

TEST_F(PlayModes, a_record_never_prepared_gets_a_slot_per_answer_cell_and_keeps_its_letters_when_opened_again) {
    ChabakaData catalogue = test::catalogueOf({5});
    Chabaka& grid = catalogue.level[0].chabaka[2];
    // One question, three answer cells and cells of every kind that takes no letter.
    grid.HorizontalCareaux = 4;
    grid.VerticalCareaux = 3;
    grid.TypeCareau = {"A", "L1", "RN", "RN", "s", "s2", "S", "S2", "KK", "kk", "E", "E"};
    grid.Answer = {"كتب"};
    grid.CareauxToUse = {"1 2 3"};
    launch(catalogue);
    wide().LevelNumber = 0;
    wide().ChabakaNumber = 2;
    ASSERT_FALSE(record(0, 2).CharactersSaved.has_value());
    demarage->Menu1->SetActive(false);
    demarage->GrandChabakaPanel->SetActive(true);
    demarage->rdmPref->SetupPref();
    ASSERT_TRUE(record(0, 2).CharactersSaved.has_value());
    EXPECT_EQ(record(0, 2).CharactersSaved->size(), 5u);
    EXPECT_EQ(record(0, 2).TotalCharacters, 5);
    EXPECT_EQ(record(0, 2).TotalCorrectCharacters, 0);

    letTheBoardBuild();
    answer(*questions().at(0), {"ك", "ت", "ب"});
    const std::vector<std::string> typed = *record(0, 2).CharactersSaved;
    EXPECT_EQ(record(0, 2).TotalCorrectCharacters, 3);
    demarage->Chabaka_To_Stages();
    demarage->GrandChabakaPanel->SetActive(true);
    demarage->rdmPref->SetupPref();
    EXPECT_EQ(*record(0, 2).CharactersSaved, typed);
    EXPECT_EQ(record(0, 2).TotalCorrectCharacters, 3);
}

TEST_F(PlayModes, a_room_grid_takes_its_record_from_todays_room_history_never_from_the_progress) {
    launch(test::catalogueOf({5, 5}));
    GameObject& onlineMenu = engine->create("SettingMenu_Online");
    demarage->rdmPref->Setting_Online = onlineMenu;
    onlineMenu.SetActive(false);
    state->typeChabaka = Type::OnLine;
    state->MyRoomName = "Alpha";
    state->chabaka_Proposed.Level_Number = 1;
    state->chabaka_Proposed.Chabaka_Number = 2;
    Room_Played played;
    played.Name = roomPlayedName("Alpha", 1, 2);
    played.Time = roomPlayedDay();
    played.chabakaInfo = test::scored(1, 2);
    played.chabakaInfo.CharactersSaved = std::vector<std::string>{"ت", ""};
    state->rooms_Historic.room_Played.push_back(played);
    wide().LevelNumber = 1;
    wide().ChabakaNumber = 2;

    demarage->GrandChabakaPanel->SetActive(true);
    demarage->rdmPref->SetupPref();
    EXPECT_TRUE(onlineMenu.activeSelf());
    EXPECT_FALSE(demarage->SettingMenu->activeSelf());
    EXPECT_EQ(state->Current_ChabakaInfo, &state->rooms_Historic.room_Played.back().chabakaInfo);
    EXPECT_EQ(board().Current_ChabakaInfo, state->Current_ChabakaInfo);
    EXPECT_FALSE(record(1, 2).CharactersSaved.has_value());
}

TEST_F(PlayModes, a_grid_outside_the_progress_is_refused_with_a_log_line) {
    ChabakaData catalogue = test::catalogueOf({5});
    PlayerData progress = test::blankProgressFor(catalogue);
    progress.levelInfos[0].chabakaInfos.resize(2);
    launch(catalogue, progress);
    wide().ChabakaNumber = 4;
    LogCapture log;
    demarage->rdmPref->SetupPref();
    EXPECT_TRUE(log.contains("grid 4 of level 0 has no progress record"));
    EXPECT_TRUE(board().AllCareaux.empty());
}
