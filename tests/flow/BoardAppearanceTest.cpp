/*
 * Runs the Game scene and checks how the board is coloured, lettered and sized. The appearance
 * tests write preferences or tap choices in the settings panel, then compare the Demarage fields
 * and the painted images with palette entries; a restart shows what a later run restores. The zoom
 * tests feed touches or a new canvas size and read the board's scale and world rectangles. Order
 * matters: restart or launch brings the scene in, SetupPref builds a grid, and the cell helpers
 * have something to read only after that.
 */
#include "flow/GameSceneFixture.h"

#include "board/ColorsChabakaManager.h"
#include "board/FontScripte.h"
#include "board/PanZoom.h"
#include "board/ThemeManager.h"
#include "board/TypeCareaux.h"
#include "platform/engine/Log.h"
#include "platform/ui/Input.h"
#include "records/Catalogue.h"

using namespace sahm;
using sahm::test::GameSceneFixture;

namespace {

// Adds a restart that keeps the stored preferences, and readers for the colours actually painted.
// questionCell and arrow read cells 0 and 1 of the grid that openGrid builds, so they need a built
// grid; background reads the board's own image and does not.
class Appearance : public GameSceneFixture {
protected:
    // Another run of the game on the same data folder, and so the same preferences.
    void restart(const std::function<void(Demarage&)>& beforeStart = {}) {
        // The engine is started anew, so references into the earlier scene must not be used after
        // this call. A test that needs old values later has to copy them first.
        startEngine();
        state->chabakaData = test::catalogueOf({5});
        state->playerData = test::blankProgressFor(state->chabakaData);
        registerGameScene(*engine);
        engine->scenes.LoadScene("Game");
        // One frame brings the scene in so that Demarage can be found. The hook runs before the
        // next two frames, early enough for a field it edits to count in the choices made at
        // start.
        frames(1);
        demarage = engine->FindObjectOfType<Demarage>(true);
        if (beforeStart) beforeStart(*demarage);
        frames(2);
    }
    void openGrid() {
        demarage->Menu1->SetActive(false);
        demarage->GrandChabakaPanel->SetActive(true);
        // Both numbers are set before SetupPref, which starts the build from them. The catalogue
        // made by restart has one level of five grids, so level 0 with grid 1 is within it.
        wide().LevelNumber = 0;
        wide().ChabakaNumber = 1;
        demarage->rdmPref->SetupPref();
        letTheBoardBuild();
    }
    Color questionCell() { return board().AllCareaux.at(0)->GetComponent<Image>()->color; }
    Color arrow() { return board().AllCareaux.at(1)->GetComponent<TypeCareaux>()->ReponceImage->color; }
    Color background() { return board().GetComponent<Image>()->color; }
    // A failed ASSERT_TRUE returns from this helper only. The calling test goes on, and the
    // printed name tells which choice could not be tapped.
    void tapChoice(const std::string& name) { ASSERT_TRUE(tap(find("Game/Setting_Panel/Choices/" + name))) << name; }
    Prefs& prefs() { return engine->prefs; }
};

}  // namespace

TEST_F(Appearance, the_first_start_stores_the_default_colours_and_the_highlight_follows_the_scene_index) {
    restart();
    EXPECT_EQ(prefs().GetInt("waxa"), 1);
    EXPECT_EQ(prefs().GetInt("CurrentQuestionColorNumberr"), 1);
    EXPECT_EQ(prefs().GetInt("CurrentBackgroundColorNumberr"), 3);
    EXPECT_EQ(prefs().GetInt("CurrentFlecheColorNumberr"), 3);
    // Question and background indices both point into MyChabakaColors, while the arrow index
    // points into MyFlecheColors. The same number 3 therefore names two different entries in the
    // lines below.
    EXPECT_EQ(demarage->CurrentQuestionColor, demarage->MyChabakaColors[1]);
    EXPECT_EQ(demarage->CurrentBackgroundColor, demarage->MyChabakaColors[3]);
    EXPECT_EQ(demarage->CurrentFlechesColor, demarage->MyFlecheColors[3]);
    EXPECT_EQ(demarage->CurrentSelecterColor, demarage->SelecterColorGreen);

    // A scene whose question index is not 1 highlights in pink on its first start.
    prefs().DeleteAll();
    // The stored default is 1 while the scene's field stays at 2. Because the two disagree, the
    // pink highlight shows that a first start goes by the field and not by the stored number.
    restart([](Demarage& d) { d.CurrentQuestionColorNumber = 2; });
    EXPECT_EQ(prefs().GetInt("CurrentQuestionColorNumberr"), 1);
    EXPECT_EQ(demarage->CurrentQuestionColorNumber, 2);
    EXPECT_EQ(demarage->CurrentSelecterColor, demarage->SelecterColorPinck);
}

