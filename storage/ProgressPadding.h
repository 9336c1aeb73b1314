// Gives the progress a slot for every grid of the catalogue.
#pragma once

#include "records/Catalogue.h"
#include "records/Progress.h"

namespace sahm {

// Appends a not-started record for every catalogue level or grid the progress
// has no slot for: a catalogue downloaded after the progress was made, or a
// backup made before the catalogue grew, would otherwise send the board past
// the end of the progress. Existing records and extra slots stay as they are.
// Returns whether anything was added.
bool padProgress(PlayerData& progress, const ChabakaData& catalogue);

}  // namespace sahm
