/*
 * Drives the hint and automatic fill features through the running game scene, on small grids whose
 * answers are known. A test opens a board, acts by tapping objects or calling the scene's methods,
 * lets simulated time pass, and then compares the letters on the board, the panels, the sounds,
 * the ads shown and the log. Time moves only when a test asks for it with frames, seconds or
 * engine steps, so a change shows up in the checks only after the engine has run far enough. A
 * hint takes two stages: the ad must be watched first, and a later tap on a question reveals its
 * answer.
 */
#include "flow/GameSceneFixture.h"

#include "platform/engine/Log.h"
#include "records/CellCodes.h"
#include "scenes/Sounds.h"
#include "solving/AideManager.h"

using namespace sahm;
using sahm::test::GameSceneFixture;

namespace {

// Two rows, each a question on the right and its two answer cells to the left:
// "تم" in cells 1 and 2, "كل" in cells 4 and 5.
Chabaka twoQuestions(int number) {
    Chabaka grid;
    grid.HorizontalCareaux = 3;
    grid.VerticalCareaux = 2;
    grid.Number = number;
    grid.TypeCareau = {"A", "L1", "RN", "A", "L1", "RN"};
    grid.Question = {"انتهى", "جميع"};
    grid.Answer = {"تم", "كل"};
    // Cells count from 1, left to right and row by row, so "4 5" means the first two entries of
    // the second row in TypeCareau, and cell 6 is left for the question.
    grid.CareauxToUse = {"1 2", "4 5"};
    return grid;
}

class Hints : public GameSceneFixture {
protected:
    // Every grid has the same questions and differs only in its number, so the expected letters do
    // not depend on which one is opened.
    void openBoard(int grids = 3) {
        ChabakaData catalogue;
        catalogue.level.resize(1);
        for (int g = 0; g < grids; ++g) catalogue.level[0].chabaka.push_back(twoQuestions(g));
        launch(catalogue);
        ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
        letTheBoardBuild();
        ASSERT_TRUE(wide().Isbegin);
    }
    AideManager& hint() { return *find("Game/GrandChabakaPanel/SettingMenu/Hint").GetComponent<AideManager>(); }
    GameObject& hintButton() { return *hint().Aide.get(); }
    // Joins the answer cells in board order with "_" for an empty one, so "__كل" means the first
    // question is blank and the second is filled.
    std::string letters() {
        std::string all;
        for (const Ref<Text>& t : board().AllTextReponceOrmil) all += t->text.empty() ? "_" : t->text;
        return all;
    }
    AudioSource& verdicts() { return *board().source.get(); }
    ChabakaInfo& onBoard() { return *board().Current_ChabakaInfo; }
    // Shown, watched and closed: the house card grants its reward after half a second.
    void watchTheAd() { seconds(0.7); }
};

}  // namespace

TEST_F(Hints, the_hint_shows_the_third_ad_and_the_next_tap_reveals_with_the_correct_sound) {
    openBoard();
    frames(1);
    EXPECT_TRUE(hintButton().activeSelf());
    ASSERT_TRUE(tap(hintButton()));
    EXPECT_EQ(ads->shown, std::vector<std::string>{"r3"});
    EXPECT_TRUE(wide().PlayerWhantHelp);
    EXPECT_TRUE(demarage->AideOuPanel->activeSelf());
    watchTheAd();
    // The ad manager closes the notice a second after the reward.
    seconds(1.1);
    EXPECT_FALSE(demarage->AideOuPanel->activeSelf());

    // Counted just before the tap, so that sounds played earlier cannot satisfy the check below.
    const int before = verdicts().timesPlayed();
    ASSERT_TRUE(tap(questions().at(1)->gameObject()));
    EXPECT_EQ(letters(), "__كل");
    EXPECT_EQ(onBoard().TotalCorrectCharacters, 2);
    // One slot per answer cell across the whole grid: the second question owns slots 2 and 3, and
    // the first question's slots stay empty.
    EXPECT_EQ(*onBoard().CharactersSaved, (std::vector<std::string>{"", "", "ك", "ل"}));
    EXPECT_EQ(questions().at(1)->TextCreé, "كل");
    EXPECT_GT(verdicts().timesPlayed(), before);
    EXPECT_EQ(verdicts().lastPlayed(), sounds::correct()->name);
    // With sound on, a single reveal uses up the hint, and the tap that revealed does not open the
    // keyboard.
    EXPECT_FALSE(wide().PlayerWhantHelp);
    EXPECT_FALSE(demarage->panelClavier->activeSelf());

    // The following tap selects as usual.
    ASSERT_TRUE(tap(questions().at(0)->gameObject()));
    EXPECT_TRUE(demarage->panelClavier->activeSelf());
    EXPECT_EQ(letters(), "__كل");
}