TEST_F(Appearance, a_later_start_highlights_in_green_only_for_question_colour_one) {
    for (int question : {1, 0, 2, 4}) {
        // The first restart provides an engine whose preferences can be written; the second one
        // reads the index at its start. The highlight is compared after the second.
        restart();
        prefs().SetInt("CurrentQuestionColorNumberr", question);
        restart();
        EXPECT_EQ(demarage->CurrentQuestionColor, demarage->MyChabakaColors[size_t(question)]) << question;
        EXPECT_EQ(demarage->CurrentSelecterColor,
                  question == 1 ? demarage->SelecterColorGreen : demarage->SelecterColorPinck)
            << question;
    }
}

TEST_F(Appearance, a_font_choice_is_stored_and_shown_at_the_next_start) {
    restart();
    openGrid();
    demarage->Setting_Panel->SetActive(true);
    tapChoice("Fonts/Font 2");
    EXPECT_EQ(prefs().GetInt("CurrentFontNumberr"), 2);
    EXPECT_EQ(board().AllTextReponceOrmil.at(0)->font, demarage->MyFonts[2]);

    restart();
    // The start alone sets CurrentFonts, before any grid exists. The letter cells take the font
    // when the grid is built, which is why they are checked only after openGrid.
    EXPECT_EQ(demarage->CurrentFonts, demarage->MyFonts[2]);
    openGrid();
    EXPECT_EQ(board().AllTextReponceOrmil.at(0)->font, demarage->MyFonts[2]);
}

TEST_F(Appearance, a_theme_then_a_single_background_colour_are_both_restored) {
    restart();
    openGrid();
    demarage->Setting_Panel->SetActive(true);
    GameObject& themeButton = *find("Game/Setting_Panel/Choices/Themes").child(1);
    // A copy and not a reference: the theme's indices are still compared after restart has
    // replaced the scene that holds this button.
    const ThemeManager theme = *themeButton.GetComponent<ThemeManager>();
    tapChoice("Themes/" + themeButton.name);
    // The board changes at once.
    EXPECT_EQ(questionCell(), demarage->MyChabakaColors[size_t(theme.careauColorN)]);
    EXPECT_EQ(background(), demarage->MyChabakaColors[size_t(theme.bjColorN)]);
    EXPECT_EQ(arrow(), demarage->MyFlecheColors[size_t(theme.flecheolorN)]);
    // The highlight chosen at start stays.
    EXPECT_EQ(demarage->CurrentSelecterColor, demarage->SelecterColorGreen);
    tapChoice("Background colours/Background colours 5");
    // The single choice overrides only the background part of the theme. The theme's cell and
    // arrow colours remain stored, and the restart below must bring back this mixture.
    EXPECT_EQ(background(), demarage->MyChabakaColors[5]);

    restart();
    openGrid();
    EXPECT_EQ(questionCell(), demarage->MyChabakaColors[size_t(theme.careauColorN)]);
    EXPECT_EQ(arrow(), demarage->MyFlecheColors[size_t(theme.flecheolorN)]);
    EXPECT_EQ(background(), demarage->MyChabakaColors[5]);
    // The highlight is picked at start, so it now follows the theme's question index, unlike the
    // check before the restart where the earlier highlight was still in place.
    EXPECT_EQ(demarage->CurrentSelecterColor,
              theme.careauColorN == 1 ? demarage->SelecterColorGreen : demarage->SelecterColorPinck);
}

