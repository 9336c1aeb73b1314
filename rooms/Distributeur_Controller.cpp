/*
 * Picks a grid for a new room, writes the room to the database and opens it for its creator.
 * Distributeur() chooses the grid and hands over to SendRoom(), whose result goes back to the form
 * as created() or refuse(). Success also raises RoomSended, and the next Update() switches the
 * chat, game and result objects on.
 */
#include "rooms/Distributeur_Controller.h"

#include "chat/Chat_Manager.h"
#include "flow/Persistent.h"
#include "flow/Play_Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/CellCodes.h"
#include "records/RoomPaths.h"
#include "rooms/Looby.h"
#include "rooms/RoomController.h"
#include "rooms/RoomDatabase.h"
#include "rooms/Winer_Controller.h"

namespace sahm {

// Draws up to eight times and stops at the first grid that differs from avoid in level or number.
// With avoid at level 2, grid 5, a draw of 2/5 is repeated and 2/6 is taken. If all eight draws
// hit avoid, the last is returned anyway, so a catalogue with a single choice still yields a grid.
std::optional<Chabaka_proposed> chooseRoomGrid(const ChabakaData& catalogue, std::optional<Chabaka_proposed> avoid) {
    std::optional<Chabaka_proposed> chosen;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int32_t level = 0, grid = 0;
        if (!drawRandomGrid(catalogue, level, grid)) return std::nullopt;
        // The answer cell count travels with the room, and CurrentRoom compares it with its own
        // catalogue before offering the join.
        chosen = Chabaka_proposed{level, grid, CountAnswerCells(catalogue.level[level].chabaka[grid], false)};
        if (!avoid || avoid->Level_Number != level || avoid->Chabaka_Number != grid) break;
    }
    return chosen;
}

void Distributeur_Controller::Distributeur() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    const auto grid = chooseRoomGrid(state->chabakaData);
    if (!grid) {
        Log::error("No room can be made: the catalogue holds no grid");
        if (Looby* form = looby.get()) form->refuse("Name!!!");
        return;
    }
    Room_To_Creat.chabaka_Proposed = *grid;
    state->chabaka_Proposed = *grid;
    SendRoom(Room_To_Creat);
}

void Distributeur_Controller::SendRoom(Room room) {
    Persistent* state = Persistent::instance(engine());
    // A new room starts without a winner, whatever the record passed in carries.
    room.player_Winer = Player_Winer{};
    const std::string key = room.roomInfo.Name;
    // Created only if absent: of two players creating one name together, one
    // gets the room and the other the "Exist!!!" refusal, never a replaced room.
    const std::string node = std::string("{\"Game\":") + toJson(room) + "}";
    const Ref<Distributeur_Controller> self(this);
    roomNode(state, roomPath(key)).setJsonIf(db::absentVersion, node, [self, key, room](const db::ConditionalResult& result) {
        Distributeur_Controller* d = self.get();
        if (!d) return;
        Looby* form = d->looby.get();
        if (result.status == db::Commit::Conflict) {
            Log::error("sorry! this name exist ");
            if (form) form->refuse("Exist!!!");
            return;
        }
        if (result.status == db::Commit::Failed) {
            Log::error("The room " + key + " was not created: " + result.error);
            if (form) form->refuse("Error!!!");
            return;
        }
        if (Persistent* state = Persistent::instance(d->engine())) {
            state->MyRoomName = key;
            state->chabaka_Proposed = room.chabaka_Proposed;
        }
        // Set before RoomSended is raised, so the controller already has the room when Update()
        // restarts its object.
        if (RoomController* game = d->roomController.get()) game->RoomSelected = room;
        if (form) form->created();
        d->RoomSended = true;
        Log::info("Room Created");
    });
}

void Distributeur_Controller::Update() {
    if (!RoomSended) return;
    RoomSended = false;
    if (Chat_Manager* chat = chat_Manager.get()) {
        chat->gameObject().SetActive(true);
        chat->Destroy_Chat();
    }
    if (RoomController* game = roomController.get()) {
        // Switching on an object that is already active changes nothing, so it goes off first to
        // get a fresh activation.
        game->gameObject().SetActive(false);
        game->gameObject().SetActive(true);
    }
    if (Winer_Controller* result = winer_Controller.get()) result->gameObject().SetActive(true);
}

}  // namespace sahm
