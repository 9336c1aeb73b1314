/*
 * Shows the result of a won room and lets the winner restart it on another grid.
 * Seppart_Winer_Losser picks the panel by comparing the winner's name with the local user's.
 * Resetation chooses the grid, and SendRoom writes it in a transaction that checks the win again
 * on the stored room.
 */
#include "rooms/Winer_Controller.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/RoomPaths.h"
#include "rooms/Distributeur_Controller.h"
#include "rooms/RoomController.h"
#include "rooms/RoomDatabase.h"
#include "rooms/Scors_spawner.h"

namespace sahm {

namespace {

// Tests the whole hierarchy, so a panel that is active under a hidden parent counts as not shown.
bool shown(const ObjectRef& object) { return object && object->activeInHierarchy(); }

void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

// A new grid: every entry counts from 0 of its letters, the win is undone and
// the winner's name stays.
void resetTo(Room& room, const Chabaka_proposed& grid) {
    room.chabaka_Proposed = grid;
    for (Players& p : room.players) {
        p.TotalCharacters = grid.Total;
        p.TotalCorrectCharacters = 0;
    }
    room.player_Winer.onbe_player_finished = false;
    room.player_Winer.Time.clear();
    room.player_Winer.WinerScore = 0;
}

}  // namespace

// Without the state or the room controller the names cannot be compared, and the other player's
// panel is shown.
void Winer_Controller::Seppart_Winer_Losser() {
    if (Scors_spawner* scores = scors_Spawner.get()) show(scores->gameObject(), false);
    show(chat_panel, false);
    Persistent* state = Persistent::instance(engine());
    RoomController* game = roomController.get();
    if (state && game && game->WinerName == state->UserName)
        WinerIsMe();
    else
        WinerIsOther();
}

void Winer_Controller::WinerIsMe() {
    // A panel already on screen is left alone, so repeated calls do not rewrite its text.
    if (shown(Winer_Panel)) return;
    RoomController* game = roomController.get();
    if (Text* t = Text_Winer_Panel.get()) t->text = "Mr: " + (game ? game->WinerName : std::string());
    show(Winer_Panel, true);
}

void Winer_Controller::WinerIsOther() {
    if (shown(Losser_Panel)) return;
    RoomController* game = roomController.get();
    if (Text* t = Text_Losser_Panel.get()) t->text = "Mr: " + (game ? game->WinerName : std::string());
    show(Losser_Panel, true);
}

void Winer_Controller::Resetation() {
    Persistent::ClassWide& wide = Persistent::shared(engine());
    if (!wide.Reset_Ready) return;
    // Used up before the remaining checks, so a repeated call stops above until the flag is set
    // again.
    wide.Reset_Ready = false;
    Persistent* state = Persistent::instance(engine());
    RoomController* game = roomController.get();
    if (!state || !game) return;
    const Chabaka_proposed played = game->RoomSelected.chabaka_Proposed;
    const auto grid = chooseRoomGrid(state->chabakaData, played);
    // With no grid to offer, nothing is written and the finished room stays as it is.
    if (!grid) return;
    Log::info("RDM_Lavel =: " + std::to_string(grid->Level_Number));
    Log::info("RDM_Chabaka =: " + std::to_string(grid->Chabaka_Number));
    // A copy, so RoomSelected itself is not altered by the reset.
    Room room = game->RoomSelected;
    resetTo(room, *grid);
    SendRoom(room);
}

// The reset is made again on the room as it is when written, so a player who
// joined or pushed since the winner's copy keeps the entry, now zeroed.
void Winer_Controller::SendRoom(const Room& NewRoom) {
    // Of NewRoom only the grid is used; players and winner come from the stored room.
    Persistent* state = Persistent::instance(engine());
    RoomController* game = roomController.get();
    if (!state || !game) return;
    // Name and grid are captured by value because the transaction's function can run after this
    // method has returned.
    const std::string me = state->UserName;
    const Chabaka_proposed grid = NewRoom.chabaka_Proposed;
    roomNode(state, roomGamePath(game->watchedRoom()))
        .transaction(
            [me, grid](const db::Snapshot& current) -> std::optional<std::string> {
                Room room;
                if (!current.exists || !fromJson(current.json, room)) return std::nullopt;
                // The room must still be won, and by this user. Once a reset is written the
                // finished flag is false, so a second one finds nothing to do and cannot swap the
                // grid again.
                if (!room.player_Winer.onbe_player_finished || room.player_Winer.WinerName != me) return std::nullopt;
                resetTo(room, grid);
                return toJson(room);
            },
            [](const db::TransactionResult& result) {
                // Only a failure is logged; a reset given up by the checks above passes silently.
                if (result.end == db::TransactionResult::End::Failed)
                    Log::error("The reset was not written: " + result.error);
            });
}

}  // namespace sahm