TEST_F(Appearance, a_choice_made_with_no_grid_on_show_repaints_only_the_background_until_the_next_grid) {
    restart();
    demarage->Setting_Panel->SetActive(true);
    tapChoice("Question colours/Question colours 4");
    tapChoice("Background colours/Background colours 0");
    // The board's own image exists without a grid and can be repainted at once. Question cells
    // come with a grid, so their new colour is visible only after openGrid.
    EXPECT_EQ(background(), demarage->MyChabakaColors[0]);
    openGrid();
    EXPECT_EQ(questionCell(), demarage->MyChabakaColors[4]);
}

TEST_F(Appearance, a_stored_index_outside_its_palette_keeps_the_scenes_entry) {
    restart();
    prefs().SetInt("CurrentBackgroundColorNumberr", 42);
    prefs().SetInt("CurrentFontNumberr", -3);
    // Capturing begins before the restart, because the message about the refused index is written
    // while the scene starts.
    LogCapture log;
    restart();
    // 42 lies above the background palette and -3 below the font list, so both ends of the range
    // are covered. The start falls back to entries 3 and 0.
    EXPECT_EQ(demarage->CurrentBackgroundColor, demarage->MyChabakaColors[3]);
    EXPECT_EQ(demarage->CurrentFonts, demarage->MyFonts[0]);
    EXPECT_TRUE(log.contains("background colour 42"));
    // A theme that names a colour the palettes lack is not half taken.
    ThemeManager& theme = engine->create("Theme").AddComponent<ThemeManager>();
    theme.demarage = Ref<Demarage>(*demarage);
    theme.careauColorN = 2;
    theme.bjColorN = 1;
    theme.flecheolorN = 99;
    theme.setupTheme();
    // Question 2 and background 1 would be usable, and only arrow 99 is not. The stored question
    // index must still be 1, so setupTheme may not write the usable part before it has found the
    // unusable one.
    EXPECT_EQ(prefs().GetInt("CurrentQuestionColorNumberr"), 1);
}

TEST_F(Appearance, every_palette_holds_at_least_four_entries_and_every_font_is_installed) {
    restart();
    // Four entries are the least that let the first start's index 3 resolve, as the valid indices
    // are then 0 to 3.
    EXPECT_GE(demarage->MyChabakaColors.size(), 4u);
    EXPECT_GE(demarage->MyFlecheColors.size(), 4u);
    EXPECT_GE(demarage->MyFontsColors.size(), 4u);
    EXPECT_GE(demarage->MyFonts.size(), 4u);
    for (const std::string& font : demarage->MyFonts) {
        // A font name leads to a file in two steps: the settings give the path, then the file is
        // read. Checking each step separately tells a missing setting from a missing file.
        const std::string file = settings().getString("fonts." + font);
        EXPECT_FALSE(file.empty()) << font;
        EXPECT_TRUE(files::readFile(file).has_value()) << font << " at " << file;
    }
}

namespace {

// Adds touch input and scale readers. The board opens at the reference divided by 1.3, so with a
// reference of 1 the opening scale is about 0.77. Only x is read here; the bounds test also
// compares y with OldLocalScalY.
class Zoom : public Appearance {
protected:
    PanZoom& zoom() { return *board().gameObject().GetComponent<PanZoom>(); }
    float scale() { return board().transform().localScale.x; }
    float reference() { return zoom().ParentLocalScale->transform.localScale.x; }
    // Two fingers 300 apart, each moved outwards (positive) or inwards (negative)
    // by `step` since the frame before: a change of 0.2 in scale a frame.
    void pinch(float step, int frames = 1) {
        // The positions stay the same in each frame and the deltas carry the movement. With step
        // 10 the fingers come from 400 and 680, a gap of 280, and stand at 390 and 690, a gap of
        // 300.
        input::setTouches(*engine, {{{390, 900}, {-step, 0}}, {{690, 900}, {step, 0}}});
        // The parameter hides the fixture's frames function, so the engine is stepped directly.
        for (int i = 0; i < frames; ++i) engine->step(kFrame);
        // Touches stay in force from frame to frame until they are replaced. Left in place, they
        // would go on zooming in the frames a test runs afterwards.
        input::setTouches(*engine, {});
    }
};

}  // namespace

