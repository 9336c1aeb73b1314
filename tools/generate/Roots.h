// When two Arabic words are forms of one root, and when a clue gives a word away.
// The same rules as the word-list checker, so a grid never clues itself in a way
// the checker would refuse in the list.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sahm::generate {

// Vowel marks and tatweel gone; hamza seats, taa marbuta and alef maqsura folded
// to the letter a reader takes them for.
std::u32string looseLetters(std::u32string_view text);

// The words of a clue (blanks and punctuation split them), loose.
std::vector<std::u32string> clueWords(std::u32string_view clue);

// The consonant skeletons a word may have as a form of some root, each with
// whether weak letters were taken out to reach it (a hollow or defective root),
// and its stem marked with a leading "=" (for roots of mostly weak letters).
struct RootKey {
    std::u32string key;
    bool weak = false;
    bool operator<(const RootKey& other) const { return key < other.key; }
};
std::vector<RootKey> rootKeys(std::u32string_view word);

// What the comparisons need of an answer, worked out once.
struct AnswerForms {
    std::u32string compact;                // loose, without its blank
    std::vector<std::u32string> parts;     // its words, loose (one for a one-word answer)
    std::vector<RootKey> keys;             // of all its words, merged
    bool isShort = false;                  // three letters or fewer
};
AnswerForms answerForms(std::string_view answer);

// What the comparisons need of a clue.
struct ClueForms {
    std::u32string compact;                    // loose, without blanks
    std::vector<std::u32string> wordForms;     // each word with and without its clitic
    std::vector<std::vector<std::u32string>> stems;  // per word: without clitics and endings
    std::vector<std::vector<RootKey>> keys;    // per word
};
ClueForms clueForms(std::string_view clue);

// The clue equals or contains the answer (long words anywhere, short ones as words).
bool givesAway(const AnswerForms& answer, const ClueForms& clue);
// Some word of the clue shares a root with the answer.
bool sharesRoot(const AnswerForms& answer, const ClueForms& clue);
// Two answers are forms of one word or of one root (رسم and يرسم, مراهق and مراهقون).
bool sameRoot(const AnswerForms& a, const AnswerForms& b);

}  // namespace sahm::generate
