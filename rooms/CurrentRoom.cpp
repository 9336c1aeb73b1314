/*
 * Draws one lobby room from the copy in Roma and takes the player into it. A subscription replaces
 * Roma and raises Room_Updated, and Update() does the redraw on its next call. A join goes from
 * JoinToRoom() through Verification_Double() to a database transaction, whose success raises
 * RoomJoined so that Update() opens the panels. While that transaction is pending, joining_ turns
 * away further presses and keeps redraws of an unfinished game from touching the join control.
 */
#include "rooms/CurrentRoom.h"

#include "chat/Chat_Manager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/CellCodes.h"
#include "records/RoomPaths.h"
#include "rooms/RoomController.h"
#include "rooms/RoomText.h"
#include "rooms/Winer_Controller.h"

#include <algorithm>

namespace sahm {

namespace {

// Every player of a full room may join at once: a join can lose a race to each
// of the others and still get in.
constexpr int kJoinAttempts = 64;

void setText(const Ref<Text>& widget, std::string text) {
    if (Text* t = widget.get()) t->text = std::move(text);
}

void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

}  // namespace

// The key has to be settled before GetRoom(), which builds the database path from it; the record's
// name serves only when no key was set. The first drawing uses Roma as it stands, without waiting
// for a notice.
void CurrentRoom::Start() {
    show(Clignotant, false);
    if (RoomKey.empty()) RoomKey = Roma.roomInfo.Name;
    Room_Name();
    Room_Creater();
    Update_Room();
    GetRoom();
}

void CurrentRoom::Room_Name() { setText(RoomNameText, firstCharacters(RoomKey, 10)); }

void CurrentRoom::Room_Creater() {
    Persistent* state = Persistent::instance(engine());
    const std::u32string letters = state ? state->Arabe : std::u32string();
    setText(Text0, "Created by: " + shownText(Roma.roomInfo.Admin, letters, std::string::npos));
}

// The callback holds a Ref instead of this and looks the view up on each notice, so one that
// arrives after the view is gone does nothing. The subscription is kept in game_.
void CurrentRoom::GetRoom() {
    const Ref<CurrentRoom> self(this);
    const std::string key = RoomKey;
    game_.hold(roomNode(Persistent::instance(engine()), roomGamePath(key)).onValue([self](const db::Snapshot& node) {
        if (CurrentRoom* view = self.get()) view->RoomManager_ValueChanged(node);
    }));
}

// The notice carries the node as it is after the change: using it spares a
// read per notice and can never put an older copy over a newer one.
void CurrentRoom::RoomManager_ValueChanged(const db::Snapshot& node) {
    if (!node.exists) return;  // removed: the lobby's next rebuild takes the view away
    Room record;
    // Parsed into a local record first, so a node that does not read as a room leaves the last
    // good Roma on display.
    if (!fromJson(node.json, record)) return;
    Roma = std::move(record);
    Room_Updated = true;
}

// Each flag is lowered before its work starts, so one raised again during that work is kept for
// the next call. The redraw comes before the entry when both are pending.
void CurrentRoom::Update() {
    if (Room_Updated) {
        Room_Updated = false;
        Update_Room();
    }
    if (RoomJoined) {
        RoomJoined = false;
        enterRoom();
    }
}

void CurrentRoom::Chabaka_Numbbers() {
    setText(Text1, "  Level: " + std::to_string(Roma.chabaka_Proposed.Level_Number));
    setText(Text2, "  Chabaka: " + std::to_string(Roma.chabaka_Proposed.Chabaka_Number));
    setText(Text3, "  Total: " + std::to_string(Roma.chabaka_Proposed.Total));
}

// Tells whether the local catalogue holds the grid the room names. The level and grid numbers come
// from the room record, so they are range-checked before they index anything. The letter count
// must match too: a room with Total 40 is not playable where the same position holds a grid of 38
// answer cells.
bool CurrentRoom::gridPlayableHere() const {
    Persistent* state = Persistent::instance(engine());
    if (!state) return false;
    const auto& levels = state->chabakaData.level;
    const int32_t level = Roma.chabaka_Proposed.Level_Number, grid = Roma.chabaka_Proposed.Chabaka_Number;
    if (level < 0 || size_t(level) >= levels.size() || grid < 0 || size_t(grid) >= levels[level].chabaka.size())
        return false;
    return CountAnswerCells(levels[level].chabaka[grid], false) == Roma.chabaka_Proposed.Total;
}

// Redraws everything from Roma in one of three states: won, open or full. During a pending join
// neither the open nor the full branch runs, so the button stays off as Verification_Double() left
// it, but a win reported meanwhile is still shown.
void CurrentRoom::Update_Room() {
    Chabaka_Numbbers();
    show(Clignotant, false);
    // The comparison is strict, so the earlier entry keeps a tie: scores 5, 9, 9 pick the second
    // player. An empty list leaves best null with a count of 0, and the name line below then
    // prints "Null!" without reading best.
    const Players* best = nullptr;
    for (const Players& p : Roma.players)
        if (!best || p.TotalCorrectCharacters > best->TotalCorrectCharacters) best = &p;
    const int32_t bestCount = best ? best->TotalCorrectCharacters : 0;
    Button* join = Join.get();
    if (Roma.player_Winer.onbe_player_finished) {
        if (Image* b = background.get()) b->sprite = W;
        if (join) join->interactable = false;
        setText(ButtonText, "");
        setText(HightScoreText, "Winner is :");
        show(Locker, true);
        show(Taj, true);
        show(Clignotant, false);
    } else {
        if (Image* b = background.get()) b->sprite = N;
        setText(HightScoreText, "Hignt Score :");
        show(Taj, false);
        if (Roma.roomInfo.playersCount < Roma.roomInfo.MaxPlayers && !joining_) {
            // A grid this copy of the game does not hold would leave the player
            // in front of an empty board.
            const bool playable = gridPlayableHere();
            if (join) join->interactable = playable;
            setText(ButtonText, playable ? "Join" : "");
            show(Locker, !playable);
            show(Clignotant, true);
            // Clignotant goes on with each redraw of an open room and later() puts it out after
            // 0.1 seconds, which makes a short flash.
            Invoke([this] { later(); }, 0.1);
        } else if (!joining_) {
            if (join) join->interactable = false;
            setText(ButtonText, "");
            show(Locker, true);
            show(Clignotant, false);
        }
    }
    setText(First_score, std::to_string(bestCount) + " / " + std::to_string(Roma.chabaka_Proposed.Total));
    Persistent* state = Persistent::instance(engine());
    const std::u32string letters = state ? state->Arabe : std::u32string();
    setText(first_Player, bestCount == 0 ? std::string("Null!") : shownText(best->Name, letters, 12));
    setText(CountText, std::to_string(Roma.roomInfo.playersCount) + "/" + std::to_string(Roma.roomInfo.MaxPlayers));
    // When this is the player's own room, the game controller's copy is brought up to date with
    // the same record.
    if (state && RoomKey == state->MyRoomName)
        if (RoomController* game = roomController.get()) game->RoomSelected = Roma;
}

void CurrentRoom::later() { show(Clignotant, false); }

// A quick test on the copy shown, which spares a transaction when the list already has 30 entries.
// It does not settle the join: the transaction repeats the test on the stored room and also
// compares playersCount with MaxPlayers.
void CurrentRoom::JoinToRoom() {
    if (joining_) return;
    if (Roma.players.size() < kMaxEntries) {
        Verification_Double();
        return;
    }
    Log::info("this room is full!");
    refuseJoin("");
}

// Turns the join control off with the given caption. The next Update_Room() that draws an open
// room undoes this, so a caller that also redraws must call this last.
void CurrentRoom::refuseJoin(const std::string& caption) {
    if (Button* join = Join.get()) join->interactable = false;
    setText(ButtonText, caption);
    show(Locker, true);
}

void CurrentRoom::Verification_Double() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    const std::string stamp = roomStampNow(state);
    players = Roma.players;
    std::string names = "Names in ALL = ";
    for (const Players& p : players) names += p.Name + " ";
    Log::info(names);
    const std::string me = state->UserName;
    const std::string key = RoomKey;
    const bool listed = std::any_of(players.begin(), players.end(), [&](const Players& p) { return p.Name == me; });
    // A player already in the list needs no second entry, so the room's key and grid are taken
    // over and the panels open at once, without a write.
    if (listed) {
        Log::info("this name exist in ALL");
        state->MyRoomName = key;
        state->chabaka_Proposed = Roma.chabaka_Proposed;
        enterRoom();
        return;
    }
    Log::info("this name not exist in ALL");
    // The copy shown may be old: the join is judged again on the room as it is
    // when written, so no other join, push, finish or reset is lost, and a
    // room never takes a 31st player.
    enum class Verdict { Join, Listed, Full, Won, Gone };
    // Shared by both callbacks, which outlive this call. The first one may run again after a lost
    // race, so each of its paths sets the verdict anew and the last run is the one that counts.
    auto verdict = std::make_shared<Verdict>(Verdict::Gone);
    // Raised before the transaction starts, so a notice arriving while it runs cannot switch the
    // button back on.
    joining_ = true;
    if (Button* join = Join.get()) join->interactable = false;
    const Ref<CurrentRoom> self(this);
    roomNode(state, roomGamePath(key)).transaction(
        [verdict, me, stamp](const db::Snapshot& current) -> std::optional<std::string> {
            Room room;
            if (!current.exists || !fromJson(current.json, room)) {
                *verdict = Verdict::Gone;
                return std::nullopt;
            }
            // Tested before the won and full cases, so a player who is already listed gets in even
            // if the game has ended or the places have gone since. Returning nothing gives up the
            // write.
            if (std::any_of(room.players.begin(), room.players.end(), [&](const Players& p) { return p.Name == me; })) {
                *verdict = Verdict::Listed;
                return std::nullopt;
            }
            if (room.player_Winer.onbe_player_finished) {
                *verdict = Verdict::Won;
                return std::nullopt;
            }
            // Two limits apply, the list's 30 entries and the room's own maximum. A room with 4 of
            // 4 players is full although its list is far from 30; at 3 of 4 the join is taken and
            // the count becomes 4.
            if (room.players.size() >= kMaxEntries || room.roomInfo.playersCount >= room.roomInfo.MaxPlayers) {
                *verdict = Verdict::Full;
                return std::nullopt;
            }
            // The entry and the count go into the same write, so other players do not see one
            // without the other.
            room.players.push_back(Players{me, stamp, 0, 0});
            room.roomInfo.playersCount += 1;
            *verdict = Verdict::Join;
            return toJson(room);
        },
        [self, verdict, key](const db::TransactionResult& result) {
            CurrentRoom* view = self.get();
            if (!view) return;
            // Lowered before anything else, because Update_Room() below leaves the join control
            // alone while it is set.
            view->joining_ = false;
            Persistent* state = Persistent::instance(view->engine());
            Room written;
            if (result.snapshot.exists) fromJson(result.snapshot.json, written);
            // There are two ways in: the new entry was written, or the write was given up because
            // the player was already listed.
            const bool enter = result.committed() || (result.end == db::TransactionResult::End::Aborted &&
                                                       *verdict == Verdict::Listed);
            if (enter && state) {
                view->Roma = written;
                state->MyRoomName = key;
                state->chabaka_Proposed = written.chabaka_Proposed;
                // Only the flag is raised here; Update() opens the panels, after any redraw that
                // is due.
                view->RoomJoined = true;
                return;
            }
            if (result.end == db::TransactionResult::End::Failed) {
                Log::error("The join of " + key + " was not written: " + result.error);
                view->refuseJoin("Retry");
                // "Retry" is a caption on a disabled button. The redraw after 3 seconds enables it
                // again if the room is still open and its grid playable.
                view->Invoke([self] {
                    if (CurrentRoom* v = self.get()) v->Update_Room();
                }, 3.0);
                return;
            }
            if (*verdict == Verdict::Full) Log::info("this room is full!");
            if (*verdict == Verdict::Gone) Log::warning("The room " + key + " is gone");
            if (result.snapshot.exists) view->Roma = written;
            // The order matters: the redraw may enable the button for a room that looks open, and
            // the refusal then switches it off until the next redraw.
            view->Update_Room();
            view->refuseJoin("");
        },
        kJoinAttempts);
}

void CurrentRoom::enterRoom() { openRoomPanels(chat_Manager.get(), roomController.get(), winerController.get()); }

}  // namespace sahm
