// What can still be read of a damaged progress file.
#pragma once

#include "records/Progress.h"

#include <optional>
#include <string_view>

namespace sahm {

// The longest beginning of `text` that reads as a progress record once the
// brackets still open there are closed: a file cut short by a full disk, or
// damaged past some point, keeps every grid written before the damage. Nothing
// when no beginning reads as a progress with at least one level.
std::optional<PlayerData> readableProgress(std::string_view text);

// Grids of a progress that hold at least one saved letter.
size_t startedGrids(const PlayerData& progress);

}  // namespace sahm
