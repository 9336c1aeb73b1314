// The progress file and the backup read from the database, padded to a catalogue
// as the loader does before the game starts.
#include "FuzzSupport.h"

#include "records/Catalogue.h"
#include "records/Progress.h"
#include "storage/ProgressPadding.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input = fuzz::text(data, size);
    fuzz::checkRoundTrip<PlayerData>(input);
    fuzz::checkRoundTrip<ChabakaInfo>(input);

    PlayerData progress;
    if (!fromJson(input, progress)) return 0;
    for (const LevelInfo& level : progress.levelInfos)
        for (const ChabakaInfo& info : level.chabakaInfos) {
            scorePercent(info);
            isSolved(info);
            isStarted(info);
        }
    ChabakaData catalogue;
    catalogue.level.resize(3);
    for (Levels& level : catalogue.level) level.chabaka.resize(4);
    padProgress(progress, catalogue);
    return 0;
}
