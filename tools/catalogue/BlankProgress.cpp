/*
 * Lays out empty progress records level by level in catalogue order, so that a level's index is
 * the same in both.
 */
#include "tools/catalogue/BlankProgress.h"

#include <algorithm>

namespace sahm {

PlayerData blankProgress(const ChabakaData& catalogue, size_t minSlots) {
    PlayerData data;
    data.levelInfos.reserve(catalogue.level.size());
    for (const Levels& level : catalogue.level) {
        LevelInfo info;
        // With minSlots 101, a level of 120 grids gets 120 records and an empty one 101.
        info.chabakaInfos.resize(std::max(level.chabaka.size(), minSlots));
        data.levelInfos.push_back(std::move(info));
    }
    return data;
}

}  // namespace sahm
