/*
 * Keeps the list of room names in step with the database and draws one view for each room it can
 * read. Child notices edit the names, and a change to them calls Loader(), which reads every
 * listed room's record. Once all the reads have answered, finishReload() swaps the records in and
 * Instintiater() rebuilds the views. The loading arrays and counters are shared by the read
 * callbacks, so two reloads must never run together.
 */
#include "rooms/LoobyManager.h"

#include "chat/Chat_Manager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/RoomPaths.h"
#include "rooms/CurrentRoom.h"
#include "rooms/RoomController.h"
#include "rooms/Winer_Controller.h"

#include <algorithm>

namespace sahm {

void LoobyManager::OnEnable() {
    if (Persistent* state = Persistent::instance(engine())) state->loobyManager = Ref<LoobyManager>(this);
}

void LoobyManager::Start() { GetRanking(); }

void LoobyManager::GetRanking() {
    if (subscribed_) return;
    Persistent* state = Persistent::instance(engine());
    db::Reference lobby = roomNode(state, lobbyPath());
    if (!lobby.valid()) {
        Log::error("The lobby has no database to list the rooms from");
        return;
    }
    // Set only past the check above, so a call that found no database can be repeated later and
    // still subscribe.
    subscribed_ = true;
    const Ref<LoobyManager> self(this);
    removed_.hold(lobby.onChildRemoved([self](const db::Snapshot& child) {
        if (LoobyManager* m = self.get()) m->DatabaseManager_ChildRemoved(child);
    }));
    added_.hold(lobby.onChildAdded([self](const db::Snapshot& child) {
        if (LoobyManager* m = self.get()) m->DatabaseManager_ChildAdded(child);
    }));
}

void LoobyManager::DatabaseManager_ChildAdded(const db::Snapshot& child) {
    if (child.key.empty()) return;
    NewAdded = child.key;
    // A name already listed costs no reload, though NewAdded has been set to it by then.
    if (std::find(RoomsName.begin(), RoomsName.end(), child.key) != RoomsName.end()) return;
    RoomsName.push_back(child.key);
    Loader();
}

void LoobyManager::DatabaseManager_ChildRemoved(const db::Snapshot& child) {
    auto it = std::find(RoomsName.begin(), RoomsName.end(), child.key);
    if (it == RoomsName.end()) return;
    RoomsName.erase(it);
    Loader();
}

void LoobyManager::Loader() {
    if (reloading_) {
        again_ = true;
        return;
    }
    Persistent* state = Persistent::instance(engine());
    reloading_ = true;
    again_ = false;
    // Read callbacks carry this number and drop their answer when it is no longer the current one.
    const uint64_t generation = ++generation_;
    reference = state && state->database ? state->database->root() : db::Reference();
    // This reload's own array, sized to the names it reads; it replaces `room`
    // only when every read is back, so nothing writes past what it sized.
    loadingKeys_ = RoomsName;
    // The slots start empty and keep their index, so a read that fails leaves a gap and the other
    // records stay beside their own key.
    loading_.assign(loadingKeys_.size(), std::nullopt);
    pending_ = int(loadingKeys_.size());
    // With no names there is no read whose answer could end the reload, so it ends here and the
    // old views are cleared.
    if (pending_ == 0) {
        finishReload();
        return;
    }
    next_ = 0;
    // With 20 names this starts eight reads and each answer starts one more; with 3 names the last
    // five calls return at the bounds check.
    for (int i = 0; i < kReadsInFlight; ++i) readNext(state, generation);
}

// A few reads at a time: the list fills in a few round trips without the
// client opening a connection per room.
void LoobyManager::readNext(Persistent* state, uint64_t generation) {
    if (next_ >= loadingKeys_.size()) return;
    const size_t i = next_++;
    const Ref<LoobyManager> self(this);
    roomNode(state, roomGamePath(loadingKeys_[i])).get([self, generation, i](const db::ReadResult& read) {
        LoobyManager* m = self.get();
        if (!m || generation != m->generation_ || i >= m->loading_.size()) return;
        Room record;
        if (read.ok && read.snapshot.exists && fromJson(read.snapshot.json, record)) {
            Log::error(record.roomInfo.Name + " New Room Added");
            m->loading_[i] = std::move(record);
        } else {
            Log::warning("The lobby could not read the room " + m->loadingKeys_[i] +
                         (read.ok ? std::string(": it has no game") : ": " + read.error));
        }
        // Counts answers, failed ones included, so one unreadable room cannot keep the reload
        // open.
        if (--m->pending_ == 0) {
            m->finishReload();
            return;
        }
        m->readNext(Persistent::instance(m->engine()), generation);
    });
}

void LoobyManager::finishReload() {
    // Must be lowered before Loader() is called below, which would otherwise only set again_ and
    // return, leaving the list stuck.
    reloading_ = false;
    if (again_) {
        Loader();
        return;
    }
    room = std::move(loading_);
    roomKeys = std::move(loadingKeys_);
    loading_.clear();
    loadingKeys_.clear();
    ++reloadsFinished_;
    Instintiater();
}

// The old views go before the template is looked up, so a missing template leaves an empty list,
// not a stale one.
void LoobyManager::Instintiater() {
    for (const ObjectRef& view : roomInstintiated) Destroy(view);
    roomInstintiated.clear();
    GameObject* templ = RoomTemplate.get();
    CurrentRoom* view = templ ? templ->GetComponent<CurrentRoom>() : nullptr;
    if (!view) return;
    for (size_t i = 0; i < room.size(); ++i) {
        if (!room[i]) continue;
        view->Roma = *room[i];
        view->RoomKey = roomKeys[i];
        view->roomController = roomController;
        view->winerController = winer_Controller;
        view->chat_Manager = chat_Manager;
        // The copy takes the fields as the template's component holds them now, so they are filled
        // in before this call on each turn.
        ObjectRef copy = Instantiate(RoomTemplate, parent);
        if (GameObject* object = copy.get()) {
            object->SetActive(true);
            object->name = "Room " + roomKeys[i];
        }
        roomInstintiated.push_back(copy);
    }
}

}  // namespace sahm
