// The cleanup run from the lobby's way back: rooms won long ago or left by every player are removed.
#pragma once

#include "platform/db/Database.h"
#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "records/Room.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sahm {

class Demarage;
class LoobyManager;

// What the cleanup makes of one room node, read as it is now.
enum class RoomVerdict { Keep, Closed, NotYet, Abondoned };
struct RoomJudgement {
    RoomVerdict verdict = RoomVerdict::Keep;
    std::string entry;  // the work-list text, empty for a won room kept
};
// `node` is the room node (its "Game" and "Chat"); a node without a game or
// without entries has no players, so it goes as abandoned. An entry whose time
// does not read is not counted as away or present; a won room whose finish
// time does not read is judged as not won, so it still goes in time.
RoomJudgement judgeRoom(const std::string& key, const db::Snapshot& node, std::chrono::system_clock::time_point now,
                        int32_t winningDelay, int32_t abandonedDelay);

class Rooms_Inactive_Deleter : public ComponentOf<Rooms_Inactive_Deleter> {
public:
    std::vector<Room> rooms;
    std::vector<std::string> RoomsName;
    std::vector<std::string> Room_Closed;
    std::vector<std::string> Room_Abondoned;
    Ref<LoobyManager> loobyManager;
    Ref<Demarage> demarage;
    db::Reference reference;
    ObjectRef Wait_Panel;
    std::string Date;
    int32_t Jour = 0, Mois = 0, Ans = 0, Hour = 0, Minute = 0;
    std::chrono::system_clock::time_point currentDate;

    void OnEnable() override;
    void OnDisable() override;

    void Chek_Closed_rooms();
    void Chek_Abandoned_rooms();
    Task Delete_Rooms();
    void Delete_Room();

    bool running() const { return running_; }

private:
    Task run();
    Task removeDue(const std::vector<std::string>& list, const char* verdict);

    // The fresh copy of each room, with the version its removal is conditional on.
    struct Fresh {
        std::string key;
        db::Snapshot node;
        std::string version;
    };
    std::vector<Fresh> fresh_;
    bool running_ = false;
};

}  // namespace sahm
