/*
 * Checks the templates that board cells are copied from and the arrow pictures drawn on them. The
 * Templates tests load cells by path from a freshly registered engine; the last part of the path
 * is the cell's code, and it decides which texts, behaviours and images the cell must have. The
 * ArrowPictures tests read raw pixels instead: they compare the alpha near the edges with the side
 * on which arrowGeometry places the clue.
 */
#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/Separator.h"
#include "board/TypeCareaux.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"
#include "records/CellCodes.h"
#include "scenes/CellTemplates.h"
#include "scenes/Pictures.h"

#include <gtest/gtest.h>

using namespace sahm;

namespace {

struct Templates : ::testing::Test {
    Engine engine;
    void SetUp() override { registerCellTemplates(engine); }
};

// Keeps what follows the last slash: "CareauxHorLine/RN" gives "RN". Without a slash, rfind
// returns npos, the + 1 wraps to 0 and the whole path is returned.
std::string nameOf(std::string_view path) { return std::string(path.substr(path.rfind('/') + 1)); }

}  // namespace

TEST_F(Templates, every_path_of_the_tables_has_a_template_with_the_role_of_its_codes) {
    for (std::string_view path : allTemplatePaths()) {
        SCOPED_TRACE(std::string(path));
        ObjectRef root = engine.resources.Load(std::string(path));
        ASSERT_TRUE(root);
        auto* type = root->GetComponent<TypeCareaux>();
        ASSERT_NE(type, nullptr);
        const std::string name = nameOf(path);
        auto texts = root->GetComponentsInChildren<Text>(true);
        auto questions = root->GetComponentsInChildren<CareauxQuestionsManager>(true);
        if (name == "KK" || name == "S" || name == "S2") {
            EXPECT_FALSE(type->isQuestion() || type->isAnswer());
            EXPECT_TRUE(texts.empty());
        } else if (name == "A" || name == "QNA" || name == "QNAA" || name == "QNB" || name == "QNBB" || name == "B" ||
                   name == "C") {
            EXPECT_TRUE(type->isQuestion());
            EXPECT_EQ(type->Typee, name);
            // B holds two clues and C three; the other question codes hold one. Each clue has its
            // own text and its own behaviour.
            const size_t count = name == "B" ? 2 : name == "C" ? 3 : 1;
            EXPECT_EQ(questions.size(), count);
            EXPECT_EQ(texts.size(), count);
            for (CareauxQuestionsManager* q : questions) {
                // The tap lands on the question text, which carries its behaviour.
                EXPECT_NE(q->GetComponent<Text>(), nullptr);
                EXPECT_NE(q->GetComponent<Button>(), nullptr);
                EXPECT_NE(q->GetComponent<Separator>(), nullptr);
                EXPECT_TRUE(q->source);
            }
        } else {
            // Any code not named above is taken for an answer cell, so a new question or blank
            // code has to be added to the lists above.
            EXPECT_TRUE(type->isAnswer());
            EXPECT_EQ(texts.size(), 1u);
            auto* answer = root->GetComponent<CareauxReponcesManager>();
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->letter.get(), texts[0]);
            EXPECT_TRUE(answer->image);
            // E and RN are answer cells without an arrow. The check works both ways: these two
            // must have no arrow image, and a cell such as R1 must show "arrow/R1".
            const bool drawsArrows = name != "E" && name != "RN";
            ASSERT_EQ(bool(type->ReponceImage), drawsArrows);
            if (drawsArrows) {
                EXPECT_EQ(type->ReponceImage->spriteName(), "arrow/" + name);
            }
        }
    }
}

TEST_F(Templates, double_and_triple_clues_name_their_parts_for_the_wiring) {
    ObjectRef b = engine.resources.Load("CareauxHorLine/B");
    ObjectRef c = engine.resources.Load("CareauxHorLine/C");
    EXPECT_NE(b->Find("Image_Question_Double_UP"), nullptr);
    EXPECT_NE(b->Find("Image_Question_Double_Down"), nullptr);
    EXPECT_EQ(b->Find("Image_Question_Double_Midle"), nullptr);
    for (const char* part : {"Image_Question_Double_UP", "Image_Question_Double_Midle", "Image_Question_Double_Down"})
        EXPECT_NE(c->Find(part), nullptr) << part;
    // Lines separate the parts; the last one has none under it.
    EXPECT_TRUE(c->Find("Image_Question_Double_Midle")->GetComponent<Separator>()->image);
    EXPECT_FALSE(c->Find("Image_Question_Double_Down")->GetComponent<Separator>()->image);
}

