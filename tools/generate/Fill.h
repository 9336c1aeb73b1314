// Fills the answer runs of a layout with words of the list so that every crossing agrees.
#pragma once

#include <vector>

#include "tools/generate/Random.h"
#include "tools/generate/WordIndex.h"

namespace sahm::generate {

struct FillProblem {
    int cellCount = 0;                    // answer cells, numbered from 0
    std::vector<std::vector<int>> slots;  // per slot: its cells in letter order
    // Per slot (or empty for none): its question sits in a double or triple clue
    // cell, so its word needs a clue short enough for it.
    std::vector<bool> halfCell;
};

struct FillOptions {
    long nodeBudget = 20000;  // words tried before the attempt gives up
    int preferredGrade = 1;   // words of this grade are tried first
    // Per word of the list: how many grids of the level already use it. Fresh words
    // are tried first, so a level does not keep showing the same few.
    const std::vector<int>* uses = nullptr;
    // Per word of the list: the words that are forms of the same word or root; a
    // grid holds at most one of them.
    const std::vector<std::vector<int>>* related = nullptr;
};

struct FillResult {
    bool filled = false;
    std::vector<int> words;  // per slot: its word's position in the word list
    long nodes = 0;          // words tried
};

// Most-constrained slot first with letter-set propagation: each cell keeps the
// letters still possible, each slot the words that fit them, until nothing changes.
FillResult fillWithPropagation(const FillProblem& problem, const WordIndex& index, Random& random,
                               const FillOptions& options);

// The yardstick for the benchmark: slots in a fixed order, each word checked against
// the letters already placed, no look-ahead.
FillResult fillByPlainBacktracking(const FillProblem& problem, const WordIndex& index, Random& random,
                                   const FillOptions& options);

}  // namespace sahm::generate
