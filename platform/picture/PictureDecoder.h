// Turns downloaded picture bytes (PNG or JPEG) into a picture the front-end can draw.
#pragma once

#include "platform/ui/Graphic.h"

#include <optional>
#include <string>
#include <string_view>

namespace sahm::picture {

// Pictures wider or taller than this are refused: a small file can claim a huge
// size, and the account photo is drawn at a few hundred pixels at most.
inline constexpr int maxSide = 4096;

// RGBA pixels, top row first, named `name`. Nothing when the bytes are neither a
// PNG nor a JPEG, are cut short or damaged, or claim a size beyond maxSide; `problem`
// then says why, for the log.
std::optional<Picture> decode(std::string_view bytes, std::string name, std::string* problem = nullptr);

}  // namespace sahm::picture
