/*
 * Plays the Game scene from end to end by tapping named buttons and stepping frames or seconds. It
 * then checks which panel is shown, what has been stored and what has gone outside: ads, links,
 * quits and database records. Tests that need a preference, a clock setting or a field of the
 * global state at start call startEngine, set it and then launch, because the scene reads such
 * values as it starts. Where a database answer is awaited, the test keeps stepping frames until a
 * callback has filled a local variable.
 */
#include "extras/Send_Error.h"
#include "flow/GameSceneFixture.h"

#include "extras/LogManager.h"
#include "extras/TweenMainMenu.h"
#include "extras/ErrorReport.h"
#include "extras/Tween_Winer.h"
#include "extras/TweenMainMenu.h"
#include "platform/db/LocalDatabase.h"
#include "platform/db/Path.h"
#include "platform/engine/Log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

using namespace sahm;
using sahm::test::GameSceneFixture;
using Type = Persistent::TypeChabaka;

namespace {

// Names the four main panels and the parts of a stage button, so that the tests read as what the
// player sees. Grid arguments count from 0, as ChabakaNumber does, and scoreOf returns the label
// with its percent sign.
class GameFlow : public GameSceneFixture {
protected:
    bool menuShown() { return shown(demarage->Menu1); }
    bool blocksShown() { return shown(demarage->TypeChabakaPanael); }
    bool stagesShown() { return shown(demarage->stagesPanel); }
    bool boardShown() { return shown(demarage->GrandChabakaPanel); }
    std::string scoreOf(int grid) { return stage(grid).points->text; }
    // k counts from 1. Anything other than 1 or 2 reads the third star.
    bool star(int grid, int k) {
        StageManager& s = stage(grid);
        return shown(k == 1 ? s.Start1 : k == 2 ? s.Start2 : s.Start3);
    }
    bool animating(int grid) { return stageButton(grid).GetComponent<Animator>()->enabled(); }
    GameObject& homeButton() { return demarage->Home_MenuSetting_Horline->gameObject(); }
};

}  // namespace

