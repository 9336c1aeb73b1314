/*
 * Builds node references on the game's database and makes time stamps from the server's clock.
 */
#include "rooms/RoomDatabase.h"

#include "flow/Persistent.h"
#include "platform/engine/Clock.h"
#include "records/RoomTime.h"

namespace sahm {

db::Reference roomNode(const Persistent* state, const std::optional<db::Path>& path) {
    if (!state || !state->database || !path) return db::Reference();
    return db::Reference(state->database, *path);
}

std::chrono::system_clock::time_point serverNow(const Persistent* state) {
    auto now = clock::now();
    // With an offset of -90 s, 12:00:00 becomes 11:58:30; without a database the local time
    // stands.
    if (state && state->database) now += state->database->serverClockOffset();
    return now;
}

std::string roomStampNow(const Persistent* state) { return roomTimeStamp(serverNow(state)); }

}  // namespace sahm
