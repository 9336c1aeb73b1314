// Arabic text to joined presentation forms in display order, for a renderer that draws left to right.
#pragma once

#include <string>
#include <string_view>

namespace sahm {

// Joins Arabic letters into their presentation forms (lam-alef ligatures included)
// and reorders each line from logical to display order, so the first glyph of the
// result is the leftmost on screen. `tashkeel` keeps the vowel marks (they follow
// their letter in the result); `hinduNumbers` writes ASCII digits as Arabic-Indic
// digits. A line without Arabic letters comes back byte for byte, and so does a line
// that is already shaped (presentation forms only), so shaping twice is harmless.
std::string shape(std::string_view utf8, bool tashkeel = true, bool hinduNumbers = true);

// The game's Arabic detection: true when one of the text's characters is in `letters`.
bool containsArabic(std::string_view text, const std::u32string& letters);

}  // namespace sahm
