// How deeply a JSON text nests, found without parsing it, so a reader can refuse
// a hostile file before a recursive step (a copy, a dump, a destructor) runs out
// of stack on it.
#pragma once

#include <cstddef>
#include <string_view>

namespace sahm {

// No file the game writes or ships nests deeper than a few levels.
inline constexpr size_t kMaxJsonDepth = 64;

// Calls `onBracket(index, c)` for every `{ [ ] }` of `text` that lies outside
// a string, in order, until it returns false. The text need not be valid JSON.
template <class OnBracket>
void forEachJsonBracket(std::string_view text, OnBracket&& onBracket) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[' || c == '}' || c == ']') {
            if (!onBracket(i, c)) return;
        }
    }
}

// True when no array or object in `text` lies more than `limit` levels deep.
// Brackets inside strings do not count; the text need not be valid JSON.
bool jsonDepthWithin(std::string_view text, size_t limit = kMaxJsonDepth);

}  // namespace sahm