TEST_F(GameFlow, from_the_menu_through_a_level_and_a_stage_to_a_solved_grid_and_back) {
    // Seven levels of five grids each. Level 0 therefore uses stage buttons 0 to 4, and buttons
    // from 5 on have no grid behind them.
    launch(test::catalogueOf({5, 5, 5, 5, 5, 5, 5}));
    EXPECT_TRUE(menuShown());
    EXPECT_FALSE(boardShown());

    ASSERT_TRUE(tap("Game/Menu1/Modes/Play_All"));
    EXPECT_EQ(state->typeChabaka, Type::All);
    EXPECT_TRUE(blocksShown());
    EXPECT_FALSE(menuShown());
    frames(7);
    EXPECT_TRUE(block(0).opened);
    EXPECT_FALSE(block(1).opened);

    ASSERT_TRUE(tap(block(0).gameObject()));
    EXPECT_TRUE(stagesShown());
    EXPECT_FALSE(blocksShown());
    EXPECT_EQ(wide().LevelNumber, 0);
    for (int grid : {0, 4}) EXPECT_TRUE(stageButton(grid).activeSelf()) << grid;
    for (int grid : {5, 100}) EXPECT_FALSE(stageButton(grid).activeSelf()) << grid;
    // With blank progress the first two stages are open. The third waits for the second to be
    // solved, which is what the rest of this test does.
    EXPECT_TRUE(stage(0).opened);
    EXPECT_TRUE(stage(1).opened);
    EXPECT_FALSE(stage(2).opened);
    // The lock picture is read one frame after the panel opens, and again a frame after the unlock
    // further down.
    frames(1);
    EXPECT_TRUE(stage(2).Locker->activeSelf());

    ASSERT_TRUE(tap(stageButton(1)));
    EXPECT_TRUE(boardShown());
    EXPECT_FALSE(stagesShown());
    EXPECT_EQ(wide().ChabakaNumber, 1);
    EXPECT_EQ(demarage->LastStageClicked.get(), &stage(1));
    letTheBoardBuild();
    ASSERT_TRUE(wide().Isbegin);
    // The grid has two characters to fill. The answer below supplies both, so 2 correct characters
    // are the full marks that later count up to 100%.
    EXPECT_EQ(record(0, 1).CharactersSaved->size(), 2u);

    answer(*questions().at(0), {"ت", "م"});
    EXPECT_EQ(record(0, 1).TotalCorrectCharacters, 2);
    // A stage below full marks lets the celebration show; the player closes it.
    Tween_Winer& winner = *board().tween_Winer.get();
    EXPECT_TRUE(winner.gameObject().activeSelf());
    winner.gameObject().SetActive(false);

    // Ads shown on the way to this point are dropped, so the checks below concern only what
    // leaving the grid brings.
    ads->shown.clear();
    ASSERT_TRUE(tap(homeButton()));
    EXPECT_TRUE(stagesShown());
    EXPECT_FALSE(boardShown());
    EXPECT_TRUE(board().AllCareaux.empty());

    // One physics step a percent, stars at 20, 50 and 100, each with its sound.
    seconds(1.0);
    // stoi stops at the percent sign, so "50%" reads as 50. The whole count takes about two
    // seconds, and the margin of ten on either side absorbs how frames and physics steps fall
    // together.
    const int halfway = std::stoi(scoreOf(1));
    EXPECT_GT(halfway, 40);
    EXPECT_LT(halfway, 60);
    EXPECT_TRUE(star(1, 1));
    // The second star is left unchecked here: its mark is 50, and a count somewhere between 40 and
    // 60 may or may not have reached it.
    EXPECT_FALSE(star(1, 3));
    seconds(1.1);
    EXPECT_EQ(scoreOf(1), "100%");
    EXPECT_TRUE(star(1, 1) && star(1, 2) && star(1, 3));
    // One sound for each of the three stars. The fourth play, checked after the next second, is
    // the unlock sound.
    EXPECT_EQ(stage(1).source->timesPlayed(), 3);
    EXPECT_FALSE(stage(2).opened);

    // 1 s after the count: the next stage opens and animates, with the unlock sound.
    seconds(1.0);
    EXPECT_TRUE(stage(2).opened);
    EXPECT_TRUE(animating(2));
    EXPECT_EQ(stage(1).source->timesPlayed(), 4);
    EXPECT_TRUE(ads->shown.empty());
    frames(1);
    EXPECT_FALSE(stage(2).Locker->activeSelf());

    // 1.5 s later the animation stops and one ad shows, the first ready by the pick order.
    seconds(1.5);
    EXPECT_FALSE(animating(2));
    EXPECT_EQ(demarage->LastStageClicked.get(), nullptr);
    EXPECT_EQ(ads->shown, std::vector<std::string>{"r3"});
}

