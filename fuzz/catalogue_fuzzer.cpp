// The catalogue: the cached file, the shipped one and the hosted download all go
// through the same reader, then the progress is padded to it and each grid's
// shape is laid out.
#include "FuzzSupport.h"

#include "board/InstintiateCareaux.h"
#include "platform/ui/LayoutGroups.h"
#include "records/Catalogue.h"
#include "records/CellCodes.h"
#include "records/Progress.h"
#include "storage/ProgressPadding.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input = fuzz::text(data, size);
    fuzz::checkRoundTrip<ChabakaData>(input);
    fuzz::checkRoundTrip<Chabaka>(input);

    ChabakaData catalogue;
    if (!fromJson(input, catalogue)) return 0;
    PlayerData progress;
    padProgress(progress, catalogue);
    for (const Levels& level : catalogue.level)
        for (const Chabaka& grid : level.chabaka) {
            for (const std::string& code : grid.TypeCareau) cellCodeInfo(code);
            if (!gridFitsBoard(grid)) continue;
            GridLayoutGroup layout;
            layout.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
            layout.constraintCount = grid.HorizontalCareaux;
            int columns = 0, rows = 0;
            layout.gridShape(int(grid.TypeCareau.size()), {1080, 1920}, columns, rows);
        }
    return 0;
}