TEST_F(Hints, with_sounds_off_every_question_tap_reveals_until_the_hint_is_cancelled) {
    openBoard();
    // Here 1 means sound off, as the play count of 0 at the end confirms.
    wide().Sound = 1;
    frames(1);
    ASSERT_TRUE(tap(hintButton()));
    watchTheAd();
    seconds(1.1);
    ASSERT_TRUE(tap(questions().at(0)->gameObject()));
    // No second ad is watched: with sound off the request flag outlives the first reveal, so this
    // tap reveals as well.
    ASSERT_TRUE(tap(questions().at(1)->gameObject()));
    EXPECT_EQ(letters(), "تمكل");
    EXPECT_TRUE(wide().PlayerWhantHelp);
    EXPECT_EQ(verdicts().timesPlayed(), 0);

    questions().at(0)->InitializedQuestion();
    EXPECT_FALSE(wide().PlayerWhantHelp);
    // The grid is emptied so that the four blanks below prove the next tap revealed nothing.
    demarage->DeleteAllChabaka();
    ASSERT_TRUE(tap(questions().at(0)->gameObject()));
    EXPECT_EQ(letters(), "____");
    EXPECT_TRUE(demarage->panelClavier->activeSelf());
}

TEST_F(Hints, the_hint_button_follows_the_ads_and_the_network_each_frame) {
    startEngine([](adsdk::HouseNetwork& house) {
        // None of the three rewarded units ever fills, so the later steps can set the ad manager's
        // state by hand without a real load interfering.
        for (const char* unit : {"r1", "r2", "r3"}) house.setBehaviour(unit, {.fill = false, .fillSeconds = 1e6});
    });
    openBoard();
    frames(1);
    // Online with nothing to show: the button goes.
    EXPECT_FALSE(hintButton().activeSelf());
    // Ads recorded during the launch are dropped, and the request is called directly because the
    // hidden button cannot be tapped.
    ads->shown.clear();
    hint().RequestAide();
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_FALSE(wide().PlayerWhantHelp);

    // Offline: shown, without its mark, with the no-network picture, and deaf to taps.
    hostHere.connected = false;
    frames(1);
    EXPECT_TRUE(hintButton().activeSelf());
    EXPECT_FALSE(hint().ChildAide->activeSelf());
    EXPECT_EQ(hintButton().GetComponent<Image>()->sprite, hint().NoInternet);
    EXPECT_FALSE(tap(hintButton()));

    // Online with the first placement ready: available, mark and picture back.
    hostHere.connected = true;
    // The button is refreshed by the frame update, so each change of state needs one frame before
    // it can be checked.
    adManager().etat_Reward1 = AdManager::Etat_Reward1::Loaded;
    frames(1);
    EXPECT_TRUE(hintButton().activeSelf());
    EXPECT_TRUE(hint().ChildAide->activeSelf());
    EXPECT_EQ(hintButton().GetComponent<Image>()->sprite, hint().Sd);
    EXPECT_TRUE(hintButton().GetComponent<Button>()->interactable);
    // The interstitial never pays for a hint.
    adManager().etat_Reward1 = AdManager::Etat_Reward1::Closed;
    adManager().InterstitielLoaded = true;
    frames(1);
    EXPECT_FALSE(hintButton().activeSelf());
}

TEST_F(Hints, the_banner_shows_its_first_text_for_six_seconds_then_the_second_hidden) {
    openBoard();
    ASSERT_TRUE(tap(questions().at(0)->gameObject()));
    ASSERT_TRUE(demarage->panelClavier->activeSelf());
    demarage->indicateText();
    EXPECT_TRUE(demarage->InfoToClickQuestion->activeSelf());
    // The label holds Arabic in presentation forms with the letters in reverse order, so the same
    // words in ordinary spelling would not compare equal.
    EXPECT_EQ(demarage->InfoToClickQuestionText->text, "ﻩﺮﻴﻴﻐﺗ ﺩﺍﺮﻤﻟﺍ");
    seconds(5.9);
    EXPECT_TRUE(demarage->InfoToClickQuestion->activeSelf());
    // 5.9 s and then 6.1 s fall on either side of the six-second limit, leaving 0.1 s of slack
    // each way.
    seconds(0.2);
    EXPECT_FALSE(demarage->InfoToClickQuestion->activeSelf());
    EXPECT_EQ(demarage->InfoToClickQuestionText->text, "ﻪﻨﻋ ﺔﺑﺎﺟﻻﺍ ﺩﺍﺮﻤﻟﺍ");
    // The keyboard was open before the banner appeared, so this shows that the banner's sequence
    // closes it.
    EXPECT_FALSE(demarage->panelClavier->activeSelf());
    EXPECT_FALSE(demarage->TashihPanel->activeSelf());
}

