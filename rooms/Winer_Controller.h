// The result panels of a won room, and the winner's reset of the room to a new grid.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "records/Room.h"

namespace sahm {

class InstintiateCareaux;
class RoomController;
class Scors_spawner;
class Tween_Winer;

// Seppart_Winer_Losser is the entry for showing a result, Resetation the one for starting over.
class Winer_Controller : public ComponentOf<Winer_Controller> {
public:
    Players this_player;
    ObjectRef Winer_Panel;
    Ref<Text> Text_Winer_Panel;
    ObjectRef Winer_Reset_Button;
    ObjectRef Winer_Replay_Button;
    ObjectRef Losser_Panel;
    Ref<Text> Text_Losser_Panel;
    ObjectRef Message1_Text;
    ObjectRef Message2_Text;
    ObjectRef Losser_Replay_Button;
    ObjectRef ChabakaPanel, GrandChabakaPanel;
    Ref<InstintiateCareaux> instintiateCareaux;
    ObjectRef LoobyPanel_Object;
    Ref<Tween_Winer> tween_Winer;
    // Source of the winner's name, the played room and the watched path; without it nothing is
    // reset.
    Ref<RoomController> roomController;
    ObjectRef chat_panel;
    // Its object is hidden, like chat_panel, before a result panel appears.
    Ref<Scors_spawner> scors_Spawner;

    void Seppart_Winer_Losser();
    void WinerIsMe();
    void WinerIsOther();
    // Does nothing unless the shared Reset_Ready flag is set.
    void Resetation();
    void SendRoom(const Room& NewRoom);
};

}  // namespace sahm
