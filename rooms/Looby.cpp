/*
 * Handles the form that creates a room. CreatRoom() checks and capitalizes the name,
 * verification_Double() builds the room with its creator as first player, and the distributor
 * chooses the grid and writes it. The outcome comes back through refuse() or created(), which both
 * use the name field and the button.
 */
#include "rooms/Looby.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "rooms/Distributeur_Controller.h"
#include "rooms/LoobyManager.h"
#include "rooms/RoomDatabase.h"
#include "rooms/RoomText.h"

#include <algorithm>

namespace sahm {

void Looby::CreatRoom() {
    if (Demarage* d = demarage.get()) {
        Demarage::show(d->Chat_Panel, false);
        Demarage::show(d->score_Panel, false);
    }
    InputField* field = RoomName.get();
    if (!field) return;
    const std::string problem = roomNameProblem(field->text());
    if (!problem.empty()) {
        // Nothing is written: a name the database cannot take as a key would
        // address no room, or worse another node.
        if (!field->text().empty()) Log::info("Room name refused: it " + problem);
        refuse("Name!!!");
        return;
    }
    // Written back before the duplicate check, which reads the name from the field again.
    field->setTextWithoutNotify(capitalizeRoomName(field->text()));
    verification_Double();
}

void Looby::verification_Double() {
    Persistent* state = Persistent::instance(engine());
    InputField* field = RoomName.get();
    if (!state || !field) return;
    const std::string stamp = roomStampNow(state);
    const std::string name = field->text();
    const LoobyManager* lobby = loobyManager.get();
    // An early answer from the lobby's list, which may lag behind the database; the
    // create-if-absent write in SendRoom() has the last word.
    if (lobby && std::find(lobby->RoomsName.begin(), lobby->RoomsName.end(), name) != lobby->RoomsName.end()) {
        Log::error("sorry! this name exist ");
        refuse("Exist!!!");
        return;
    }
    // 30 places with 1 taken, matching the single entry in players below.
    roomInfo = RoomInfo{name, state->UserName, 30, 1};
    players = {Players{state->UserName, stamp, 0, 0}};
    Room room;
    room.roomInfo = roomInfo;
    room.players = players;
    Distributeur_Controller* distributor = distributeur_Controller.get();
    if (!distributor) return;
    if (button.get()) button->interactable = false;
    distributor->Room_To_Creat = room;
    // Has to be set before Distributeur(), which reports a refusal through it.
    distributor->looby = Ref<Looby>(this);
    distributor->gameObject().SetActive(true);
    distributor->Distributeur();
}

void Looby::refuse(const std::string& message) {
    if (Button* b = button.get()) b->interactable = false;
    if (InputField* field = RoomName.get()) field->setTextWithoutNotify(message);
    // A new refusal restarts the 3 seconds: after refusals at 0 and 2 seconds the message is
    // cleared at 5, not at 3.
    CancelInvoke(laterCall_);
    laterCall_ = Invoke([this] { later(); }, 3.0);
}

void Looby::created() {
    if (InputField* field = RoomName.get()) field->setTextWithoutNotify("");
    if (Button* b = button.get()) b->interactable = true;
}

void Looby::later() {
    InputField* field = RoomName.get();
    if (field) {
        if (Text* placeholder = field->placeholder.get()) placeholder->text = "Room Name...";
        field->setTextWithoutNotify("");
    }
    if (Button* b = button.get()) b->interactable = true;
}

}  // namespace sahm