TEST_F(Hints, the_question_panel_shows_for_three_seconds_and_the_ads_control_shows_the_interstitial) {
    openBoard();
    LogCapture log;
    board().HelpOu();
    EXPECT_TRUE(log.contains("her"));
    EXPECT_TRUE(demarage->AideOuPanel->activeSelf());
    seconds(2.9);
    EXPECT_TRUE(demarage->AideOuPanel->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(demarage->AideOuPanel->activeSelf());

    // Cleared so that the list holds only what the next call shows.
    ads->shown.clear();
    board().Ads();
    EXPECT_EQ(ads->shown, std::vector<std::string>{"inter"});
}

TEST_F(Hints, filling_now_answers_every_question_and_later_taps_keep_filling) {
    openBoard();
    LogCapture log;
    demarage->FillAllNow();
    EXPECT_EQ(state->fillAuto, Persistent::FillAuto::Yes);
    EXPECT_EQ(letters(), "تمكل");
    // Two questions of two letters each give 4, which must also agree with the count taken from
    // the grid itself.
    EXPECT_EQ(onBoard().TotalCorrectCharacters, 4);
    EXPECT_EQ(onBoard().TotalCorrectCharacters, CountAnswerCells(board().Currentchabaka, true));
    // The size is checked with ASSERT because the index below subtracts 2 from an unsigned value,
    // which would wrap on a shorter log.
    ASSERT_GE(log.lines().size(), 2u);
    const auto lines = log.lines();
    EXPECT_EQ(lines[lines.size() - 2].text, "4/4");
    EXPECT_EQ(lines.back().text, "FFFFFFFFFFFFFFin");
    EXPECT_EQ(lines.back().level, LogLevel::Error);

    // Emptying the grid leaves automatic filling on, so the next tap answers the tapped question
    // alone instead of opening the keyboard.
    demarage->DeleteAllChabaka();
    ASSERT_TRUE(tap(questions().at(1)->gameObject()));
    EXPECT_EQ(letters(), "__كل");
    EXPECT_FALSE(demarage->panelClavier->activeSelf());
}

TEST_F(Hints, the_level_fill_visits_stages_zero_to_one_hundred_and_stops) {
    ChabakaData catalogue;
    catalogue.level.resize(1);
    for (int g = 0; g < kStageButtons; ++g) catalogue.level[0].chabaka.push_back(twoQuestions(g));
    PlayerData progress = test::blankProgressFor(catalogue);
    // Grid 0 opens its stage only once it has a score.
    progress.levelInfos[0].chabakaInfos[0] = test::scored(1, 4);
    launch(catalogue, progress);
    demarage->Play_All();
    demarage->Bloc1Selected();
    // Capture starts before the fill so that the closing line of every stage is counted.
    LogCapture log;
    demarage->AutomaticFill();
    EXPECT_EQ(state->ads, Persistent::Ads::No);
    // About 17 s a stage; larger frames keep the run short.
    for (int i = 0; i < 5000 && log.count("FFFFFFFFFFFFFFin") < kStageButtons; ++i) engine->step(0.5);
    // Another 20 s, longer than one stage takes, lets the fill finish after its last closing line.
    for (int i = 0; i < 40; ++i) engine->step(0.5);
    EXPECT_EQ(log.count("FFFFFFFFFFFFFFin"), size_t(kStageButtons));
    for (int g = 0; g < kStageButtons; ++g) ASSERT_TRUE(isSolved(record(0, g))) << g;
    EXPECT_TRUE(shown(demarage->stagesPanel));
    EXPECT_TRUE(ads->shown.empty());
    // Had the fill gone on to a further stage, these 30 s would be enough for one more closing
    // line to appear.
    for (int i = 0; i < 60; ++i) engine->step(0.5);
    EXPECT_EQ(log.count("FFFFFFFFFFFFFFin"), size_t(kStageButtons));
}

TEST_F(Hints, the_level_fill_stops_at_a_stage_that_opens_no_grid) {
    // Two grids: the fill solves both, and the stage after them has no grid to open.
    ChabakaData catalogue;
    catalogue.level.resize(1);
    for (int g = 0; g < 2; ++g) catalogue.level[0].chabaka.push_back(twoQuestions(g));
    launch(catalogue);
    demarage->Play_All();
    demarage->Bloc1Selected();
    LogCapture log;
    demarage->AutomaticFill();
    // The limit is 200 steps of 0.5 s, or 100 s, so a fill that never reports its stop fails the
    // test instead of hanging it.
    for (int i = 0; i < 200 && !log.contains("The level fill stops"); ++i) engine->step(0.5);
    // Stages count from 0: grids 0 and 1 are solved, and stage 2 is the first without a grid.
    EXPECT_TRUE(log.contains("stops at stage 2"));
    EXPECT_EQ(log.count("FFFFFFFFFFFFFFin"), 2u);
    EXPECT_TRUE(isSolved(record(0, 0)));
    EXPECT_TRUE(isSolved(record(0, 1)));
}
