/*
 * Checks typed room names, brings them to one letter case and prepares text for display. Text is
 * decoded to code points first, so limits, cuts and case changes work on characters and not on
 * bytes.
 */
#include "rooms/RoomText.h"

#include "platform/db/Path.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"

namespace sahm {

namespace {

// Characters that draw nothing, such as joiners and direction marks: roomNameProblem() refuses
// them and shownText() drops them.
bool isFormatControl(char32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF || c == 0x061C || c == 0x00AD;
}

// The last three are Hangul fillers, which are classed as letters but look empty. Blanks may
// appear in a name but cannot make up all of it.
bool isBlank(char32_t c) {
    return c == ' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0x3164 || c == 0x115F || c == 0x1160;
}

bool isPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }

// Case pairs of the scripts a room name is likely typed in, fixed so every
// machine makes the same key of the same typing. The Turkish dotted and dotless
// i (U+0130, U+0131) keep their form: their pairing depends on the language.
char32_t toUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // U+00F7 is the division sign, which sits among the letters but has no case.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137 && c != 0x131 && (c & 1)) return c - 1;
    // Here capitals have the odd codes, the reverse of the range before: U+013A becomes U+0139.
    // U+0138 has no pair and falls between the two.
    if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
    if (c >= 0x179 && c <= 0x17E && !(c & 1)) return c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    // Final sigma shares its capital with the ordinary one; subtracting 32 would give U+03A2,
    // which is unassigned.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

char32_t toLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x137 && c != 0x130 && !(c & 1)) return c + 1;
    if (c >= 0x139 && c <= 0x148 && (c & 1)) return c + 1;
    if (c >= 0x14A && c <= 0x177 && !(c & 1)) return c + 1;
    if (c >= 0x179 && c <= 0x17E && (c & 1)) return c + 1;
    // Capital sigma becomes U+03C3 even at the end of a word, so the result does not depend on
    // position.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

std::string roomNameProblem(std::string_view typed) {
    const std::u32string points = utf8::decode(typed);
    // Malformed bytes do not survive a decode and encode unchanged, so the comparison finds them.
    if (utf8::encode(points) != typed) return "is not UTF-8 text";
    bool visible = false;
    for (char32_t c : points) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return "holds a control character";
        if (isFormatControl(c)) return "holds an invisible character";
        if (!isBlank(c)) visible = true;
    }
    // Covers an empty string too, as the loop then never sets the flag.
    if (!visible) return "is empty";
    if (points.size() > kRoomNameLimit) return "is longer than " + std::to_string(kRoomNameLimit) + " characters";
    const std::string key = db::keyProblem(typed);
    if (!key.empty()) return key;
    return {};
}

std::string capitalizeRoomName(std::string_view typed) {
    std::u32string points = utf8::decode(typed);
    // "hELLO wORLD" becomes "Hello world": only the first character of the whole name is raised.
    for (size_t i = 0; i < points.size(); ++i) points[i] = i == 0 ? toUpper(points[i]) : toLower(points[i]);
    return utf8::encode(points);
}

std::string firstCharacters(std::string_view text, size_t count) {
    std::u32string points = utf8::decode(text);
    // Cutting code points never splits a UTF-8 sequence, though it can part a letter from its
    // combining mark.
    if (points.size() > count) points.resize(count);
    return utf8::encode(points);
}

size_t arabicCount(std::string_view text, const std::u32string& letters) {
    size_t count = 0;
    for (char32_t c : utf8::decode(text))
        if (isPresentationForm(c) || letters.find(c) != std::u32string::npos) ++count;
    return count;
}

bool hasArabic(std::string_view text, const std::u32string& letters) { return arabicCount(text, letters) > 0; }

std::string shownText(std::string_view text, const std::u32string& letters, size_t count) {
    std::u32string points;
    for (char32_t c : utf8::decode(text))
        if (!isFormatControl(c)) points += c;
    // Cut before shaping, so the limit counts the text's own characters and not the joined forms.
    if (points.size() > count) points.resize(count);
    std::string out = utf8::encode(points);
    // Tested on the cut text: if the only Arabic letters lay past the limit, the rest is returned
    // unshaped.
    return hasArabic(out, letters) ? shape(out, true, true) : out;
}

}  // namespace sahm
