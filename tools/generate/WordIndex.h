// The words of one difficulty, grouped by length, with a bitset per (position, letter).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/generate/WordList.h"

namespace sahm::generate {

// A clue in a double or triple clue cell has half or a third of a cell: no more
// characters than this.
constexpr size_t kHalfCellClueLength = 16;

using LetterMask = uint64_t;
constexpr LetterMask kAllLetters = (LetterMask{1} << kLetterCount) - 1;

class WordIndex {
public:
    // The words of one length. A word is known here by its place in `words`.
    struct Bucket {
        int length = 0;
        int blocks = 0;                 // 64-bit words per bitset
        std::vector<int> words;         // positions in the word list
        std::vector<uint8_t> letters;   // word i's letters at [i * length, (i + 1) * length)
        std::vector<uint64_t> bits;     // words with letter l at position p: block run (p * 36 + l)
        std::vector<LetterMask> seen;   // per position: every letter some word has there
        std::vector<uint64_t> shortClue;  // words with a clue short enough for a half cell

        const uint64_t* wordsWith(int position, int letter) const {
            return bits.data() + (static_cast<size_t>(position) * kLetterCount + letter) * blocks;
        }
        uint8_t letter(int word, int position) const { return letters[word * length + position]; }
    };

    // Words whose grade is at most `maxGrade` and that have a clue of that grade.
    WordIndex(const WordList& list, int maxGrade);

    int maxGrade() const { return maxGrade_; }
    // Where word `listed` of the list sits in its bucket, or -1 when it is not indexed.
    int positionOf(int listed) const { return positions_[listed]; }
    // A clue of word `listed` that a clue of this index's grade may use.
    bool clueAllowed(int listed, size_t clue) const { return list_->words()[listed].clueGrades[clue] <= maxGrade_; }

    const WordList& list() const { return *list_; }
    // Nothing when no word has that length.
    const Bucket* bucket(int length) const;
    int count(int length) const;
    int longest() const { return static_cast<int>(buckets_.size()) - 1; }

private:
    const WordList* list_;
    int maxGrade_ = 3;
    std::vector<Bucket> buckets_;  // index = length
    std::vector<int> positions_;   // per word of the list
};

}  // namespace sahm::generate
