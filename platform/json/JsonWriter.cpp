/*
 * Appends JSON strings, whole numbers and container brackets to the caller's string. Text is
 * scanned byte by byte but copied in runs, which only an escape or ill-formed UTF-8 breaks. Each
 * open container has one flag on a stack; it decides about commas and line breaks, so every open
 * needs its matching close.
 */
#include "platform/json/JsonWriter.h"

#include <charconv>

namespace sahm {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `p`, or minus the length
// of its maximal ill-formed prefix (at least 1), which is what one U+FFFD replaces.
int utf8Sequence(const unsigned char* p, size_t available) {
    const unsigned char lead = p[0];
    int trailing;
    // These bounds apply to the second byte only. E0 and F0 raise the lower one against overlong
    // forms; ED and F4 reduce the upper one against surrogates and values beyond U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead == 0xE0) {
        trailing = 2;
        low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        trailing = 2;
    } else if (lead == 0xED) {
        trailing = 2;
        high = 0x9F;
    } else if (lead == 0xF0) {
        trailing = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trailing = 3;
    } else if (lead == 0xF4) {
        trailing = 3;
        high = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= trailing; ++k) {
        // With E2 82 and then a quote, k = 2 fails and the result is -2: both bytes become one
        // U+FFFD, and the quote is read again as ordinary text.
        if (size_t(k) >= available || p[k] < low || p[k] > high) return -k;
        low = 0x80;
        high = 0xBF;
    }
    return trailing + 1;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    out += '"';
    size_t run = 0;  // start of the bytes copied through unchanged
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // Two-byte letters (all of Arabic) are checked inline.
            if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                i += 2;
                continue;
            }
            const int length = utf8Sequence(p + i, n - i);
            if (length > 0) {
                i += size_t(length);
                continue;
            }
            out.append(text.data() + run, i - run);
            out.append("\xEF\xBF\xBD");
            i += size_t(-length);
            run = i;
            continue;
        }
        out.append(text.data() + run, i - run);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(escaped, sizeof escaped);
            }
        }
        ++i;
        run = i;
    }
    out.append(text.data() + run, n - run);
    out += '"';
}

void JsonWriter::value(int64_t number) {
    separate();
    // The longest int64_t takes 20 characters, sign included, so to_chars cannot run out of room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, size_t(end - digits));
}

void JsonWriter::open(char bracket) {
    // Must precede the push: the new container is an item of its parent, whose flag is still on
    // top.
    separate();
    out_ += bracket;
    hasItems_.push_back(false);
}

void JsonWriter::close(char bracket) {
    const bool hadItems = hasItems_.back() != 0;
    // Popping first makes the size the parent's depth, which lines the closing bracket up with the
    // line that opened it.
    hasItems_.pop_back();
    // nlohmann writes an empty container as "[]" or "{}" even when indenting.
    if (hadItems) newLine(hasItems_.size());
    out_ += bracket;
}

}  // namespace sahm
