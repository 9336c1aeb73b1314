// UTF-8 <-> code points, forgiving of broken bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sahm::utf8 {

// Every malformed or truncated sequence (overlong forms, surrogates, values past
// U+10FFFF included) becomes one U+FFFD, so outside text never stops a caller.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view codePoints);
void append(std::string& out, char32_t codePoint);

// Characters as a player counts them, not bytes.
size_t length(std::string_view text);

}  // namespace sahm::utf8
