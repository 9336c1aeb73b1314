// Rooms, their players and their chat, as other players' games write them.
#include "FuzzSupport.h"

#include "records/Room.h"
#include "records/RoomTime.h"

using namespace sahm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input = fuzz::text(data, size);
    fuzz::checkRoundTrip<Room>(input);
    fuzz::checkRoundTrip<RoomInfo>(input);
    fuzz::checkRoundTrip<Players>(input);
    fuzz::checkRoundTrip<Player_Winer>(input);
    fuzz::checkRoundTrip<Chabaka_proposed>(input);
    fuzz::checkRoundTrip<Chat>(input);
    return 0;
}
