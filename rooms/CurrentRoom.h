// One room of the lobby: its grid, best player, player count and state, and the join control.
#pragma once

#include "platform/db/Database.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "records/Room.h"
#include "rooms/RoomDatabase.h"

#include <memory>
#include <string>
#include <vector>

namespace sahm {

class Chat_Manager;
class RoomController;
class Winer_Controller;

class CurrentRoom : public ComponentOf<CurrentRoom> {
public:
    // The most players a room's list takes.
    static constexpr size_t kMaxEntries = 30;

    Room Roma;
    Chat chat;
    Ref<Button> Join;
    Ref<Text> ButtonText;
    ObjectRef Locker;
    ObjectRef Taj;
    ObjectRef Clignotant;
    std::vector<Players> players;
    bool RoomJoined = false;
    Ref<Text> RoomNameText;
    Ref<Text> CountText;
    Ref<Text> HightScoreText;
    Ref<Text> Text0;
    Ref<Text> Text1, Text2, Text3;
    Ref<Text> first_Player;
    Ref<Text> First_score;
    std::shared_ptr<const Picture> N;
    std::shared_ptr<const Picture> W;
    Ref<Image> background;  // shows N or W
    Ref<RoomController> roomController;
    Ref<Winer_Controller> winerController;
    Ref<Chat_Manager> chat_Manager;
    db::Reference reference;
    bool Room_Updated = false;
    // The key the lobby listed this room under: every read and write goes there,
    // never to a name taken from the record.
    std::string RoomKey;

    void Start() override;
    void Update() override;

    void Room_Name();
    void Room_Creater();
    void GetRoom();
    void RoomManager_ValueChanged(const db::Snapshot& node);
    void Chabaka_Numbbers();
    void Update_Room();
    void later();
    void JoinToRoom();
    void Verification_Double();
    // Enters the room: chat cleared, the room game and the result panels on.
    void enterRoom();

private:
    void refuseJoin(const std::string& caption);
    bool gridPlayableHere() const;

    SubscriptionSlot game_;
    bool joining_ = false;
};

}  // namespace sahm
