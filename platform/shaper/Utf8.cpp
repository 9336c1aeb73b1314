/*
 * Converts between UTF-8 and code points, replacing what is invalid instead of failing. Decoding
 * and counting share one reader that takes a character at a time and advances at least one byte,
 * so their loops end on any input and agree on the number of characters. Encoding goes through
 * append, which replaces the same invalid values.
 */
#include "platform/shaper/Utf8.h"

namespace sahm::utf8 {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Reads one character at `at`, moving `at` past it.
char32_t next(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    ++at;
    if (lead < 0x80) {
        return lead;
    }
    size_t extra = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return replacement;
    }
    for (size_t i = 0; i < extra; ++i) {
        // The offending byte is not consumed, so it is read again as a new start: E2 41 gives
        // U+FFFD and then "A".
        if (at >= text.size() || !continuation(static_cast<unsigned char>(text[at]))) {
            return replacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
        ++at;
    }
    // smallest catches overlong forms: C0 80 yields 0, below 0x80. A valid C3 A9 yields (3 << 6) |
    // 0x29 = 0xE9.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return replacement;
    }
    return value;
}

}  // namespace

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        out.push_back(next(text, at));
    }
    return out;
}

void append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = replacement;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+0639 becomes D8 B9: 0x639 >> 6 is 0x18, and its low six bits are 0x39.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size() * 2);
    for (char32_t c : codePoints) {
        append(out, c);
    }
    return out;
}

size_t length(std::string_view text) {
    size_t count = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Only the step matters, so the value is dropped; a letter and its vowel mark count as
        // two.
        next(text, at);
        ++count;
    }
    return count;
}

}  // namespace sahm::utf8
