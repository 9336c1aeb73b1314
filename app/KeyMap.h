// Typed text -> the Arabic letters it enters, through the Arabic (101) layout for Latin keys; physical keys -> what they do.
#pragma once

#include "app/InputRouter.h"

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sahm::app {

// A letter of the Arabic script: base letters only, no vowel marks, tatweel,
// digits or punctuation (none of those has a cell on the board).
bool isArabicLetter(char32_t c);

// What `typed` (the text of a text-input event) enters, one UTF-8 letter per
// entry, in order. Arabic letters pass as they are (a keyboard already set to
// Arabic); a Latin character is the key it came from on the Arabic (101) layout
// ("h" is the key of "ا", "H" that of "أ"), and the lam-alef keys enter their two
// letters. Marks, digits and punctuation enter nothing.
std::vector<std::string> arabicLettersFor(std::string_view typed);

// What a key press does, by the key's position (so it holds under any layout):
// Backspace and Delete erase; Escape, Enter (either), the zoom keys (= and -,
// also on the keypad); Tab and Shift+Tab, and the arrows, move between the
// questions: the words run right to left, so Left and Down go to the next
// question, Right and Up to the previous one. Nothing for any other key.
std::optional<Key> desktopKey(SDL_Scancode scancode, Uint16 modifiers);

}  // namespace sahm::app
