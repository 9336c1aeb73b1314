#include "flow/GameSceneFixture.h"

#include "flow/FirstSliser.h"

using namespace sahm;
using sahm::test::GameSceneFixture;
using sahm::test::scored;

namespace {

class Stages : public GameSceneFixture {
protected:
    // Level 0 of `grids` grids with these records in its first slots, its stage list on show.
    void showLevel(int grids, const std::vector<ChabakaInfo>& first, bool adsAfterGrids = true) {
        ChabakaData catalogue = test::catalogueOf({grids, 5});
        PlayerData progress = test::blankProgressFor(catalogue);
        for (size_t i = 0; i < first.size(); ++i) progress.levelInfos[0].chabakaInfos[i] = first[i];
        launch(catalogue, progress);
        state->ads = adsAfterGrids ? Persistent::Ads::Yes : Persistent::Ads::No;
        demarage->Play_All();
        demarage->Bloc1Selected();
        frames(1);
    }
    bool star(int grid, int k) {
        StageManager& s = stage(grid);
        return shown(k == 1 ? s.Start1 : k == 2 ? s.Start2 : s.Start3);
    }
    int stars(int grid) { return star(grid, 1) + star(grid, 2) + star(grid, 3); }
    // Back from grid `grid` with this record, as its home button would bring the player.
    void returnFrom(int grid, const ChabakaInfo& info) {
        demarage->LastStageClicked = Ref<StageManager>(stage(grid));
        record(0, grid) = info;
        ads->shown.clear();
        demarage->stagesPanel->SetActive(false);
        demarage->Chabaka_To_Stages();
    }
};

}  // namespace

TEST_F(Stages, each_showing_judges_score_stars_and_lock_from_the_progress) {
    struct Case {
        int grid;
        ChabakaInfo info;
        const char* score;
        int stars;
        bool open;
    } cases[] = {
        {1, {}, "0%", 0, true},                // the stage of grid 1 is always open
        {2, scored(49, 50), "98%", 2, true},
        {3, scored(9, 50), "18%", 0, true},
        {4, scored(10, 50), "20%", 1, true},
        {5, scored(2, 300), "0%", 0, false},   // 0 % in integer division: locked
        {6, scored(25, 50), "50%", 2, true},
        {7, scored(50, 50), "100%", 3, true},
        {0, {}, "0%", 0, true},                // the first stage is open too: nothing else opens it
        {9, scored(1, 100), "1%", 0, true},
        {10, scored(120, 100), "100%", 3, true}, // a tampered count shows no more than full marks
    };
    std::vector<ChabakaInfo> first(11);
    for (const Case& c : cases) first[size_t(c.grid)] = c.info;
    showLevel(20, first);
    for (const Case& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.grid));
        EXPECT_EQ(stage(c.grid).points->text, c.score);
        EXPECT_EQ(stars(c.grid), c.stars);
        EXPECT_EQ(stage(c.grid).opened, c.open);
        // Each frame the picture, the lock and the score follow the state.
        EXPECT_EQ(stage(c.grid).MyImage->spriteName(), c.open ? "StageOn" : "StageOff");
        EXPECT_EQ(stage(c.grid).Locker->activeSelf(), !c.open);
        EXPECT_EQ(stage(c.grid).pointsParent->activeSelf(), c.open);
    }
    // Grid 7 is complete: the stage after it (grid 8, no score) stays open when
    // its own turn to be judged comes, and so does 11 after grid 10's full marks.
    EXPECT_TRUE(stage(8).opened);
    EXPECT_TRUE(stage(11).opened);
    // One step only: the stage after an open but unsolved stage is locked.
    EXPECT_FALSE(stage(12).opened);
}

TEST_F(Stages, a_stage_opened_by_a_solved_grid_stays_open_at_every_later_showing) {
    showLevel(5, {{}, {}});
    returnFrom(1, scored(100, 100));
    seconds(5.0);
    ASSERT_TRUE(stage(2).opened);
    ASSERT_EQ(demarage->LastStageClicked.get(), nullptr);
    for (int showing = 0; showing < 3; ++showing) {
        demarage->stagesPanel->SetActive(false);
        demarage->stagesPanel->SetActive(true);
        frames(1);
        EXPECT_TRUE(stage(2).opened);
        EXPECT_FALSE(stage(2).Locker->activeSelf());
        EXPECT_FALSE(stage(3).opened);
    }
}

