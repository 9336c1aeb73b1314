// Where a grid's clue cells go, which run of answer cells each question fills, and
// the cell codes (question kinds and arrows) that draw it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/generate/Random.h"

namespace sahm::generate {

enum class CellKind : unsigned char { Answer, Clue, Blocked };

// The bare pattern of a board: which cells take letters. Cell i is row i / width,
// column i % width, column 0 the rightmost, as the board lays it out.
struct Shape {
    int width = 0, height = 0;
    std::vector<CellKind> cells;

    Shape() = default;
    Shape(int w, int h) : width(w), height(h), cells(static_cast<size_t>(w) * h, CellKind::Answer) {}
    bool inside(int row, int column) const { return row >= 0 && row < height && column >= 0 && column < width; }
    CellKind at(int row, int column) const { return cells[row * width + column]; }
    void set(int row, int column, CellKind kind) { cells[row * width + column] = kind; }
    bool isAnswer(int row, int column) const { return inside(row, column) && at(row, column) == CellKind::Answer; }
};

struct Layout {
    int width = 0, height = 0;
    std::vector<std::string> codes;          // one per cell, as TypeCareau holds them
    std::vector<int> clueCells;              // per question, in question order
    std::vector<std::vector<int>> answers;   // per question: its cells in letter order
};

// Gives every run of two answer cells or more, horizontal (read leftwards) or
// vertical (read downwards), a question of a clue cell beside its first letter,
// and every cell its code. A clue cell left without a question becomes blocked.
// Nothing when some answer cell lies in no such run, when a clue cell would need
// more than three questions, or when a first letter would need arrows that no cell
// code draws.
std::optional<Layout> clueShape(const Shape& shape);

struct LayoutRules {
    int width = 6, height = 8;
    int longest = 5;                  // no run longer than this
    // Index = run length: how welcome a run of that length is; 0 where the list has
    // too few words of that length to fill it.
    std::vector<double> lengthWeight;
    double uncheckedPenalty = 1.0;    // how much a letter crossed by one word only is avoided
    double twoLetterPenalty = 0.2;    // how much more a two-letter run is avoided than that
    // Runs longer than `longRun` letters are few in the list; beyond `longRuns` of
    // them in one board the longest are split, so a grid has a few long answers
    // rather than a lattice of them that no words can fill.
    int longRun = 5;
    int longRuns = 1000;
};

// Top row and right column alternate clue and answer cells, as in a printed
// arrow-word; clue cells are then dropped into the runs that are too long or of a
// length without words, at the places that keep the most letters crossed.
std::optional<Shape> makeShape(const LayoutRules& rules, Random& random);

// A shape that can be clued, trying fresh shapes up to `attempts` times.
std::optional<Layout> makeLayout(const LayoutRules& rules, Random& random, int attempts);

}  // namespace sahm::generate
