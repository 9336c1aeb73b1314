/*
 * Translates typed text into single Arabic letters, and physical keys into actions.
 * arabicLettersFor decodes the text, keeps characters that isArabicLetter accepts and looks the
 * others up in kLayout101, whose entries appendLetters splits into separate letters. desktopKey
 * works apart from this, on scancodes. The only shared data is the constant table, so calls do not
 * depend on each other.
 */
#include "app/KeyMap.h"

#include "platform/shaper/Utf8.h"

namespace sahm::app {

namespace {

// The Arabic (101) layout by the character the same key gives on a US layout;
// only the keys that enter letters are listed.
struct KeyLetters {
    // Case counts: 't' and 'T' are different entries, and a capital without its own entry, such as
    // 'Q', enters nothing.
    char latin;
    const char* arabic;
};
constexpr KeyLetters kLayout101[] = {
    {'`', "ذ"}, {'q', "ض"}, {'w', "ص"}, {'e', "ث"}, {'r', "ق"}, {'t', "ف"}, {'y', "غ"},
    {'u', "ع"}, {'i', "ه"}, {'o', "خ"}, {'p', "ح"}, {'[', "ج"}, {']', "د"},
    {'a', "ش"}, {'s', "س"}, {'d', "ي"}, {'f', "ب"}, {'g', "ل"}, {'h', "ا"}, {'j', "ت"},
    {'k', "ن"}, {'l', "م"}, {';', "ك"}, {'\'', "ط"},
    {'z', "ئ"}, {'x', "ء"}, {'c', "ؤ"}, {'v', "ر"}, {'b', "لا"}, {'n', "ى"}, {'m', "ة"},
    {',', "و"}, {'.', "ز"}, {'/', "ظ"},
    // Shifted keys that still enter letters (the rest give marks and punctuation).
    {'T', "لإ"}, {'Y', "إ"}, {'G', "لأ"}, {'H', "أ"}, {'B', "لآ"}, {'N', "آ"},
};

void appendLetters(std::vector<std::string>& out, std::string_view arabic) {
    // A lam-alef key fills two cells of the board, one letter each.
    for (char32_t c : utf8::decode(arabic)) {
        std::string letter;
        utf8::append(letter, c);
        out.push_back(std::move(letter));
    }
}

}  // namespace

// The gaps are deliberate borders: U+0640 is the tatweel, U+0670 a mark and U+06D4 a full stop.
// Presentation forms such as U+FEFB lie outside the ranges and enter nothing.
bool isArabicLetter(char32_t c) {
    return (c >= 0x0620 && c <= 0x063F) || (c >= 0x0641 && c <= 0x064A) || c == 0x066E || c == 0x066F ||
           (c >= 0x0671 && c <= 0x06D3) || c == 0x06D5 || c == 0x06EE || c == 0x06EF ||
           (c >= 0x06FA && c <= 0x06FC) || c == 0x06FF;
}

std::vector<std::string> arabicLettersFor(std::string_view typed) {
    std::vector<std::string> letters;
    for (char32_t c : utf8::decode(typed)) {
        if (isArabicLetter(c)) {
            std::string letter;
            utf8::append(letter, c);
            letters.push_back(std::move(letter));
            continue;
        }
        // A character without an entry adds nothing, so "h1b" gives three letters: one for 'h',
        // none for '1' and two for 'b'.
        for (const KeyLetters& key : kLayout101)
            if (static_cast<char32_t>(static_cast<unsigned char>(key.latin)) == c) {
                appendLetters(letters, key.arabic);
                break;
            }
    }
    return letters;
}

// Modifiers matter for Tab alone, so '=' zooms in with or without Shift. Letter keys give nullopt;
// their letters come from the typed text.
std::optional<Key> desktopKey(SDL_Scancode scancode, Uint16 modifiers) {
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS: return Key::ZoomIn;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS: return Key::ZoomOut;
    case SDL_SCANCODE_TAB: return (modifiers & KMOD_SHIFT) ? Key::PreviousQuestion : Key::NextQuestion;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_DOWN: return Key::NextQuestion;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP: return Key::PreviousQuestion;
    default: return std::nullopt;
    }
}

}  // namespace sahm::app