TEST_F(Zoom, the_board_starts_below_its_reference_and_stays_between_the_bounds) {
    restart();
    openGrid();
    frames(1);
    EXPECT_TRUE(zoom().enabled());
    EXPECT_FLOAT_EQ(scale(), reference() / 1.3f);

    LogCapture log;
    pinch(10);
    EXPECT_TRUE(log.contains("2 Fingers"));
    EXPECT_NEAR(scale(), reference() / 1.3f + 0.2f, 1e-4);

    // Spreading stops once the scale reaches 1.5, or half again the fitted
    // scale of a grid that opens larger, passing it by less than one step.
    const float top = std::max(1.5f, 1.5f * reference() / 1.3f);
    // Sixty frames at 0.2 would add 12 to the scale, far more than the range allows, so it is the
    // bound that ends the growth and not the end of the gesture.
    pinch(10, 60);
    EXPECT_GE(scale(), top);
    EXPECT_LT(scale(), top + 0.2f);
    const float widest = scale();
    pinch(10, 5);
    // Further spreading must neither add to the scale nor pull it back to the bound, so a small
    // overshoot is kept as it is.
    EXPECT_FLOAT_EQ(scale(), widest);

    // Bringing the fingers together stops at or below the reference / 1.5.
    pinch(-10, 80);
    EXPECT_LE(scale(), reference() / 1.5f);
    // With a reference of 1 the scale has to end above 0.467 and at or below 0.667, the lower
    // bound less one step of 0.2.
    EXPECT_GT(scale(), reference() / 1.5f - 0.2f);
    const float narrowest = scale();
    pinch(-10, 5);
    EXPECT_FLOAT_EQ(scale(), narrowest);
    EXPECT_FLOAT_EQ(board().transform().localScale.y, zoom().OldLocalScalY);
}

TEST_F(Zoom, one_or_three_fingers_or_a_still_pair_change_nothing) {
    restart();
    openGrid();
    frames(1);
    // Each case below moves its fingers by 30 a frame. What keeps the scale is therefore the
    // number of fingers or the constant gap, not a lack of movement.
    const float before = scale();
    input::setTouches(*engine, {{{500, 900}, {30, 0}}});
    frames(3);
    input::setTouches(*engine, {{{400, 900}, {-30, 0}}, {{600, 900}, {30, 0}}, {{800, 900}, {30, 0}}});
    frames(3);
    // Both fingers moving the same way: the distance between them stays.
    input::setTouches(*engine, {{{400, 900}, {30, 0}}, {{600, 900}, {30, 0}}});
    frames(3);
    input::setTouches(*engine, {});
    EXPECT_FLOAT_EQ(scale(), before);
}

TEST_F(Zoom, each_grid_opens_fitted_to_the_viewport_and_the_teardown_switches_the_zoom_off) {
    restart();
    openGrid();
    frames(1);
    const float fitted = scale();
    // The board fills the viewport's width or height, whichever binds.
    const Rect area = board().gameObject().parent()->transform.worldRect;
    const Rect own = board().transform().worldRect;
    // The smaller remainder belongs to the axis that binds. A margin on both of its sides makes
    // twice kMargin, whatever is left over on the other axis.
    const float room = std::min(area.width - own.width, area.height - own.height);
    EXPECT_NEAR(room, 2 * PanZoom::kMargin, 2.0f);
    pinch(10, 3);
    EXPECT_GT(scale(), fitted);
    demarage->Chabaka_To_Stages();
    EXPECT_FALSE(zoom().enabled());
    openGrid();
    frames(1);
    EXPECT_TRUE(zoom().enabled());
    // The scale reached by pinching must not carry over: the new grid opens at the first fitted
    // scale again.
    EXPECT_FLOAT_EQ(scale(), fitted);
}

