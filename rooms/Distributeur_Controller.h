// The grid a room plays, chosen at creation and at reset, and the creation write.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "records/Catalogue.h"
#include "records/Room.h"

#include <cstdint>
#include <optional>

namespace sahm {

class Chat_Manager;
class Looby;
class RoomController;
class Winer_Controller;

// A grid every player of a room can be given: a random level, a grid other
// than the first (and other than the last of the last level), and its letter
// count. Nothing when the catalogue is empty. `avoid` is redrawn a few times,
// so a reset does not hand back the grid just played.
std::optional<Chabaka_proposed> chooseRoomGrid(const ChabakaData& catalogue,
                                               std::optional<Chabaka_proposed> avoid = std::nullopt);

class Distributeur_Controller : public ComponentOf<Distributeur_Controller> {
public:
    bool RoomSended = false;
    Ref<RoomController> roomController;
    Ref<Winer_Controller> winer_Controller;
    Ref<Chat_Manager> chat_Manager;
    Room Room_To_Creat;
    int32_t RDM_Lavel = 0, RDM_Chabaka = 0;
    // The form the room came from, told when its name turns out to be taken.
    Ref<Looby> looby;

    void Update() override;

    void Distributeur();
    void SendRoom(Room room);
};

}  // namespace sahm
