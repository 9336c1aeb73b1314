// The history of rooms played today and the stamps the rooms carry.
#include "FuzzSupport.h"

#include "records/Progress.h"
#include "records/RoomTime.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input = fuzz::text(data, size);
    fuzz::checkRoundTrip<Rooms_Historic>(input);
    Rooms_Historic history;
    if (fromJson(input, history))
        for (const Room_Played& played : history.room_Played) {
            scorePercent(played.chabakaInfo);
            delayPassed(played.Time, "/-", 5);
        }
    parseRoomTimeStamp(input, "/-");
    return 0;
}