TEST_F(Appearance, palettes_from_the_settings_replace_the_scenes_unless_too_short_or_not_colours) {
    // Four entries are just enough. Index 1 gives the question colour #202020 and index 3 the
    // background #404040, as checked below. The settings are written before restart because the
    // palettes are taken from them at start.
    settings().set("appearance.cellColours", std::vector<std::string>{"#101010", "#202020", "#303030", "#404040"});
    settings().set("appearance.arrowColours", std::vector<std::string>{"#D62828", "#264653", "#2A9D8F"});
    settings().set("appearance.letterColours", std::vector<std::string>{"#000000", "blue"});
    settings().set("appearance.highlightGreen", "#00FF00");
    LogCapture log;
    restart();
    EXPECT_EQ(demarage->MyChabakaColors.size(), 4u);
    EXPECT_EQ(demarage->CurrentQuestionColor, Color::fromHex("#202020"));
    EXPECT_EQ(demarage->CurrentBackgroundColor, Color::fromHex("#404040"));
    EXPECT_EQ(demarage->CurrentSelecterColor, Color::fromHex("#00FF00"));
    // Three arrow colours cannot serve the first start's index 3; a name is not a colour.
    EXPECT_GE(demarage->MyFlecheColors.size(), 4u);
    // A size of 2 would mean the list had been accepted in spite of "blue". One bad entry rejects
    // the whole list, not just itself.
    EXPECT_NE(demarage->MyFontsColors.size(), 2u);
    EXPECT_TRUE(log.contains("appearance.arrowColours"));
    EXPECT_TRUE(log.contains("appearance.letterColours"));
    // The choice buttons offer what the palettes hold.
    EXPECT_EQ(find("Game/Setting_Panel/Choices/Question colours").childCount(), 4u);
}

TEST_F(Zoom, a_landscape_canvas_puts_the_board_beside_the_keyboard_and_fits_it_again) {
    restart();
    openGrid();
    frames(2);
    const float portraitScale = scale();
    GameObject& panel = *demarage->GrandChabakaPanel;
    EXPECT_NEAR(panel.transform.worldRect.width, 1080, 1);

    // 1920 * 16 / 9 is about 3413, so the canvas keeps its height of 1920 and grows from 1080 to
    // 3413 in width.
    const Vec2 landscape{1920.0f * 16 / 9, 1920};
    ui::setCanvasSize(*engine, landscape);
    frames(3);
    EXPECT_NEAR(panel.transform.worldRect.width, landscape.x, 1);
    const Rect area = board().gameObject().parent()->transform.worldRect;
    const Rect keys = demarage->panelClavier->transform.worldRect;
    EXPECT_GT(area.x, keys.x + keys.width) << "the board beside the keyboard, not above it";
    const Rect own = board().transform().worldRect;
    EXPECT_GE(own.x, area.x - 1);
    EXPECT_LE(own.x + own.width, area.x + area.width + 1);
    EXPECT_GT(scale(), portraitScale) << "the board grows into the room it has";

    // Back to a portrait window: the scene's own places and the first scale.
    ui::setCanvasSize(*engine, ui::kCanvasSize);
    frames(3);
    EXPECT_NEAR(panel.transform.worldRect.width, 1080, 1);
    // The second fit must give exactly the first scale, so turning the window back and forth does
    // not make the size drift.
    EXPECT_FLOAT_EQ(scale(), portraitScale);
}

