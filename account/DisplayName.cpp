/*
 * Splits the name at blanks, keeps the first two words and gives each an upper-case start and a
 * lower-case rest. The work is done on whole code points, decoded from UTF-8 and encoded again at
 * the end, so a letter of several bytes changes case as one character. The e-mail's mailbox part
 * steps in when the name has no word.
 */
#include "account/DisplayName.h"

#include "platform/shaper/Utf8.h"

#include <cctype>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace sahm {

namespace {

// Case rules of the whole of Unicode, whatever locale the process runs in.
locale_t unicodeCase() {
    // Made once and kept for the life of the process. Where this locale is missing, newlocale
    // gives 0, and upper and lower then change ASCII letters only.
    static const locale_t rules = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return rules;
}

char32_t upper(char32_t c) {
    if (locale_t rules = unicodeCase()) return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), rules));
    return c < 0x80 ? static_cast<char32_t>(std::toupper(static_cast<int>(c))) : c;
}

char32_t lower(char32_t c) {
    if (locale_t rules = unicodeCase()) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), rules));
    return c < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
}

std::u32string capitalised(std::u32string_view word) {
    std::u32string out;
    for (size_t i = 0; i < word.size(); ++i) out.push_back(i == 0 ? upper(word[i]) : lower(word[i]));
    return out;
}

// The views point into `text`, which must outlive them.
std::vector<std::u32string_view> words(std::u32string_view text) {
    std::vector<std::u32string_view> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(U' ', start);
        if (end == std::u32string_view::npos) end = text.size();
        if (end > start) found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

}  // namespace

std::string normalizeDisplayName(std::string_view name, std::string_view email) {
    std::u32string text = utf8::decode(name);
    auto kept = words(text);
    if (kept.empty()) {
        // Without an '@', find gives npos and substr takes the whole string.
        std::string_view mailbox = email.substr(0, email.find('@'));
        text = utf8::decode(mailbox);
        kept = words(text);
        if (kept.empty()) return {};
    }
    std::u32string out = capitalised(kept[0]);
    if (kept.size() > 1) out += U' ' + capitalised(kept[1]);
    return utf8::encode(out);
}

}  // namespace sahm
