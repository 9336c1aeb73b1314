/*
 * Checks how a board gets its font and colours in two ways: from the current choices held in
 * demarage when the board is built, and from choice components that repaint an open board and
 * store the chosen index in the preferences. Both tests open the same small grid through the
 * fixture and read the colours back from its cells, letters and images.
 */
#include "board/BoardFixture.h"

#include "board/ColorsChabakaManager.h"
#include "board/ColorsFontManager.h"
#include "board/Separator.h"

using namespace sahm;
using sahm::test::BoardFixture;
using sahm::test::smallGrid;

TEST_F(BoardFixture, a_built_board_wears_the_current_font_and_colours) {
    // The choices are set before open, because the test is about what a board takes on while it is
    // built. Each colour is different, so a mix-up between two of them shows.
    demarage->CurrentFonts = "Amiri";
    demarage->CurrentQuestionColor = Color::rgba8(10, 20, 30);
    demarage->CurrentBackgroundColor = Color::rgba8(40, 50, 60);
    demarage->CurrentFlechesColor = Color::rgba8(70, 80, 90);
    open(smallGrid());

    EXPECT_EQ(letterOf(5).font, "Amiri");
    EXPECT_EQ(cell(0).GetComponent<Image>()->color, Color::rgba8(10, 20, 30));
    EXPECT_EQ(cell(4).GetComponent<Image>()->color, Color::rgba8(10, 20, 30));
    EXPECT_EQ(board->GetComponent<Image>()->color, Color::rgba8(40, 50, 60));
    EXPECT_EQ(cell(5).GetComponent<TypeCareaux>()->ReponceImage->color, Color::rgba8(70, 80, 90));
    // The upper question of the double clue has a line under it, the lower none.
    Separator* upper = question(2).GetComponent<Separator>();
    // The image must exist before its colour is read on the next line.
    ASSERT_TRUE(upper->image);
    EXPECT_EQ(upper->image->color, Color::rgba8(70, 80, 90));
    EXPECT_FALSE(question(3).GetComponent<Separator>()->image);
    // Question texts are shown shaped.
    EXPECT_NE(questionText(2).text, smallGrid().Question[2]);
    // Goes with the check above: an empty text would also differ from the raw question.
    EXPECT_FALSE(questionText(2).text.empty());
}

TEST_F(BoardFixture, colour_choices_repaint_the_board_and_are_stored) {
    open(smallGrid());
    // A letter has to be on the board before its colour can change. Answering question 0 puts it
    // in cell 1.
    ASSERT_TRUE(tapQuestion(0));
    press("ب");
    // Sets the starting point: the letter wears the current colour until a choice is made.
    ASSERT_EQ(letterOf(1).color, demarage->CurrentFontReponceColor);

    auto& letters = engine.create("Letter colour").AddComponent<ColorsFontManager>();
    letters.ColorNumber = 2;
    letters.ShowColor();
    EXPECT_EQ(letterOf(1).color, demarage->MyFontsColors[2]);
    EXPECT_EQ(engine.prefs.GetInt("CurrentFontColorNumber"), 2);

    struct Case {
        ColorsChabakaManager::Coloration coloration;
        const char* key;
    };
    // Each kind stores its index under a key of its own, and the keys must match letter for
    // letter, doubled r included.
    for (Case c : {Case{ColorsChabakaManager::Coloration::Question, "CurrentQuestionColorNumberr"},
                   Case{ColorsChabakaManager::Coloration::Background, "CurrentBackgroundColorNumberr"},
                   Case{ColorsChabakaManager::Coloration::Fleches, "CurrentFlecheColorNumberr"}}) {
        auto& choice = engine.create("Colour").AddComponent<ColorsChabakaManager>();
        choice.coloration = c.coloration;
        choice.numberColor = 4;
        choice.ShowColor();
        EXPECT_EQ(engine.prefs.GetInt(c.key), 4) << c.key;
    }
    // Checked after all three choices, so a later one must not undo an earlier one. Questions and
    // background share one palette, while the arrows have their own.
    EXPECT_EQ(cell(0).GetComponent<Image>()->color, demarage->MyChabakaColors[4]);
    EXPECT_EQ(board->GetComponent<Image>()->color, demarage->MyChabakaColors[4]);
    EXPECT_EQ(cell(1).GetComponent<TypeCareaux>()->ReponceImage->color, demarage->MyFlecheColors[4]);

    // An index outside the palette changes nothing.
    auto& outside = engine.create("Colour").AddComponent<ColorsChabakaManager>();
    // Index 99 must not be stored: the question key still holds the 4 from the loop above.
    outside.numberColor = 99;
    outside.ShowColor();
    EXPECT_EQ(engine.prefs.GetInt("CurrentQuestionColorNumberr"), 4);
}