TEST_F(Appearance, the_panel_marks_the_current_choice_of_each_row_and_the_menu_bar_takes_the_theme) {
    restart();
    openGrid();
    demarage->Setting_Panel->SetActive(true);
    frames(1);
    // Returns the names of all buttons in a row whose Mark child is active. A list and not a
    // single name lets a check notice two marks or none; a button without a Mark child counts as
    // unmarked.
    auto marked = [&](const std::string& row) {
        std::vector<std::string> names;
        GameObject& list = find("Game/Setting_Panel/Choices/" + row);
        for (size_t i = 0; i < list.childCount(); ++i)
            if (GameObject* m = list.child(i)->Find("Mark"); m && m->activeSelf()) names.push_back(list.child(i)->name);
        return names;
    };
    // Before any choice: what the scene started with (the first start's colours).
    EXPECT_EQ(marked("Fonts"), std::vector<std::string>{"Font 0"});
    EXPECT_EQ(marked("Question colours"), std::vector<std::string>{"Question colours 1"});

    tapChoice("Fonts/Font 2");
    GameObject& themeButton = *find("Game/Setting_Panel/Choices/Themes").child(1);
    tapChoice("Themes/" + themeButton.name);
    frames(1);
    EXPECT_EQ(marked("Fonts"), std::vector<std::string>{"Font 2"});
    EXPECT_EQ(marked("Themes"), std::vector<std::string>{themeButton.name});
    // The colour buttons are named by palette index, so the theme's own question index yields the
    // name of the button that has to be marked.
    const int question = themeButton.GetComponent<ThemeManager>()->careauColorN;
    EXPECT_EQ(marked("Question colours"), std::vector<std::string>{"Question colours " + std::to_string(question)});
    // A single colour that breaks the theme leaves no theme marked.
    tapChoice("Background colours/Background colours 0");
    frames(1);
    // This needs a theme whose own background is not entry 0, since choosing 0 would then break
    // nothing.
    EXPECT_TRUE(marked("Themes").empty());

    // The bar follows the theme's question colour, so the background chosen just above must leave
    // it alone.
    EXPECT_EQ(find("Game/GrandChabakaPanel/SettingMenu/Settings").GetComponent<Image>()->color,
              demarage->MyChabakaColors[size_t(question)]);
}

// With the keyboard closed the board takes the whole room between the menu bar
// and the banner; opening it for a question in the bottom row neither shrinks
// the board nor leaves the answer under the keyboard: the board slides just
// enough, and slides back when the keyboard closes.
TEST_F(Zoom, the_board_fills_the_room_below_the_menu_bar_and_slides_to_the_answer_being_typed) {
    ChabakaData shipped;
    ASSERT_TRUE(fromJson(files::readFile(files::assetsFolder() + "/full/chabakaData.json").value_or(""), shipped));
    // Guards the unchecked level[0] below. An unreadable file has become an empty string by then
    // and is meant to stop at the assertion before this one.
    ASSERT_FALSE(shipped.level.empty());
    ChabakaData one;
    one.level.push_back(Levels{{shipped.level[0].chabaka.at(0)}});
    launch(one);
    demarage->Menu1->SetActive(false);
    demarage->GrandChabakaPanel->SetActive(true);
    wide().LevelNumber = 0;
    wide().ChabakaNumber = 0;
    demarage->rdmPref->SetupPref();
    letTheBoardBuild();
    frames(2);

    // World rectangles have y at the bottom edge and grow upwards. "Below the bar" therefore
    // compares the board's top, y + height, with the bar's y.
    const Rect bar = demarage->SettingMenu->transform.worldRect;
    const Rect keys = demarage->panelClavier->transform.worldRect;
    const Rect rest = board().transform().worldRect;
    const float fitted = scale();
    EXPECT_LE(rest.y + rest.height, bar.y + 1) << "below the menu bar";
    EXPECT_GE(rest.y, keys.y - 1) << "above the banner";
    const float room = std::min(1080 - rest.width, bar.y - keys.y - rest.height);
    EXPECT_NEAR(room, 2 * PanZoom::kMargin, 2.0f) << "the width or the height binds";

    // The question whose answer reaches lowest on the board.
    CareauxQuestionsManager* lowest = nullptr;
    // Starts above any position on the canvas, so the first cell that exists becomes the lowest so
    // far. Empty cell references are skipped, and lowest stays null if no cell was found.
    float bottom = 1e9f;
    for (CareauxQuestionsManager* q : questions())
        for (const Ref<Text>& cell : q->TextHer)
            if (cell && cell->gameObject().transform.worldRect.y < bottom) {
                bottom = cell->gameObject().transform.worldRect.y;
                lowest = q;
            }
    ASSERT_NE(lowest, nullptr);
    ASSERT_TRUE(tap(lowest->gameObject()));
    frames(3);
    ASSERT_TRUE(shown(demarage->panelClavier));
    EXPECT_FLOAT_EQ(scale(), fitted) << "the board keeps its size";
    const Rect strip = demarage->TashihPanel->transform.worldRect;
    const Rect view = board().gameObject().parent()->transform.worldRect;
    // The viewport loses its lower part to the keyboard and the strip while the scale stays. The
    // answer can then be brought into view only by moving the board, which the next checks follow
    // cell by cell.
    EXPECT_GE(view.y, strip.y + strip.height - 1) << "the viewport ends above the answer strip";
    for (const Ref<Text>& cell : lowest->TextHer) {
        const Rect r = cell->gameObject().transform.worldRect;
        EXPECT_GE(r.y, view.y - 1) << "an answer cell under the keyboard";
        EXPECT_LE(r.y + r.height, view.y + view.height + 1);
    }
    EXPECT_GT(board().transform().worldRect.y, rest.y) << "the board slid up";

    // Closing the entry puts the board back where it was.
    board().closeEntry(*demarage, true);
    frames(3);
    EXPECT_FALSE(shown(demarage->panelClavier));
    EXPECT_NEAR(board().transform().worldRect.y, rest.y, 0.5f);
    EXPECT_NEAR(board().transform().worldRect.height, rest.height, 0.5f);
}

