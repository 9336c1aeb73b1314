// Room names, player names and chat text: checks, the case change and cuts by characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sahm {

// The longest room name the creation form takes, in characters.
inline constexpr size_t kRoomNameLimit = 20;

// Why a typed room name cannot become a room, or "" when it can: empty or only
// blanks and invisible characters, longer than the form's limit, not UTF-8, or
// holding a character the database refuses in a key (". $ # [ ] /", control
// characters) or a format character that would hide what it says.
std::string roomNameProblem(std::string_view typed);

// The first character in upper case and the rest in lower case, code point by
// code point and the same on every machine (no locale): Latin, Greek and
// Cyrillic letters change, Arabic and everything else stays.
std::string capitalizeRoomName(std::string_view typed);

// The first `count` characters (code points), never a cut inside one.
std::string firstCharacters(std::string_view text, size_t count);

// True when one character of `text` is in `letters`, or is an Arabic
// presentation form (U+FB50-U+FDFF, U+FE70-U+FEFF): messages are stored shaped.
bool hasArabic(std::string_view text, const std::u32string& letters);
// How many such characters `text` holds.
size_t arabicCount(std::string_view text, const std::u32string& letters);

// A name or message as shown: without the direction and format controls that
// could reorder what is around it, cut to `count` characters, and shaped when
// it holds Arabic (vowel marks and Hindu numerals on).
std::string shownText(std::string_view text, const std::u32string& letters, size_t count);

}  // namespace sahm
