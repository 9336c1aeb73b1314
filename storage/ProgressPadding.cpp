/*
 * Grows the progress in place to the catalogue's shape, levels first and then the grids of each
 * level; nothing is ever shrunk.
 */
#include "storage/ProgressPadding.h"

#include "platform/engine/Log.h"

namespace sahm {

bool padProgress(PlayerData& progress, const ChabakaData& catalogue) {
    size_t added = 0;
    if (progress.levelInfos.size() < catalogue.level.size()) {
        added += catalogue.level.size() - progress.levelInfos.size();
        progress.levelInfos.resize(catalogue.level.size());
    }
    // Levels were resized first, so indexing by catalogue level stays in range even for a shorter
    // progress.
    for (size_t level = 0; level < catalogue.level.size(); ++level) {
        auto& slots = progress.levelInfos[level].chabakaInfos;
        const size_t grids = catalogue.level[level].chabaka.size();
        if (slots.size() < grids) {
            added += grids - slots.size();
            slots.resize(grids);
        }
    }
    if (added > 0) Log::info("progress padded with " + std::to_string(added) + " new slots for the catalogue");
    return added > 0;
}

}  // namespace sahm
