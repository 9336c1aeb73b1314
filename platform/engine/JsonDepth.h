// How deeply a JSON text nests, found without parsing it, so a reader can refuse
// a hostile file before a recursive step (a copy, a dump, a destructor) runs out
// of stack on it.
#pragma once

#include <cstddef>
#include <string_view>

namespace sahm {

// No file the game writes or ships nests deeper than a few levels.
inline constexpr size_t kMaxJsonDepth = 64;

// True when no array or object in `text` lies more than `limit` levels deep.
// Brackets inside strings do not count; the text need not be valid JSON.
bool jsonDepthWithin(std::string_view text, size_t limit = kMaxJsonDepth);

}  // namespace sahm