TEST_F(GameFlow, the_home_button_leads_by_week_rating_and_play_type) {
    enum Leads { ToRating, ToStages, ToMenu };
    // The table crosses date, rating and play type. In week 17 an empty Rate leads to the prompt
    // for all five types. Otherwise the type decides: All, Weak and OnLine return to the stages,
    // Today and Random to the menu.
    struct Case {
        int day;  // of April 2024: the 20th is in week 16, the 21st (a Sunday) starts week 17
        const char* rate;
        Type type;
        Leads leads;
    } cases[] = {
        {21, "", Type::All, ToRating},     {21, "", Type::Today, ToRating},    {21, "", Type::Random, ToRating},
        {21, "", Type::Weak, ToRating},    {21, "", Type::OnLine, ToRating},   {21, "Rated", Type::All, ToStages},
        {21, "Rated", Type::Today, ToMenu}, {20, "", Type::All, ToStages},     {20, "", Type::Weak, ToStages},
        {20, "", Type::OnLine, ToStages},  {20, "", Type::Today, ToMenu},      {20, "", Type::Random, ToMenu},
        {20, "Later", Type::Random, ToMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("April " + std::to_string(c.day) + ", Rate \"" + c.rate + "\", type " +
                     std::to_string(int(c.type)));
        // The clock is set before the engine starts and Rate before the scene does, so both are in
        // place when the scene first looks at them.
        clock->setUtc(2024, 4, c.day, 12, 0);
        startEngine();
        engine->prefs.SetString("Rate", c.rate);
        launch(test::catalogueOf({5, 5}));
        state->typeChabaka = c.type;
        // The type was changed after launch, so the home button has to be set up again before the
        // tap; its target depends on the type.
        demarage->Setup_Home_Button();
        demarage->Menu1->SetActive(false);
        demarage->GrandChabakaPanel->SetActive(true);
        demarage->SettingMenu->SetActive(true);
        ASSERT_TRUE(tap(homeButton()));
        EXPECT_EQ(shown(demarage->Rating_Panel), c.leads == ToRating);
        // The rating prompt appears over the board without leaving it, so this is the one outcome
        // in which the board is still shown.
        EXPECT_EQ(boardShown(), c.leads == ToRating);
        EXPECT_EQ(stagesShown(), c.leads == ToStages);
        EXPECT_EQ(menuShown(), c.leads == ToMenu);
    }
}

TEST_F(GameFlow, the_week_is_counted_on_the_local_date) {
    // Saturday evening in universal time is already Sunday, week 17, an hour east.
    clock->setUtc(2024, 4, 20, 23, 30);
    // 23:30 plus 60 minutes is 00:30 on the 21st. With the offset back at 0 the same instant is
    // still the 20th, so the week differs by the offset alone.
    clock->setOffset(std::chrono::minutes(60));
    launch(test::catalogueOf({5}));
    EXPECT_EQ(demarage->weekOfTheYear(), 17);
    clock->setOffset(std::chrono::minutes(0));
    startEngine();
    launch(test::catalogueOf({5}));
    EXPECT_EQ(demarage->weekOfTheYear(), 16);
}

TEST_F(GameFlow, leaving_for_the_menu_shows_one_ad_and_the_cloud_copy_is_made_only_with_internet) {
    // One tree serves both passes, so a record written in either of them stays visible to the
    // other.
    auto tree = db::LocalTree::open({"", std::nullopt});
    for (auto method : {Persistent::Play_Method::Without_Internet, Persistent::Play_Method::With_Internet}) {
        SCOPED_TRACE(int(method));
        startEngine();
        state->database = tree->connect();
        // Each pass has its own user ID. Otherwise a record from one pass could answer the read
        // made in the other.
        state->UserID = method == Persistent::Play_Method::With_Internet ? "with" : "without";
        state->play_Method = method;
        launch(test::catalogueOf({5, 5}));
        // A grid opened as Today returns to the menu and not to the stages, which is the way out
        // this test needs.
        ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
        letTheBoardBuild();
        answer(*questions().at(0), {"ت", "ب"});
        ads->shown.clear();
        ASSERT_TRUE(tap(homeButton()));
        EXPECT_TRUE(menuShown());
        EXPECT_FALSE(boardShown());
        EXPECT_EQ(ads->shown, std::vector<std::string>{"r3"});

        std::optional<db::ReadResult> read;
        state->database->at("New_Data_Saved").child(state->UserID).get([&](const db::ReadResult& r) { read = r; });
        // The answer arrives while frames run. The loop allows up to 2000 rounds with a sleep of
        // at least 1 ms each, and the assertion after it fails if nothing has come by then.
        for (int i = 0; i < 2000 && !read; ++i) {
            engine->step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(read && read->ok);
        // A record that is absent still counts as a successful read. The ok flag alone would not
        // tell the two play methods apart.
        EXPECT_EQ(read->snapshot.exists, method == Persistent::Play_Method::With_Internet);
    }
}

TEST_F(GameFlow, a_level_with_forty_grids_shows_only_its_forty_stages) {
    launch(test::catalogueOf({5, 40}));
    demarage->Play_All();
    // The block functions count from 1 and LevelNumber from 0, so Bloc2Selected means level 1.
    // Bloc7Selected below asks for level 6, while this catalogue has only levels 0 and 1.
    demarage->Bloc2Selected();
    EXPECT_EQ(wide().LevelNumber, 1);
    for (int grid = 0; grid < kStageButtons; ++grid) EXPECT_EQ(stageButton(grid).activeSelf(), grid < 40) << grid;

    // A block past the catalogue's levels is refused rather than show stages of nothing.
    demarage->Stages_To_Type();
    LogCapture log;
    demarage->Bloc7Selected();
    EXPECT_FALSE(stagesShown());
    EXPECT_TRUE(log.contains("no level 6"));
}

TEST_F(GameFlow, menus_and_panels_move_as_their_buttons_say) {
    launch(test::catalogueOf({5}));
    demarage->Play_All();
    demarage->HomeBlocPanel();
    EXPECT_TRUE(menuShown());
    EXPECT_FALSE(blocksShown());

    demarage->PlayWeak();
    EXPECT_EQ(state->typeChabaka, Type::Weak);
    EXPECT_TRUE(blocksShown());
    demarage->ResetType();
    EXPECT_EQ(state->typeChabaka, Type::All);

    demarage->Bloc1Selected();
    // Block 1 has already set the level to 0. A different number is put in by hand so that the
    // reset made by Stages_To_Type can be seen.
    wide().LevelNumber = 3;
    demarage->Stages_To_Type();
    EXPECT_EQ(wide().LevelNumber, 0);
    EXPECT_TRUE(blocksShown());
    EXPECT_FALSE(stagesShown());

    demarage->View_Hide_SettingPanel();
    EXPECT_TRUE(demarage->Setting_Panel->activeSelf());
    demarage->View_Hide_SettingPanel();
    EXPECT_FALSE(demarage->Setting_Panel->activeSelf());

    // Score and chat panels exclude each other; opening the chat clears its new-message mark.
    GameObject& score = engine->create("score");
    GameObject& chat = engine->create("chat");
    GameObject& mark = engine->create("mark");
    Text& last = engine->create("last").AddComponent<Text>();
    last.text = "salam";
    chat.SetActive(false);
    demarage->score_Panel = score;
    demarage->Chat_Panel = chat;
    demarage->Signe = mark;
    demarage->Last_Chat = Ref<Text>(last);
    demarage->View_Hide_Chat();
    EXPECT_TRUE(chat.activeSelf());
    EXPECT_FALSE(score.activeSelf());
    EXPECT_FALSE(mark.activeSelf());
    EXPECT_EQ(last.text, "");
    demarage->View_Hide_Score();
    EXPECT_FALSE(chat.activeSelf());
    EXPECT_TRUE(score.activeSelf());
    // The first call swaps the score panel for the chat and the second hides the chat, so the same
    // function both opens and closes it.
    demarage->View_Hide_Chat();
    demarage->View_Hide_Chat();
    EXPECT_FALSE(chat.activeSelf());
}

TEST_F(GameFlow, links_open_through_the_one_platform_call) {
    launch(test::catalogueOf({5}));
    // The taps follow the order of the expected list: Youtube opens the tutorial link, and Rating
    // opens the LinkApp address held by the global state.
    for (const char* button : {"More", "Privacy", "Youtube", "Rating"})
        ASSERT_TRUE(tap(std::string("Game/Menu1/Links/") + button)) << button;
    EXPECT_EQ(hostHere.openedLinks(), (std::vector<std::string>{settings().getString("links.moreApps"),
                                                settings().getString("links.privacy"),
                                                settings().getString("links.tutorial"), state->LinkApp}));
    // Quitting asks first; its yes quits through the same call.
    seconds(0.6);
    ASSERT_TRUE(tap("Game/Menu1/Links/Quit"));
    seconds(1.0);
    ASSERT_TRUE(tap("Game/Menu1/QuitConfirm/Yes"));
    quitFromTheTitleScreen();
    EXPECT_GT(hostHere.quits(), 0);

    // The account button goes back to the start scene; the global state stays.
    launch(test::catalogueOf({5}));
    // Registers a minimal scene under the name that the account button is expected to load.
    engine->scenes.registerScene("Persistent", [](Engine& e) { e.create("Account screen"); });
    ASSERT_TRUE(tap("Game/Menu1/Links/Account"));
    frames(1);
    EXPECT_EQ(engine->scenes.activeSceneName(), "Persistent");
    // Compares addresses, so the global state must be the very same object after the scene change
    // and not a new one with equal contents.
    EXPECT_EQ(Persistent::instance(*engine), state);
}

TEST_F(GameFlow, the_ios_build_plays_every_sound_and_silences_the_panels_own_players) {
    settings().set("adsType", "Ios");
    startEngine();
    engine->prefs.SetInt("Sounda", 1);
    launch(test::catalogueOf({5}));
    // A Sound of 0 means on, so the stored 1 is overruled under the Ios setting. The Android pass
    // below stores the same 1 and keeps it.
    EXPECT_EQ(wide().Sound, 0);
    for (const ObjectRef* panel : {&demarage->Menu1, &demarage->TypeChabakaPanael, &demarage->stagesPanel,
                                   &demarage->GrandChabakaPanel})
        EXPECT_FALSE((*panel)->GetComponent<AudioSource>()->enabled()) << (*panel)->name;

    settings().set("adsType", "Android");
    startEngine();
    engine->prefs.SetInt("Sounda", 1);
    launch(test::catalogueOf({5}));
    EXPECT_EQ(wide().Sound, 1);
    EXPECT_TRUE(demarage->Menu1->GetComponent<AudioSource>()->enabled());
}

TEST_F(GameFlow, the_main_menus_play_loads_the_game_scene_when_its_last_tween_ends) {
    startEngine();
    state->chabakaData = test::catalogueOf({5});
    state->playerData = test::blankProgressFor(state->chabakaData);
    registerGameScene(*engine);
    GameObject& root = engine->create("Main Menu");
    // Kept inactive while its parts are attached, so the component does not start with empty
    // references. Activating the root below begins the opening, and 1.5 seconds are allowed for it
    // before Play.
    root.SetActive(false);
    auto& menu = root.AddComponent<TweenMainMenu>();
    for (ObjectRef* part : {&menu.PlayButton, &menu.OptionsButton, &menu.QuitButton, &menu.volumeSlider,
                            &menu.vibrToggle, &menu.backButton, &menu.BackPanel, &menu.playObjects,
                            &menu.optionsObjects})
        *part = root.addChild("part");
    root.SetActive(true);
    seconds(1.5);

    menu.Play();
    // At 0.86 s after Play the scene must not be there yet, and at 0.92 s it must be. The last
    // tween therefore has to end between these two moments.
    seconds(0.86);
    EXPECT_EQ(engine->FindObjectOfType<Demarage>(true), nullptr);
    seconds(0.06);
    demarage = engine->FindObjectOfType<Demarage>(true);
    ASSERT_NE(demarage, nullptr);
    EXPECT_EQ(engine->scenes.activeSceneName(), "Game");
    frames(1);
    EXPECT_TRUE(shown(demarage->Menu1));
}

TEST_F(GameFlow, quitting_from_the_menu_asks_first_and_no_keeps_the_game) {
    launch(test::catalogueOf({5, 5}));
    seconds(0.6);  // the quit button pops in
    ASSERT_TRUE(tap("Game/Menu1/Links/Quit"));
    seconds(1.0);
    EXPECT_EQ(hostHere.quits(), 0);
    ASSERT_TRUE(tap("Game/Menu1/QuitConfirm/No"));
    // Waits longer than the step before a quit needs, so a quit that was only delayed by the No
    // button would still be counted.
    seconds(1.5);
    EXPECT_EQ(hostHere.quits(), 0);
    EXPECT_TRUE(menuShown());

    ASSERT_TRUE(tap("Game/Menu1/Links/Quit"));
    seconds(1.0);
    ASSERT_TRUE(tap("Game/Menu1/QuitConfirm/Yes"));
    quitFromTheTitleScreen();
    EXPECT_EQ(hostHere.quits(), 1);
}

TEST_F(GameFlow, next_on_a_solved_grid_leads_through_the_count_up_and_its_ad_to_the_next_grid) {
    // A rated player goes straight on, while an empty Rate puts the prompt in between. Both ways
    // must end on the same next grid.
    for (const char* rate : {"Rated", ""}) {
        SCOPED_TRACE(std::string("Rate \"") + rate + "\"");
        clock->setUtc(2024, 4, 21, 12, 0);  // week 17: the rating prompt is due unless rated
        startEngine();
        engine->prefs.SetString("Rate", rate);
        launch(test::catalogueOf({5, 5, 5, 5, 5, 5, 5}));
        ASSERT_TRUE(tap("Game/Menu1/Modes/Play_All"));
        demarage->Bloc1Selected();
        frames(1);
        // Solves grid 1, which is open from the start, so that Next has to unlock grid 2 and lead
        // there.
        ASSERT_TRUE(tap(stageButton(1)));
        letTheBoardBuild();
        answer(*questions().at(0), {"ت", "م"});
        Tween_Winer& winner = *board().tween_Winer.get();
        ASSERT_TRUE(winner.gameObject().activeSelf());
        seconds(4.5);  // the title pops, then the card slides in
        ASSERT_TRUE(winner.Next_Button->activeInHierarchy());
        ASSERT_TRUE(tap(*winner.Next_Button));
        if (*rate == '\0') {
            // The prompt took the press; "later" lets the way on continue.
            ASSERT_TRUE(shown(demarage->Rating_Panel));
            ASSERT_TRUE(tap("Game/Rating_Panel/Card/LaterButton"));
        }
        frames(2);
        EXPECT_TRUE(stagesShown());
        // The count-up, the unlock and its ad, then the next grid.
        seconds(5.0);
        // The count takes about 2 s, the unlock follows 1 s later and the ad another 1.5 s after
        // that. These 4.5 s fit into the five just run.
        EXPECT_FALSE(ads->shown.empty());
        EXPECT_TRUE(boardShown());
        EXPECT_EQ(wide().ChabakaNumber, 2);
    }
}

// A refused byte becomes a percent sign and two capital hexadecimal digits: a full stop is byte 2E
// and turns into %2E, a tab is byte 09 and turns into %09. Spaces and Arabic letters pass
// unchanged. The second argument follows after an underscore.
TEST(ErrorReportKey, an_ordinary_name_keeps_its_form_and_a_refused_character_is_escaped_reversibly) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"Sara Lee", "Sara Lee_3_12_5"},
        {"", "_3_12_5"},  // a player who is not signed in
        {"سارة", "سارة_3_12_5"},
        {"a.b", "a%2Eb_3_12_5"},
        {"../Lobby5", "%2E%2E%2FLobby5_3_12_5"},
        {"x$#[]y", "x%24%23%5B%5Dy_3_12_5"},
        {"100%", "100%25_3_12_5"},  // so "a.b" and "a%2Eb" never share a key
        {"a%2Eb", "a%252Eb_3_12_5"},
        {"tab\there", "tab%09here_3_12_5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorReportKey(c.name, "3_12_5"), c.key) << c.name;
        EXPECT_TRUE(db::isValidKey(errorReportKey(c.name, "3_12_5"))) << c.name;
    }
}

