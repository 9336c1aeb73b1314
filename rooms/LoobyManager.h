// The lobby's room list: the names under "Lobby5" kept in step with the database, and one view per room.
#pragma once

#include "platform/db/Database.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "records/Room.h"
#include "rooms/RoomDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sahm {

class Chat_Manager;
class Persistent;
class RoomController;
class Winer_Controller;

class LoobyManager : public ComponentOf<LoobyManager> {
public:
    std::vector<std::string> RoomsName;
    // The records of the latest finished reload, one per name it read, in the
    // same order; a room that could not be read has no record (and no view).
    std::vector<std::optional<Room>> room;
    std::vector<std::string> roomKeys;  // the name each slot of `room` was read for
    std::vector<ObjectRef> roomInstintiated;
    ObjectRef RoomTemplate;
    ObjectRef parent;
    Ref<RoomController> roomController;
    Ref<Winer_Controller> winer_Controller;
    Ref<Chat_Manager> chat_Manager;
    db::Reference reference;
    std::string NewAdded;

    void OnEnable() override;
    void Start() override;

    void GetRanking();
    void DatabaseManager_ChildAdded(const db::Snapshot& child);
    void DatabaseManager_ChildRemoved(const db::Snapshot& child);
    // One reload at a time: a notice that comes during one asks for another
    // when it ends, so a burst of notices costs one or two reloads, not one each.
    void Loader();
    void Instintiater();

    bool reloading() const { return reloading_; }
    int reloadsFinished() const { return reloadsFinished_; }

private:
    static constexpr int kReadsInFlight = 8;
    void finishReload();
    void readNext(Persistent* state, uint64_t generation);

    SubscriptionSlot added_, removed_;
    bool subscribed_ = false;
    bool reloading_ = false;
    bool again_ = false;
    uint64_t generation_ = 0;
    int pending_ = 0;
    size_t next_ = 0;
    int reloadsFinished_ = 0;
    std::vector<std::optional<Room>> loading_;
    std::vector<std::string> loadingKeys_;
};

}  // namespace sahm
