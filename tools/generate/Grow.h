// Adds new grids to the last level of a catalogue held in a database, so the grid
// of the day changes and players are offered the new grids.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "tools/generate/Generator.h"

namespace sahm::generate {

struct GrowResult {
    bool ok = false;
    int level = -1;          // the last level, where the grids went
    std::vector<int> added;  // their grid numbers
    std::string error;
};

// Reads the catalogue at `catalogue` (the "chabakaData" node), makes `count` more
// grids for its last level with that level's profile (so grid n of a level is the
// same for one seed, whether made with the catalogue or added later) and writes
// each one only where no grid is yet: a grid that another run added first is never
// overwritten; the run reads again and goes on after it. Completions are drained
// here, so this runs on the thread that owns the completion queue; `limit` bounds
// each database step.
GrowResult growCatalogue(Generator& generator, const db::Reference& catalogue, uint64_t seed, int count,
                         std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace sahm::generate