TEST_F(Stages, a_locked_stage_opens_once_its_grid_has_any_score_and_takes_no_tap_before) {
    showLevel(5, {{}, {}, {}});
    EXPECT_FALSE(stage(2).opened);
    ASSERT_TRUE(tap(stageButton(2)));
    EXPECT_TRUE(shown(demarage->stagesPanel));
    EXPECT_FALSE(shown(demarage->GrandChabakaPanel));

    record(0, 2) = scored(1, 100);
    demarage->Stages_To_Type();
    demarage->Bloc1Selected();
    EXPECT_TRUE(stage(2).opened);
}

TEST_F(Stages, a_grid_left_at_forty_percent_counts_to_forty_and_shows_an_ad_at_once) {
    showLevel(5, {{}, {}});
    returnFrom(1, scored(40, 100));
    seconds(0.5);
    EXPECT_LT(std::stoi(stage(1).points->text), 40);
    EXPECT_TRUE(ads->shown.empty());
    seconds(0.36);
    EXPECT_EQ(stage(1).points->text, "40%");
    EXPECT_EQ(stars(1), 1);
    EXPECT_EQ(stage(1).source->timesPlayed(), 1);
    EXPECT_EQ(ads->shown, std::vector<std::string>{"r3"});
    EXPECT_FALSE(stage(2).opened);

    // Below full marks the stage stays the one last played: the next showing counts again.
    EXPECT_EQ(demarage->LastStageClicked.get(), &stage(1));
    demarage->stagesPanel->SetActive(false);
    demarage->stagesPanel->SetActive(true);
    EXPECT_EQ(stage(1).points->text, "1%");
}

TEST_F(Stages, the_count_up_plays_no_star_sound_with_sounds_off_and_no_ad_when_ads_are_off) {
    showLevel(5, {{}, {}}, false);
    wide().Sound = 1;
    returnFrom(1, scored(100, 100));
    seconds(2.1);
    EXPECT_EQ(stage(1).points->text, "100%");
    EXPECT_EQ(stars(1), 3);
    seconds(1.0);
    EXPECT_TRUE(stage(2).opened);
    seconds(1.5);
    EXPECT_EQ(stage(1).source->timesPlayed(), 0);
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_EQ(demarage->LastStageClicked.get(), nullptr);
}

TEST_F(Stages, with_no_ad_ready_the_pick_order_shows_nothing_and_the_interstitial_comes_last) {
    startEngine([](adsdk::HouseNetwork& house) {
        for (const char* unit : {"r1", "r2", "r3"}) house.setBehaviour(unit, {.fill = false, .fillSeconds = 1e6});
    });
    showLevel(5, {{}, {}});
    returnFrom(1, scored(10, 100));
    seconds(0.5);
    EXPECT_EQ(ads->shown, std::vector<std::string>{"inter"});

    ads->house->setBehaviour(std::string("inter"), {.fill = false, .fillSeconds = 1e6});
    adManager().RequestInterstitialAd();
    frames(2);
    returnFrom(1, scored(10, 100));
    seconds(0.5);
    EXPECT_TRUE(ads->shown.empty());
}

TEST_F(Stages, a_level_block_counts_one_grid_slot_a_frame) {
    ChabakaData catalogue = test::catalogueOf({6, 5});
    PlayerData progress = test::blankProgressFor(catalogue);
    for (int grid : {0, 2, 3}) progress.levelInfos[0].chabakaInfos[size_t(grid)] = scored(8, 8);
    progress.levelInfos[0].chabakaInfos[4] = scored(7, 8);
    launch(catalogue, progress);
    demarage->Play_All();
    LevelSlider& first = block(0);
    EXPECT_EQ(first.Conter->text, "1 %");  // the first slot is counted in the frame it shows
    frames(2);
    EXPECT_EQ(first.Conter->text, "2 %");
    EXPECT_FLOAT_EQ(first.slider->value(), 2);
    ui::layout(*engine);
    EXPECT_FLOAT_EQ(first.slider->fillRect->transform.anchorMax.x, 0.02f);
    frames(2);
    EXPECT_EQ(first.Conter->text, "3 %");
    frames(4);
    EXPECT_EQ(first.Conter->text, "3 %");
    // Three solved grids are fewer than the stage list's buttons: the next block stays shut.
    EXPECT_FALSE(block(1).opened);
    EXPECT_TRUE(block(1).Locker->activeSelf());
    EXPECT_FALSE(block(1).slider->gameObject().activeSelf());
}

