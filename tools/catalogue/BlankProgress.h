// The blank progress template the game ships: a not-started record for every grid it can reach.
#pragma once

#include "records/Catalogue.h"
#include "records/Progress.h"

namespace sahm {

// One LevelInfo per catalogue level, each with max(grids in the level, minSlots)
// not-started ChabakaInfo records: the game never grows these arrays, so a slot must
// already exist for every grid a play mode can open.
PlayerData blankProgress(const ChabakaData& catalogue, size_t minSlots);

}  // namespace sahm
