/*
 * Sends the player's progress to their entry in the room through one shared transaction helper.
 * Both senders hand updateOwnEntry() a change to make on the entry; the helper finds the node,
 * checks the owner and deals with a refusal.
 */
#include "rooms/PlayerEntry.h"

#include "board/InstintiateCareaux.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/RoomPaths.h"
#include "rooms/RoomController.h"
#include "rooms/RoomDatabase.h"

#include <memory>

namespace sahm {

void updateOwnEntry(Persistent& state, std::function<void(nlohmann::json& entry)> change) {
    RoomController* game = state.roomController.get();
    const std::string room = game ? game->watchedRoom() : state.MyRoomName;
    const std::string me = state.UserName;
    const int32_t index = state.Order_Player;
    // Shared by the two callbacks, which run after this function may have returned: the first
    // raises it, the second acts on it.
    auto gone = std::make_shared<bool>(false);
    const Ref<RoomController> gameRef = state.roomController;
    roomNode(&state, roomPlayerPath(room, index))
        .transaction(
            [me, change, gone](const db::Snapshot& current) -> std::optional<std::string> {
                // Parsing without exceptions turns malformed text into a value that is not an
                // object, so it is treated like a missing entry.
                auto entry = nlohmann::json::parse(current.json, nullptr, false);
                if (!current.exists || !entry.is_object() || entry.value("Name", std::string()) != me) {
                    *gone = true;
                    return std::nullopt;
                }
                change(entry);
                return entry.dump();
            },
            [gone, gameRef, room, index, me](const db::TransactionResult& result) {
                if (result.end == db::TransactionResult::End::Failed) {
                    Log::error("The progress push to " + room + " was not written: " + result.error);
                    return;
                }
                if (!*gone) return;
                Log::error("The room " + room + " has no entry " + std::to_string(index) + " for " + me +
                           ": back to the lobby");
                // The answer can come after the player has left or joined another room, so only a
                // room game still active on the same room is closed.
                if (RoomController* r = gameRef.get())
                    if (r->gameObject().activeInHierarchy() && r->watchedRoom() == room) r->Quitt_Because_Error();
            });
}

void Persistent::Send_ChabakaInfo() {
    const Ref<Persistent> self(this);
    updateOwnEntry(*this, [self](nlohmann::json& entry) {
        Persistent* state = self.get();
        Players player;
        // Returning here leaves the entry unchanged, and the helper writes it back as it was.
        if (!state || !fromJson(entry.dump(), player)) return;
        // The counts as they are when the write is made, so a push overtaken by
        // a later one still leaves the latest counts.
        player.Time = roomStampNow(state);
        if (const ChabakaInfo* now = state->Current_ChabakaInfo) {
            player.TotalCharacters = now->TotalCharacters;
            player.TotalCorrectCharacters = now->TotalCorrectCharacters;
        }
        state->This_Player = player;
        entry = nlohmann::json::parse(toJson(player));
    });
    Save_Rooms_Played();
}

void InstintiateCareaux::Send_TotalCorrectCharacters() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    // Fixed at the call, unlike the counts in Send_ChabakaInfo(), which are read when the change
    // runs.
    const int32_t points = PointsInThisChabaka;
    const Ref<Persistent> self(state);
    updateOwnEntry(*state, [self, points](nlohmann::json& entry) {
        entry["Time"] = roomStampNow(self.get());
        // Indexing creates chabakaInfo when the entry has none, and the entry's other fields stay
        // as the room holds them.
        entry["chabakaInfo"]["TotalCorrectCharacters"] = points;
    });
}

}  // namespace sahm
