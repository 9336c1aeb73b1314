// The room game: the joined room watched, the board started on its grid, scores, the win, replays and leaving.
#pragma once

#include "ads/RoomRewardListener.h"
#include "platform/db/Database.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "records/Room.h"
#include "rooms/RoomDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sahm {

class Chat_Manager;
class Demarage;
class InstintiateCareaux;
class LoobyManager;
class Scors_spawner;
class Winer_Controller;

class RoomController : public ComponentOf<RoomController, RoomRewardListener> {
public:
    db::Reference reference;
    std::string WinerName;
    int32_t WinerScore = 0;
    Ref<Demarage> demarage;
    Room RoomSelected;
    Chat ChatSelected;
    std::vector<Room> rooms;
    std::vector<std::string> Room_Closed, Room_Abondoned;
    ObjectRef LoobyPanel;
    std::vector<std::string> Resultat_Origine;
    bool Player_Leave_Room = false;
    bool Room_Updated = false;
    bool Chat_Updated = false;
    Ref<Scors_spawner> scors_Spawner;
    Ref<Winer_Controller> winer_Controller;
    Ref<InstintiateCareaux> instintiateCareaux;
    Ref<LoobyManager> loobyManager;
    Ref<Chat_Manager> chat_Manager;
    Ref<Button> Home_MenuSetting_Online;
    ObjectRef Rating_panel;
    ObjectRef Score_Panel;
    ObjectRef Chat_Panel;
    int32_t week = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void View_Rating_panel();
    // The home control leaves the room from now on (after the rating prompt).
    void homeLeavesRoom();
    void GetRoom();
    void GetChat();
    void RoomMana_ValueChanged(const db::Snapshot& node);
    void ChatMana_ValueChanged(const db::Snapshot& node);
    void xxx();
    void play();
    void Play_Again() override;
    void Send_GameFinish();
    void Request_Ads();
    void Force_Reset();
    void Quit_Room();
    void Delete_Room();
    void Quitt_Because_Error();

    // The key of the room whose notices this run of the room game takes.
    const std::string& watchedRoom() const { return watched_; }
    // The latest Game notice showed the room; false once it is gone.
    bool roomPresent() const { return present_; }

private:
    void startBoard(bool fromLobby);
    void backToLobby();
    bool gridHere() const;

    SubscriptionSlot game_, chat_;
    std::string watched_;
    bool present_ = false;
};

}  // namespace sahm
