/*
 * Picks a random level and grid, writes them to the numbers Demarage shares, then opens the board
 * through openGridFromMenu. The numbers have to be in place before Go, because the board opener
 * reads them from there.
 */
#include "flow/Play_Random.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/RdmPref.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "records/Catalogue.h"

#include <algorithm>

namespace sahm {

void Play_Random::PlayRandom() {
    if (setupRandom()) Go();
}

bool drawRandomGrid(const ChabakaData& catalogue, int32_t& level, int32_t& grid) {
    const auto& levels = catalogue.level;
    if (levels.empty()) {
        Log::error("A random grid: the catalogue holds no level");
        return false;
    }
    const int32_t levelCount = int32_t(levels.size());
    const int32_t a = Random::Range(0, levelCount);
    // The drawn level indexes the list directly, so the upper bound of Range is exclusive.
    const int32_t grids = int32_t(levels[a].chabaka.size());
    if (grids == 0) {
        Log::error("A random grid: level " + std::to_string(a) + " holds no grid");
        return false;
    }
    // Grids 1 to 100 of a full level, 1 to the one before the day's in the last;
    // a level shorter than 101 grids keeps the draw inside it.
    const int32_t b = a == levelCount - 1 ? grids - 1 : std::min(101, grids);
    level = a;
    // With 150 grids b is 101 and the draw gives 1 to 100; with 40 it gives 1 to 39, or 1 to 38 in
    // the last level. In a level of one grid the clamp turns whatever is drawn into 0.
    grid = std::max(0, std::min(Random::Range(1, b), grids - 1));
    return true;
}

bool Play_Random::setupRandom() {
    Persistent* state = Persistent::instance(engine());
    if (!state) {
        Log::error("A random grid: the catalogue holds no level");
        return false;
    }
    Demarage::ClassWide& wide = Demarage::shared(engine());
    return drawRandomGrid(state->chabakaData, wide.LevelNumber, wide.ChabakaNumber);
}

void Play_Random::Go() {
    if (Demarage* d = demarage.get()) openGridFromMenu(*d, Persistent::TypeChabaka::Random, menuPanel);
}

}  // namespace sahm
