// A made-up word list, independent of the shipped one, for the generator's tests.
#pragma once

#include <string>

#include "platform/shaper/Utf8.h"
#include "tools/generate/Random.h"
#include "tools/generate/WordList.h"

namespace sahm::testing {

// Random words over eight letters, plenty of every length, so any sound layout
// can be filled; each with two clues that name no other word.
inline const generate::WordList& syntheticWords() {
    static const generate::WordList list = [] {
        const std::u32string letters = U"ابتنملرس";
        generate::Random random(2024);
        std::string text;
        for (int length = 2; length <= 9; ++length)
            for (int n = 0; n < 160; ++n) {
                std::u32string word;
                for (int i = 0; i < length; ++i) word += letters[random.below(letters.size())];
                text += utf8::encode(word) + "\t" + std::to_string(1 + n % 3) + "\tسؤال " + std::to_string(n) +
                        "|سؤال آخر\n";
            }
        generate::WordList words;
        words.addText(text, "synthetic");
        return words;
    }();
    return list;
}

}  // namespace sahm::testing