// A room plays on the same board: its grid is fitted and its clues laid out
// exactly as the same grid offline, under the room's own menu bar.
TEST_F(Zoom, a_room_grid_is_fitted_and_its_clues_laid_out_as_the_same_grid_offline) {
    ChabakaData shipped;
    ASSERT_TRUE(fromJson(files::readFile(files::assetsFolder() + "/full/chabakaData.json").value_or(""), shipped));
    ChabakaData one;
    one.level.push_back(Levels{{shipped.level.at(0).chabaka.at(0)}});
    launch(one);
    demarage->Menu1->SetActive(false);
    demarage->GrandChabakaPanel->SetActive(true);
    // Builds the same grid under the given play type and returns its scale with the text and
    // rectangle of each question. These are values copied out, because the first board is cleared
    // before the second is built.
    const auto openAs = [&](Persistent::TypeChabaka type) {
        state->typeChabaka = type;
        wide().LevelNumber = 0;
        wide().ChabakaNumber = 0;
        demarage->rdmPref->SetupPref();
        letTheBoardBuild();
        frames(2);
        std::vector<std::pair<std::string, Rect>> clues;
        for (CareauxQuestionsManager* q : questions())
            clues.emplace_back(q->Question_Her, q->gameObject().transform.worldRect);
        return std::make_pair(scale(), clues);
    };
    const auto offline = openAs(Persistent::TypeChabaka::All);
    board().ClearBoard();
    // Gives the clearing a frame to take effect before the next build starts on the same board.
    frames(1);
    const auto room = openAs(Persistent::TypeChabaka::OnLine);
    // Confirms that the second run really is a room; otherwise the comparison below would set the
    // offline layout against itself.
    ASSERT_TRUE(shown(demarage->SettingMenu_Online));
    EXPECT_FLOAT_EQ(room.first, offline.first);
    ASSERT_EQ(room.second.size(), offline.second.size());
    // Two empty lists would be equal in size and the loop would then check nothing.
    ASSERT_FALSE(room.second.empty());
    for (size_t i = 0; i < room.second.size(); ++i) {
        SCOPED_TRACE(room.second[i].first);
        EXPECT_EQ(room.second[i].first, offline.second[i].first);
        EXPECT_NEAR(room.second[i].second.y, offline.second[i].second.y, 0.5f);
        EXPECT_NEAR(room.second[i].second.height, offline.second[i].second.height, 0.5f);
        EXPECT_NEAR(room.second[i].second.width, offline.second[i].second.width, 0.5f);
    }
    // Both bars leave the board the same room.
    EXPECT_NEAR(demarage->SettingMenu_Online->transform.worldRect.y, demarage->SettingMenu->transform.worldRect.y, 0.5f);
}
