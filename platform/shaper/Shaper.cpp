#include "platform/shaper/Shaper.h"

#include <numeric>
#include <vector>

#include <fribidi.h>

#include "platform/engine/Log.h"
#include "platform/shaper/Utf8.h"

namespace sahm {

namespace {

// Letters in logical order; presentation forms are deliberately left out, because a
// text made of them has been shaped already and must not be reversed a second time.
bool isArabicLetterBlock(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0x08A0 && c <= 0x08FF);
}

bool isVowelMark(char32_t c) {
    return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
           (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) ||
           (c >= 0x06E7 && c <= 0x06E8) || (c >= 0x06EA && c <= 0x06ED) ||
           (c >= 0x08D3 && c <= 0x08FF && c != 0x08E2) || (c >= 0xFE70 && c <= 0xFE7F) ||
           (c >= 0xFC5E && c <= 0xFC63);
}

// Characters that only steer joining or direction, and the filler FriBidi leaves where
// a lam-alef pair became one glyph: a glyph-by-glyph renderer would draw them as boxes.
bool isInvisibleControl(char32_t c) {
    return c == 0xFEFF || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069);
}

std::u32string prepare(const std::u32string& line, bool tashkeel, bool hinduNumbers) {
    std::u32string out;
    out.reserve(line.size());
    for (char32_t c : line) {
        if (!tashkeel && isVowelMark(c)) {
            continue;
        }
        if (hinduNumbers && c >= U'0' && c <= U'9') {
            c = 0x0660 + (c - U'0');
        }
        out.push_back(c);
    }
    return out;
}

// One paragraph through FriBidi. The game treats any text holding Arabic as
// right-to-left and aligns it to the right, so the paragraph direction is fixed
// rather than guessed from the first letter (a name like "Ali علي" still reads from
// the right).
std::u32string visualLine(std::u32string logical) {
    const auto length = static_cast<FriBidiStrIndex>(logical.size());
    if (length == 0) {
        return logical;
    }
    std::vector<FriBidiChar> text(logical.begin(), logical.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    std::vector<FriBidiArabicProp> joining(text.size());
    std::vector<FriBidiStrIndex> map(text.size());
    std::iota(map.begin(), map.end(), 0);

    fribidi_get_bidi_types(text.data(), length, types.data());
    fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0) {
        Log::error("shaper: FriBidi could not resolve the text's direction; shown unshaped");
        return logical;
    }
    fribidi_get_joining_types(text.data(), length, joining.data());
    fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), length, joining.data(), text.data());
    if (fribidi_reorder_line(flags, types.data(), length, 0, direction, levels.data(), text.data(),
                             map.data()) == 0) {
        Log::error("shaper: FriBidi could not reorder the text; shown unshaped");
        return logical;
    }

    std::u32string visual;
    visual.reserve(text.size());
    for (FriBidiChar c : text) {
        if (!isInvisibleControl(c)) {
            visual.push_back(c);
        }
    }
    return visual;
}

void shapeLine(std::string_view line, bool tashkeel, bool hinduNumbers, std::string& out) {
    const std::u32string logical = utf8::decode(line);
    bool arabic = false;
    for (char32_t c : logical) {
        if (isArabicLetterBlock(c)) {
            arabic = true;
            break;
        }
    }
    if (!arabic) {
        out.append(line);
        return;
    }
    out += utf8::encode(visualLine(prepare(logical, tashkeel, hinduNumbers)));
}

}  // namespace

std::string shape(std::string_view text, bool tashkeel, bool hinduNumbers) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        // A Windows line end stays where it was instead of travelling to the line's left.
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        if (carriageReturn) {
            line.remove_suffix(1);
        }
        shapeLine(line, tashkeel, hinduNumbers, out);
        if (carriageReturn) {
            out.push_back('\r');
        }
        if (end == std::string_view::npos) {
            break;
        }
        out.push_back('\n');
        start = end + 1;
    }
    return out;
}

bool containsArabic(std::string_view text, const std::u32string& letters) {
    if (letters.empty()) {
        return false;
    }
    for (char32_t c : utf8::decode(text)) {
        if (letters.find(c) != std::u32string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace sahm
