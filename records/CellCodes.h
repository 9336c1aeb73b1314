// The cell codes of a grid: which template each code uses, the role it plays, its arrows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "records/Catalogue.h"

namespace sahm {

enum class CellRole {
    None,      // "KK", "kk", "S", "S2": neither question nor answer
    Question,  // carries one, two ("B") or three ("C") questions
    Answer,    // one letter; every arrow code, "E", and any code not in the tables
};

struct CellCodeInfo {
    std::string_view templatePath;  // e.g. "CareauxHorLine/D&LD2"
    CellRole role = CellRole::Answer;
    std::string_view questionKind;  // the question sub-kind (equal to the code), else empty
    int questionCount = 0;          // 1, 2 for "B", 3 for "C", 0 unless a question cell
    bool emptiesText = true;        // the template's text is cleared before the copy is made
};

// Codes compare exactly, letter case and blanks included: "LD2 - D" is a two-arrow
// cell, "LD2-D" and "Kk" are plain answer cells ("CareauxHorLine/RN").
CellCodeInfo cellCodeInfo(std::string_view code);

// Every template path the table can yield, each once; the scene builders register
// one template per path.
std::span<const std::string_view> allTemplatePaths();

// Cells that take a letter: every code except "A", "B", "C", "QNA", "QNB", "QNAA",
// "QNBB", "KK", "kk", "S", "S2", and with `alsoLeaveOutLowerS` also except "s", "s2"
// (only the single-player opening path leaves those out; rooms count them).
int32_t CountAnswerCells(const Chabaka& grid, bool alsoLeaveOutLowerS);

// Arrow geometry, in board cells.
//
// The board's layout starts at the UPPER-RIGHT corner, as Arabic reads: cell i sits
// in row i / W and column i mod W, and column 0 is the rightmost. So on screen "left"
// is column + 1 (dx = +1), "right" is column - 1 (dx = -1), "down" is row + 1
// (dy = +1) and "up" is row - 1 (dy = -1).
//
// An arrow sits in the answer cell that holds the FIRST letter of its answer. The
// first letter of its name is the way the arrow leaves the clue cell towards this
// cell, so the clue cell lies on the opposite side: L = clue to the right
// (clueDx = -1), R = clue to the left (clueDx = +1), D = clue above (clueDy = -1),
// U = clue below (clueDy = +1). A second letter is the bend, the way the answer runs
// on from this cell; with a single letter it runs on the way the arrow left. The
// digit picks the question of the clue cell counted from the top: 1 upper, 2 middle
// of a "C" or lower of a "B", 3 lower of a "C"; 0 means no digit (a single-question
// clue, or the only question facing that side).
// Examples: "L1" clue to the right, its question 1, answer runs left; "DL" clue
// above, answer runs left; "LD2" clue to the right, its question 2, answer runs down.
struct ArrowGeometry {
    int clueDx = 0, clueDy = 0;  // from this cell to the clue cell
    int question = 0;            // 0 none, else 1..3
    int runDx = 0, runDy = 0;    // the step from one letter of the answer to the next
};

struct Arrow {
    std::string_view name;  // "R1", "LD2", ...
    ArrowGeometry geometry;
};

// For R1 R2 R3 L1 L2 L3 D U DL DR UL UR LD1 LD2 LD3 LU LU1 LU2 LU3 RU RU1 RU2 RU3
// RD1 RD2 RD3; nothing for any other name.
std::optional<ArrowGeometry> arrowGeometry(std::string_view arrowName);

// The arrows a cell code draws: one for a single-arrow code (the aliases keep their
// own digit: "LU2" is question 2 although it shares the "LU" drawing), two for a
// two-arrow code in the order of its template name ("L1-D" and "D-L1" both give D
// then L1), none for every other code.
std::span<const Arrow> arrowsOfCode(std::string_view code);

}  // namespace sahm
