/*
 * Checks how the short codes of grid cells are turned into a template path, a role and arrows. One
 * table, codeCases, feeds three of the tests: the lookup of each code, the completeness of the
 * template list, and the split of a code into arrows. A new code therefore needs a row there, and
 * that row is then held against all three. The remaining two tests use their own data, for
 * counting answer cells and for the direction of each arrow name.
 */
#include "records/CellCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sahm {
namespace {

// One code and all that cellCodeInfo must say about it. The views point at string literals, so
// rows can be copied and kept freely.
struct CodeCase {
    std::string_view code;
    std::string_view path;
    CellRole role;
    // Number of questions the cell holds: 1 for A and the QN codes, 2 for B, 3 for C, and 0 for
    // any cell that is not a Question.
    int questions;
    // Expected emptiesText. It is true for the Answer rows except E, and false for Question and
    // None.
    bool emptied;
};

// Short names to keep the table narrow. Take care not to mix them with the codes: the code "A" in
// quotes has role Q, not the role A.
constexpr auto Q = CellRole::Question;
constexpr auto A = CellRole::Answer;
constexpr auto N = CellRole::None;

// Built on the first call and shared afterwards. A pair of arrows may be written in either order
// and both spellings lead to one path, as "D-L1" and "L1-D" both give D&L1. LU2 and RU2 borrow the
// drawings of LU and RU. A code that is not known falls back to RN, an Answer cell that is
// emptied; this holds for LU1 alone as well, although the pair "LU1-L2" is known.
const std::vector<CodeCase>& codeCases() {
    static const std::vector<CodeCase> cases = {
        {"A", "CareauxHorLine/A", Q, 1, false},
        {"QNA", "CareauxHorLine/QNA", Q, 1, false},
        {"QNAA", "CareauxHorLine/QNAA", Q, 1, false},
        {"QNB", "CareauxHorLine/QNB", Q, 1, false},
        {"QNBB", "CareauxHorLine/QNBB", Q, 1, false},
        {"B", "CareauxHorLine/B", Q, 2, false},
        {"C", "CareauxHorLine/C", Q, 3, false},
        {"KK", "CareauxHorLine/KK", N, 0, false},
        {"kk", "CareauxHorLine/KK", N, 0, false},
        {"S", "CareauxHorLine/S", N, 0, false},
        {"S2", "CareauxHorLine/S2", N, 0, false},
        {"E", "CareauxHorLine/E", A, 0, false},
        {"R1", "CareauxHorLine/R1", A, 0, true},
        {"R2", "CareauxHorLine/R2", A, 0, true},
        {"R3", "CareauxHorLine/R3", A, 0, true},
        {"L1", "CareauxHorLine/L1", A, 0, true},
        {"L2", "CareauxHorLine/L2", A, 0, true},
        {"L3", "CareauxHorLine/L3", A, 0, true},
        {"D", "CareauxHorLine/D", A, 0, true},
        {"U", "CareauxHorLine/U", A, 0, true},
        {"DL", "CareauxHorLine/DL", A, 0, true},
        {"DR", "CareauxHorLine/DR", A, 0, true},
        {"UL", "CareauxHorLine/UL", A, 0, true},
        {"UR", "CareauxHorLine/UR", A, 0, true},
        {"LD1", "CareauxHorLine/LD1", A, 0, true},
        {"LD2", "CareauxHorLine/LD2", A, 0, true},
        {"LD3", "CareauxHorLine/LD3", A, 0, true},
        {"LU", "CareauxHorLine/LU", A, 0, true},
        {"LU3", "CareauxHorLine/LU3", A, 0, true},
        {"RU", "CareauxHorLine/RU", A, 0, true},
        {"RU1", "CareauxHorLine/RU1", A, 0, true},
        {"RU3", "CareauxHorLine/RU3", A, 0, true},
        {"RD1", "CareauxHorLine/RD1", A, 0, true},
        {"RD2", "CareauxHorLine/RD2", A, 0, true},
        {"RD3", "CareauxHorLine/RD3", A, 0, true},
        {"LU2", "CareauxHorLine/LU", A, 0, true},
        {"RU2", "CareauxHorLine/RU", A, 0, true},
        {"D-L1", "CareauxHorLine/D&L1", A, 0, true},
        {"L1-D", "CareauxHorLine/D&L1", A, 0, true},
        {"D-L2", "CareauxHorLine/D&L2", A, 0, true},
        {"L2-D", "CareauxHorLine/D&L2", A, 0, true},
        {"D-L3", "CareauxHorLine/D&L3", A, 0, true},
        {"L3-D", "CareauxHorLine/D&L3", A, 0, true},
        {"D-LD2", "CareauxHorLine/D&LD2", A, 0, true},
        {"LD2 - D", "CareauxHorLine/D&LD2", A, 0, true},
        {"LD1-L2", "CareauxHorLine/LD1&L2", A, 0, true},
        {"L2-LD1", "CareauxHorLine/LD1&L2", A, 0, true},
        {"LD1-L3", "CareauxHorLine/LD1&L3", A, 0, true},
        {"L3-LD1", "CareauxHorLine/LD1&L3", A, 0, true},
        {"RU1-R3", "CareauxHorLine/RU1&R3", A, 0, true},
        {"R3-RU1", "CareauxHorLine/RU1&R3", A, 0, true},
        {"RU2-R3", "CareauxHorLine/RU2&R3", A, 0, true},
        {"R3-RU2", "CareauxHorLine/RU2&R3", A, 0, true},
        {"U-L1", "CareauxHorLine/U&L1", A, 0, true},
        {"L1-U", "CareauxHorLine/U&L1", A, 0, true},
        {"U-L2", "CareauxHorLine/U&L2", A, 0, true},
        {"L2-U", "CareauxHorLine/U&L2", A, 0, true},
        {"LU1-L2", "CareauxHorLine/LU1&L2", A, 0, true},
        {"L2-LU1", "CareauxHorLine/LU1&L2", A, 0, true},
        {"R1-D", "CareauxHorLine/R1&D", A, 0, true},
        {"D-R1", "CareauxHorLine/R1&D", A, 0, true},
        {"R2-D", "CareauxHorLine/R2&D", A, 0, true},
        {"D-R2", "CareauxHorLine/R2&D", A, 0, true},
        {"R3-D", "CareauxHorLine/R3&D", A, 0, true},
        {"D-R3", "CareauxHorLine/R3&D", A, 0, true},
        {"DL-LD2", "CareauxHorLine/DL&LD2", A, 0, true},
        {"LD2-DL", "CareauxHorLine/DL&LD2", A, 0, true},
        {"L1-LD2", "CareauxHorLine/L1&LD2", A, 0, true},
        {"LD2-L1", "CareauxHorLine/L1&LD2", A, 0, true},
        {"L1-LD3", "CareauxHorLine/L1&LD3", A, 0, true},
        {"LD3-L1", "CareauxHorLine/L1&LD3", A, 0, true},
        {"RD1-R3", "CareauxHorLine/RD1&R3", A, 0, true},
        {"R3-RD1", "CareauxHorLine/RD1&R3", A, 0, true},
        {"R1-RD2", "CareauxHorLine/R1&RD2", A, 0, true},
        {"RD2-R1", "CareauxHorLine/R1&RD2", A, 0, true},
        {"R1-U", "CareauxHorLine/R1&U", A, 0, true},
        {"U-R1", "CareauxHorLine/R1&U", A, 0, true},
        // Exact comparison: blanks and letter case matter, and only the listed codes exist.
        {"LD2-D", "CareauxHorLine/RN", A, 0, true},
        {"D - LD2", "CareauxHorLine/RN", A, 0, true},
        {"Kk", "CareauxHorLine/RN", A, 0, true},
        {"kK", "CareauxHorLine/RN", A, 0, true},
        {"a", "CareauxHorLine/RN", A, 0, true},
        {"e", "CareauxHorLine/RN", A, 0, true},
        {"s", "CareauxHorLine/RN", A, 0, true},
        {"s2", "CareauxHorLine/RN", A, 0, true},
        {"ld1", "CareauxHorLine/RN", A, 0, true},
        {"LU1", "CareauxHorLine/RN", A, 0, true},
        {"D&L1", "CareauxHorLine/RN", A, 0, true},
        {" D", "CareauxHorLine/RN", A, 0, true},
        {"RN", "CareauxHorLine/RN", A, 0, true},
        {"", "CareauxHorLine/RN", A, 0, true},
    };
    return cases;
}

TEST(CellCodes, EveryCodeSelectsItsTemplateAndRole) {
    for (const CodeCase& c : codeCases()) {
        SCOPED_TRACE(std::string("code \"") + std::string(c.code) + "\"");
        const CellCodeInfo info = cellCodeInfo(c.code);
        EXPECT_EQ(info.templatePath, c.path);
        EXPECT_EQ(info.role, c.role);
        EXPECT_EQ(info.questionCount, c.questions);
        // A question cell reports its own code as its kind, which keeps for example QNA and QNAA
        // apart although both hold one question. For other roles the kind is empty.
        EXPECT_EQ(info.questionKind, c.role == Q ? c.code : std::string_view());
        EXPECT_EQ(info.emptiesText, c.emptied);
    }
}

TEST(CellCodes, TemplateListHoldsEveryReachablePathOnce) {
    // Several codes share a path, so a set is needed to reduce the table to distinct paths before
    // comparing.
    std::set<std::string_view> reachable;
    for (const CodeCase& c : codeCases()) reachable.insert(c.path);
    const auto listed = allTemplatePaths();
    const std::set<std::string_view> unique(listed.begin(), listed.end());
    // The set drops repeats, so a smaller size than the list means a duplicate. The comparison
    // after it works both ways: it fails on a path that no code reaches and on a reachable path
    // that is not listed.
    EXPECT_EQ(unique.size(), listed.size()) << "a path is listed twice";
    EXPECT_EQ(unique, reachable);
}

TEST(CellCodes, CountAnswerCellsLeavesOutQuestionsBlocksAndOptionallyLowerS) {
    Chabaka grid;
    // Codes that nobody knows, such as "xyz", "Kk" and the empty one, count as answers, in line
    // with the RN fallback in the table.
    grid.TypeCareau = {"A", "B", "C", "QNA", "QNB", "QNAA", "QNBB", "KK", "kk", "S", "S2",   // 11 non-answers
                       "E", "RN", "L1", "LD2 - D", "Kk", "xyz", "s", "s2", "s", ""};        // 10 answers
    EXPECT_EQ(CountAnswerCells(grid, false), 10);
    // The flag leaves out the lower-case "s" and "s2" too. They occur three times here, so 10
    // becomes 7. Upper-case S and S2 are left out whatever the flag says.
    EXPECT_EQ(CountAnswerCells(grid, true), 7);
    EXPECT_EQ(CountAnswerCells(Chabaka{}, true), 0);
}

TEST(CellCodes, ArrowGeometryFollowsTheRightToLeftLayout) {
    // A name and the geometry expected for it. The clue offsets lead from the arrow's cell to the
    // cell with the question, and the run offsets give the step from one letter of the answer to
    // the next.
    struct GeometryCase {
        std::string_view name;
        // For R1 the clue is at column + 1, on the screen's left, and the word runs by -1, to the
        // right and away from it. For DL the clue is one row back (0, -1) and the word runs by +1
        // in columns, to the left. The question number is the digit in the name, or 0 when there
        // is none.
        ArrowGeometry g;
    };
    // clueDx, clueDy, question, runDx, runDy; column + 1 is screen left.
    const GeometryCase cases[] = {
        {"R1", {1, 0, 1, -1, 0}},  {"R2", {1, 0, 2, -1, 0}},   {"R3", {1, 0, 3, -1, 0}},
        {"L1", {-1, 0, 1, 1, 0}},  {"L2", {-1, 0, 2, 1, 0}},   {"L3", {-1, 0, 3, 1, 0}},
        {"D", {0, -1, 0, 0, 1}},   {"U", {0, 1, 0, 0, -1}},    {"DL", {0, -1, 0, 1, 0}},
        {"DR", {0, -1, 0, -1, 0}}, {"UL", {0, 1, 0, 1, 0}},    {"UR", {0, 1, 0, -1, 0}},
        {"LD1", {-1, 0, 1, 0, 1}}, {"LD2", {-1, 0, 2, 0, 1}},  {"LD3", {-1, 0, 3, 0, 1}},
        {"LU", {-1, 0, 0, 0, -1}}, {"LU1", {-1, 0, 1, 0, -1}}, {"LU2", {-1, 0, 2, 0, -1}},
        {"LU3", {-1, 0, 3, 0, -1}}, {"RU", {1, 0, 0, 0, -1}},  {"RU1", {1, 0, 1, 0, -1}},
        {"RU2", {1, 0, 2, 0, -1}}, {"RU3", {1, 0, 3, 0, -1}},  {"RD1", {1, 0, 1, 0, 1}},
        {"RD2", {1, 0, 2, 0, 1}},  {"RD3", {1, 0, 3, 0, 1}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto g = arrowGeometry(c.name);
        // ASSERT, since the lines below dereference the optional; an unknown name would otherwise
        // be undefined behaviour.
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->clueDx, c.g.clueDx);
        EXPECT_EQ(g->clueDy, c.g.clueDy);
        EXPECT_EQ(g->question, c.g.question);
        EXPECT_EQ(g->runDx, c.g.runDx);
        EXPECT_EQ(g->runDy, c.g.runDy);
    }
    // Only single arrow names have a geometry. A pair such as "D-L1" must first be split by
    // arrowsOfCode, and letter case counts here as well.
    for (std::string_view unknown : {"", "X", "LU4", "l1", "D-L1", "RN"}) EXPECT_FALSE(arrowGeometry(unknown)) << unknown;
}

TEST(CellCodes, ArrowsOfACodeFollowItsDrawing) {
    for (const CodeCase& c : codeCases()) {
        SCOPED_TRACE(std::string("code \"") + std::string(c.code) + "\"");
        const auto arrows = arrowsOfCode(c.code);
        // The part of the path after the slash names the arrows drawn: "CareauxHorLine/D&L1"
        // becomes "D&L1".
        const std::string_view drawing = c.path.substr(c.path.find('/') + 1);
        // Emptied cells are the arrow cells plus the RN fallback, so RN has to be taken out by its
        // path. Questions, blocks, E and RN must yield no arrows.
        const bool arrowCode = c.emptied && c.path != "CareauxHorLine/RN";
        if (!arrowCode) {
            EXPECT_TRUE(arrows.empty());
            continue;
        }
        const size_t amp = drawing.find('&');
        if (amp == std::string_view::npos) {
            // A single arrow keeps its own name, so the aliases keep their digit.
            ASSERT_EQ(arrows.size(), 1u);
            EXPECT_EQ(arrows[0].name, c.code);
        } else {
            ASSERT_EQ(arrows.size(), 2u);
            // Arrows come in the order of the drawing, not of the code: "L1-D" is drawn as D&L1
            // and gives D first, then L1.
            EXPECT_EQ(arrows[0].name, drawing.substr(0, amp));
            EXPECT_EQ(arrows[1].name, drawing.substr(amp + 1));
        }
        for (const Arrow& arrow : arrows) {
            // The geometry carried by an arrow must agree with a separate lookup by its name. This
            // also requires that every half of a pair, such as the LU1 in LU1&L2, is a name
            // arrowGeometry knows.
            const auto g = arrowGeometry(arrow.name);
            ASSERT_TRUE(g.has_value());
            EXPECT_EQ(arrow.geometry.question, g->question);
            EXPECT_EQ(arrow.geometry.runDx, g->runDx);
            EXPECT_EQ(arrow.geometry.clueDy, g->clueDy);
        }
    }
    // LU2 and LU share a drawing, so the digit kept in the arrow's name is all that tells question
    // 2 from no number.
    EXPECT_EQ(arrowsOfCode("LU2")[0].geometry.question, 2);
    EXPECT_EQ(arrowsOfCode("LU")[0].geometry.question, 0);
}

}  // namespace
}  // namespace sahm