TEST_F(GameFlow, a_report_picked_from_the_board_is_written_under_error_with_its_question_and_answer) {
    auto tree = db::LocalTree::open({"", std::nullopt});
    startEngine();
    state->database = tree->connect();
    // A slash separates levels in a database path, so the record cannot be filed under this name
    // as it stands and has to be looked up by its escaped key.
    state->UserName = "Sara/Lee";
    state->UserEmail = "sara@example.org";
    launch(test::catalogueOf({5, 5}));
    ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
    letTheBoardBuild();
    demarage->Setting_Panel->SetActive(true);
    ASSERT_TRUE(tap("Game/Setting_Panel/ReportError"));
    // Just past the three seconds after which the notice closes the settings and arms the question
    // choice.
    seconds(3.1);
    EXPECT_FALSE(shown(demarage->Setting_Panel));
    ASSERT_TRUE(wide().PlayerWhantSendError);
    // While the choice is armed, pressing a question opens the report panel for that question.
    questions().at(0)->OnClick();
    ASSERT_TRUE(shown(demarage->Error_Sender_Panel));
    demarage->inputField_Eroor->setText("typo");
    ASSERT_TRUE(tap("Game/Error_Sender_Panel/Card/Send"));
    EXPECT_FALSE(shown(demarage->Error_Sender_Panel));
    EXPECT_EQ(demarage->inputField_Eroor->text(), "");

    // The key joins the level, the grid and the question number with underscores after the escaped
    // name. The same function that is tested above builds it, so the lookup matches what the
    // sender wrote.
    const std::string key = errorReportKey("Sara/Lee", std::to_string(wide().LevelNumber) + "_" +
                                                           std::to_string(wide().ChabakaNumber) + "_" +
                                                           std::to_string(questions().at(0)->QuestionNumber));
    std::optional<db::ReadResult> read;
    state->database->at("Error").child(key).get([&](const db::ReadResult& r) { read = r; });
    for (int i = 0; i < 2000 && !read; ++i) {
        engine->step(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(read && read->ok);
    ASSERT_TRUE(read->snapshot.exists) << key;
    const auto stored = nlohmann::json::parse(read->snapshot.json);
    EXPECT_EQ(stored["Email"], "sara@example.org");
    EXPECT_EQ(stored["text"], "typo// Question: " + questions().at(0)->Question_Her +
                                  " / Answer: " + questions().at(0)->CorrectAnswerHer);
}

// The notice arms the question choice 3 s after it shows; closed before then,
// it must not arm it for some later grid.
TEST_F(GameFlow, a_report_notice_closed_before_its_three_seconds_arms_nothing) {
    startEngine();
    launch(test::catalogueOf({5, 5}));
    ASSERT_TRUE(tap("Game/Menu1/Modes/Today"));
    letTheBoardBuild();
    demarage->Setting_Panel->SetActive(true);
    ASSERT_TRUE(tap("Game/Setting_Panel/ReportError"));
    Send_Error* notice = engine->FindObjectOfType<Send_Error>(true);
    ASSERT_NE(notice, nullptr);
    seconds(1.0);
    notice->gameObject().SetActive(false);
    // With the second before the notice was hidden this makes four seconds, past the moment at
    // which the choice would have been armed.
    seconds(3.0);
    EXPECT_FALSE(wide().PlayerWhantSendError);
}

TEST_F(GameFlow, the_menu_offers_online_play_with_internet_and_new_grids_by_the_catalogue_counts) {
    using Method = Persistent::Play_Method;
    // Online play follows the play method in these rows. The load button is off in the row whose
    // counts are unchanged and in the row whose old counts are 0, where there is nothing to
    // compare with.
    struct Case {
        Method method;
        int oldLevel, oldGrid, newLevel, newGrid;
        bool online, loadButton;
        const char* badge;
    } cases[] = {
        {Method::Without_Internet, 3, 10, 3, 10, false, false, "0"},
        {Method::With_Internet, 3, 10, 3, 12, true, true, "1"},   // grids added to the last level
        {Method::With_Internet, 3, 10, 4, 12, true, true, "0"},   // a new level: no badge
        {Method::With_Internet, 0, 0, 4, 12, true, false, "0"},   // nothing known: as the scene has it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.oldLevel) + "/" + std::to_string(c.oldGrid) + " -> " +
                     std::to_string(c.newLevel) + "/" + std::to_string(c.newGrid));
        startEngine();
        frames(1);  // past the global state's start, which clears the counts
        state->play_Method = c.method;
        state->OldLastLevel = c.oldLevel;
        state->OldLastChabaka = c.oldGrid;
        state->NewLastLevel = c.newLevel;
        state->NewLastChabaka = c.newGrid;
        launch(test::catalogueOf({5}));
        EXPECT_EQ(find("Game/Menu1/Modes/PlayOnline").activeSelf(), c.online);
        GameObject& load = find("Game/Menu1/Modes/LoadNew");
        EXPECT_EQ(load.activeSelf(), c.loadButton);
        EXPECT_EQ(load.Find("Badge/Count")->GetComponent<Text>()->text, c.badge);
    }

    // A warning shows for three seconds.
    LogManager* warnings = LogManager::Instance(*engine);
    ASSERT_NE(warnings, nullptr);
    warnings->ShowWarningText("careful");
    frames(1);
    EXPECT_TRUE(warnings->_warningText->gameObject().activeInHierarchy());
    EXPECT_EQ(warnings->_warningText->text, "careful");
    seconds(3.1);
    // Asks for the object's own flag, so a parent that merely happens to be hidden would not
    // satisfy the check.
    EXPECT_FALSE(warnings->_warningText->gameObject().activeSelf());
}

TEST_F(GameFlow, the_menu_pops_in_when_the_scene_opens_and_stays_tappable_after) {
    launch(test::catalogueOf({5}));
    auto* opening = find("Game/Menu1").GetComponentInChildren<TweenMainMenu>(true);
    ASSERT_NE(opening, nullptr);
    // Addresses are compared, so the opening has to hold the scene's own objects. BackPanel and
    // playObjects both refer to the one Modes list.
    EXPECT_EQ(opening->BackPanel.get(), &find("Game/Menu1/Modes"));
    EXPECT_EQ(opening->playObjects.get(), &find("Game/Menu1/Modes"));
    EXPECT_EQ(opening->PlayButton.get(), &find("Game/Menu1/Modes/Play_All"));
    EXPECT_EQ(opening->OptionsButton.get(), &find("Game/Menu1/Links"));
    // The quit control is the confirmation's to pop in.
    EXPECT_EQ(opening->QuitButton.get(), nullptr);

    // A fresh load starts from nothing and grows.
    engine->scenes.LoadScene("Game");
    frames(2);
    // The load has replaced the scene, so the pointer set by launch is looked up again before
    // anything is read through it.
    demarage = engine->FindObjectOfType<Demarage>(true);
    GameObject& play = find("Game/Menu1/Modes/Play_All");
    // Two frames after the load the pop has only just begun, so the button is still well below its
    // full size.
    EXPECT_LT(play.transform.localScale.x, 0.5f);
    seconds(kMenuOpeningSeconds);
    for (const char* path : {"Game/Menu1/Modes", "Game/Menu1/Modes/Play_All", "Game/Menu1/Links"})
        EXPECT_FLOAT_EQ(find(path).transform.localScale.x, 1) << path;

    // Coming back to the menu does not hide it again.
    ASSERT_TRUE(tap(play));
    EXPECT_TRUE(blocksShown());
    ASSERT_TRUE(tap("Game/TypeChabakaPanael/Home"));
    EXPECT_TRUE(menuShown());
    // No time is run between the return and this check. The scale is already 1, so the opening
    // belongs to the loading of the scene and does not play again each time the menu is shown.
    EXPECT_FLOAT_EQ(play.transform.localScale.x, 1);
    ASSERT_TRUE(tap(play));
}