TEST_F(Stages, a_level_with_a_solved_grid_for_every_stage_button_opens_the_next_block) {
    ChabakaData catalogue = test::catalogueOf({kStageButtons, 5});
    PlayerData progress = test::blankProgressFor(catalogue);
    for (ChabakaInfo& info : progress.levelInfos[0].chabakaInfos) info = scored(2, 2);
    launch(catalogue, progress);
    demarage->Play_All();
    frames(kStageButtons + 2);
    EXPECT_EQ(block(0).Conter->text, "100 %");
    EXPECT_FLOAT_EQ(block(0).slider->value(), 100);
    EXPECT_TRUE(block(1).opened);
    EXPECT_FALSE(block(1).Locker->activeSelf());
    frames(1);
    EXPECT_TRUE(block(1).slider->gameObject().activeSelf());

    // The block opens its level; a shut one only remembers that it was pressed.
    ASSERT_TRUE(tap(block(2).gameObject()));
    EXPECT_TRUE(shown(demarage->TypeChabakaPanael));
    EXPECT_EQ(demarage->LastBlocClicked.get(), &block(2).gameObject());
    ASSERT_TRUE(tap(block(1).gameObject()));
    EXPECT_TRUE(shown(demarage->stagesPanel));
    EXPECT_EQ(wide().LevelNumber, 1);
}

TEST_F(Stages, the_list_scrolls_to_the_stage_after_the_last_complete_run_one_second_after_it_shows) {
    std::vector<ChabakaInfo> first(41, scored(3, 3));
    first[0] = scored(1, 3);
    first[40] = scored(1, 3);
    showLevel(kStageButtons, first);
    ScrollMover& scroller = *demarage->stagesPanel->GetComponent<ScrollMover>();
    seconds(0.9);
    EXPECT_EQ(scroller.target.get(), nullptr);
    seconds(0.2);
    EXPECT_EQ(scroller.target.get(), &stage(40));
    EXPECT_FALSE(scroller.go);
    // The content moved so the target's whole row sits at the viewport's top, a margin below its edge.
    const Rect& view = scroller.scrollRect->gameObject().transform.worldRect;
    const Rect& target = stageButton(40).transform.worldRect;
    EXPECT_NEAR(target.y + target.height + ScrollMover::kRowMargin, view.y + view.height, 1);

    // Hidden, it forgets the target.
    demarage->Stages_To_Type();
    EXPECT_EQ(scroller.target.get(), nullptr);
}

TEST_F(Stages, a_loading_bar_fills_a_step_a_frame_and_starts_again) {
    startEngine();
    GameObject& panel = engine->create("Loading");
    panel.SetActive(false);
    auto& loop = panel.AddComponent<FirstSliser>();
    Slider& bar = panel.addChild("Bar").AddComponent<Slider>();
    bar.maxValue = 100;
    Text& info = panel.addChild("Info").AddComponent<Text>();
    loop.slider = Ref<Slider>(bar);
    loop.LoadingInfo = Ref<Text>(info);
    panel.SetActive(true);
    EXPECT_EQ(info.text, "Wait Please...");
    EXPECT_FLOAT_EQ(bar.value(), 0);
    frames(1);
    EXPECT_FLOAT_EQ(bar.value(), 1);
    frames(98);
    EXPECT_FLOAT_EQ(bar.value(), 99);
    frames(1);
    EXPECT_FLOAT_EQ(bar.value(), 99);
    info.text.clear();
    frames(1);
    EXPECT_FLOAT_EQ(bar.value(), 0);
    EXPECT_EQ(info.text, "Wait Please...");
}
