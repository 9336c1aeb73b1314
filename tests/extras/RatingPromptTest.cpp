#include "flow/GameSceneFixture.h"

#include "extras/Tween_Winer.h"

using namespace sahm;
using sahm::test::GameSceneFixture;

namespace {

class BoardExits : public GameSceneFixture {
protected:
    bool stagesShown() { return shown(demarage->stagesPanel); }
    bool boardShown() { return shown(demarage->GrandChabakaPanel); }
    bool ratingShown() { return shown(demarage->Rating_Panel); }
    GameObject& home() { return find("Game/GrandChabakaPanel/SettingMenu/Home"); }

    void openFirstStage() {
        launch(test::catalogueOf({5, 5, 5, 5, 5, 5, 5}));
        ASSERT_TRUE(tap("Game/Menu1/Modes/Play_All"));
        frames(7);
        ASSERT_TRUE(tap(block(0).gameObject()));
        ASSERT_TRUE(tap(stageButton(0)));
        letTheBoardBuild();
        ASSERT_TRUE(boardShown());
    }

    struct PromptAnswer {
        const char* button;
        const char* stored;  // the preference "Rate" afterwards
        bool linkOpened;
        bool asksAgain;      // when the controller is enabled again
    };

    // From week 17, until rated, home shows the prompt and stays on the grid;
    // either answer gives home its way back to the stage list.
    void answerThePrompt(const PromptAnswer& a) {
        clock->setUtc(2024, 6, 12, 9, 30);
        const size_t linksBefore = hostHere.openedLinks().size();
        openFirstStage();
        state->LinkStore = "https://store.example/sahm";
        ASSERT_TRUE(tap(home()));
        EXPECT_TRUE(ratingShown());
        EXPECT_TRUE(boardShown()) << "the press that shows the prompt stays on the grid";

        ASSERT_TRUE(tap(std::string("Game/Rating_Panel/Card/") + a.button));
        EXPECT_FALSE(ratingShown());
        EXPECT_EQ(engine->prefs.GetString("Rate"), a.stored);
        const auto links = hostHere.openedLinks();
        const std::vector<std::string> opened(links.begin() + linksBefore, links.end());
        EXPECT_EQ(opened, a.linkOpened ? std::vector<std::string>{"https://store.example/sahm"}
                                       : std::vector<std::string>{});

        ASSERT_TRUE(tap(home()));
        EXPECT_FALSE(ratingShown());
        EXPECT_TRUE(stagesShown());
        EXPECT_FALSE(boardShown());

        // The controller enabled again binds home afresh (an ad may cover the
        // screen by now, so the press goes to the button itself).
        demarage->gameObject().SetActive(false);
        demarage->gameObject().SetActive(true);
        home().GetComponent<Button>()->onClick.Invoke();
        EXPECT_EQ(ratingShown(), a.asksAgain);
    }
};

}  // namespace

TEST_F(BoardExits, the_rating_prompt_put_off_comes_back_at_the_next_start_of_the_controller) {
    answerThePrompt({"LaterButton", "", false, true});
}

TEST_F(BoardExits, the_rating_prompt_answered_with_rate_opens_the_store_and_never_comes_back) {
    answerThePrompt({"RateButton", "Rated", true, false});
}

TEST_F(BoardExits, next_on_the_celebration_closes_it_and_leaves_the_solved_grid_for_the_stage_list) {
    openFirstStage();
    answer(*questions().at(0), {"ت", "م"});
    Tween_Winer& winner = *board().tween_Winer.get();
    ASSERT_TRUE(winner.gameObject().activeSelf());
    seconds(Tween_Winer::kTitlePopSeconds + 1.5);
    ASSERT_TRUE(tap(*winner.Next_Button.get()));
    EXPECT_FALSE(winner.gameObject().activeSelf());
    EXPECT_TRUE(stagesShown());
    EXPECT_FALSE(boardShown());
    EXPECT_TRUE(board().AllCareaux.empty());
    // The stage list counts the full score up.
    seconds(2.5);
    EXPECT_EQ(stage(0).points->text, "100%");
    EXPECT_TRUE(shown(stage(0).Start3));
}