TEST_F(Templates, a_copy_taps_its_own_behaviour_not_the_template) {
    GameObject& board = engine.create("Board");
    ObjectRef first = Instantiate(engine.resources.Load("CareauxHorLine/RN"), board);
    ObjectRef second = Instantiate(engine.resources.Load("CareauxHorLine/RN"), board);
    // The references of a copy must lead to its own children. One still pointing at the template
    // or at the first copy would put the letter in the wrong cell.
    auto* answer = second->GetComponent<CareauxReponcesManager>();
    EXPECT_EQ(answer->letter.get(), second->GetComponentInChildren<Text>());
    EXPECT_EQ(answer->image.get(), second->GetComponent<Image>());
    EXPECT_NE(answer->letter.get(), first->GetComponentInChildren<Text>());
}

namespace {

// Coverage along one edge of a picture: the strongest alpha one pixel in.
int edgeAlpha(const Picture& p, int dx, int dy) {
    int best = 0;
    for (int i = 0; i < p.width; ++i) {
        // A step other than 0 fixes that coordinate one pixel in from the edge, and a 0 lets it
        // run with i. For a picture 40 wide, (1, 0) reads x = 38 on every row i. The loop counts
        // to the width on both axes, so the picture must be at least as high as it is wide.
        int x = dx < 0 ? 1 : dx > 0 ? p.width - 2 : i;
        int y = dy < 0 ? 1 : dy > 0 ? p.height - 2 : i;
        // Four bytes to a pixel, alpha last.
        best = std::max(best, int(p.pixels[(size_t(y) * p.width + x) * 4 + 3]));
    }
    return best;
}

}  // namespace

TEST(ArrowPictures, each_arrow_leaves_the_edge_that_faces_its_clue) {
    const char* names[] = {"R1", "R2", "R3", "L1", "L2", "L3", "D", "U", "DL", "DR", "UL", "UR", "LD1",
                           "LD2", "LD3", "LU", "LU1", "LU3", "RU", "RU1", "RU3", "RD1", "RD2", "RD3"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto picture = pictures::arrows(name);
        ASSERT_TRUE(picture);
        // Checked before edgeAlpha, which indexes the pixels without a bounds check.
        ASSERT_EQ(picture->pixels.size(), size_t(picture->width) * picture->height * 4);
        ArrowGeometry g = *arrowGeometry(name);
        // Board steps count columns from the right, so a clue at dx +1 is on screen's left.
        const int screenDx = -g.clueDx, screenDy = g.clueDy;
        EXPECT_GT(edgeAlpha(*picture, screenDx, screenDy), 128);
        // The far edge must be fully clear, so an arrow running right across the cell fails even
        // though it touches the correct side.
        EXPECT_EQ(edgeAlpha(*picture, -screenDx, -screenDy), 0);
    }
}

TEST(ArrowPictures, a_question_digit_moves_the_arrow_down_the_clue_edge) {
    // Mean row of the arrow in the column one pixel in from the right edge, weighted by alpha:
    // equal alpha on rows 10 and 11 gives 10.5. A larger result is lower in the picture. An empty
    // column gives 0 / 0, which is not a number and fails both comparisons.
    auto heightOf = [](const Picture& p) {
        double sum = 0, weight = 0;
        for (int y = 0; y < p.height; ++y) {
            double a = p.pixels[(size_t(y) * p.width + p.width - 2) * 4 + 3];
            sum += a * y;
            weight += a;
        }
        return sum / weight;
    };
    EXPECT_LT(heightOf(*pictures::arrows("L1")), heightOf(*pictures::arrows("L2")));
    EXPECT_LT(heightOf(*pictures::arrows("L2")), heightOf(*pictures::arrows("L3")));
}

TEST(ArrowPictures, two_arrow_cells_draw_both_and_every_picture_is_drawn_once) {
    auto both = pictures::arrows("D&L1");
    ASSERT_TRUE(both);
    EXPECT_GT(edgeAlpha(*both, 0, -1), 128);  // D: clue above
    EXPECT_GT(edgeAlpha(*both, 1, 0), 128);   // L1: clue to the right
    // The same picture object comes back on the second call, not an equal copy.
    EXPECT_EQ(both, pictures::arrows("D&L1"));
    // Compares the pixels and not the pointers, since two separate pictures could still hold the
    // same drawing.
    EXPECT_NE(pictures::arrows("LD2")->pixels, pictures::arrows("L2")->pixels);
    EXPECT_FALSE(pictures::arrows("RN"));
    EXPECT_FALSE(pictures::arrows(""));
}
