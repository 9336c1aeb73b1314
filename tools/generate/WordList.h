// The words and clues grids are filled from: the *.tsv files of the word-list folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sahm::generate {

// The 36 letters of the on-screen keyboard; an answer cell holds one of them.
constexpr int kLetterCount = 36;

// The keyboard position of a letter, or -1 for anything else.
int letterIndex(char32_t letter);
char32_t letterAt(int index);

struct Word {
    std::string answer;            // as written: a two-word answer keeps its one blank
    std::vector<uint8_t> letters;  // the answer without its blank, as keyboard positions
    int grade = 1;                 // 1 everyday, 2 common, 3 literary or specialised
    std::vector<std::string> clues;
    // Per clue: its own grade (a rare meaning of an easy word is graded higher than
    // the word), never below the word's.
    std::vector<int> clueGrades;
};

class WordList {
public:
    // Reads every *.tsv of `folder` in name order, so the list (and every grid made
    // from it) does not depend on the order the file system lists them in. The
    // hunspell review file has another layout and is left out. Nothing when the
    // folder cannot be read; bad lines are logged with their file and line and skipped.
    static std::optional<WordList> loadFolder(const std::string& folder);

    // Adds the entries of one file's text; `source` names it in log lines. A clue
    // may end in "~N" to carry its own grade N.
    void addText(std::string_view text, std::string_view source);

    const std::vector<Word>& words() const { return words_; }
    size_t size() const { return words_.size(); }

private:
    std::vector<Word> words_;
    // Two entries that spell the same letters are one answer to the grid (a grid may
    // not hold a word twice), so they merge: clues joined, the easier grade kept.
    std::unordered_map<std::string, size_t> byLetters_;
};

}  // namespace sahm::generate
