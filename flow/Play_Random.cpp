#include "flow/Play_Random.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/RdmPref.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

#include <algorithm>

namespace sahm {

void Play_Random::PlayRandom() {
    if (setupRandom()) Go();
}

bool Play_Random::setupRandom() {
    Persistent* state = Persistent::instance(engine());
    const auto* levels = state ? &state->chabakaData.level : nullptr;
    if (!levels || levels->empty()) {
        Log::error("A random grid: the catalogue holds no level");
        return false;
    }
    const int32_t levelCount = int32_t(levels->size());
    const int32_t a = Random::Range(0, levelCount);
    const int32_t grids = int32_t((*levels)[a].chabaka.size());
    if (grids == 0) {
        Log::error("A random grid: level " + std::to_string(a) + " holds no grid");
        return false;
    }
    // Grids 1 to 100 of a full level, 1 to the one before the day's in the last;
    // a level shorter than 101 grids keeps the draw inside it.
    const int32_t b = a == levelCount - 1 ? grids - 1 : std::min(101, grids);
    const int32_t c = std::min(Random::Range(1, b), grids - 1);
    Demarage::ClassWide& wide = Demarage::shared(engine());
    wide.LevelNumber = a;
    wide.ChabakaNumber = c;
    return true;
}

void Play_Random::Go() {
    if (Demarage* d = demarage.get()) openGridFromMenu(*d, Persistent::TypeChabaka::Random, menuPanel);
}

}  // namespace sahm
