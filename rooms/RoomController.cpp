/*
 * Runs the game in the joined room, from its database notices to the panels the player sees. A
 * readable notice stores its record and raises a flag; Update() lowers the flag and, for the game,
 * calls xxx(), which picks the next step from the record and from the panels now active. A missing
 * room node, a missing own entry or an unknown grid sends the player back to the lobby. OnEnable()
 * must fix the room key before it subscribes, because the paths and the check in each callback
 * rest on it.
 */
#include "rooms/RoomController.h"

#include "ads/AdManager.h"
#include "board/InstintiateCareaux.h"
#include "chat/Chat_Manager.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/RdmPref.h"
#include "flow/WeekOfYear.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/CellCodes.h"
#include "records/RoomPaths.h"
#include "rooms/LoobyManager.h"
#include "rooms/Scors_spawner.h"
#include "rooms/Winer_Controller.h"

#include <nlohmann/json.hpp>

namespace sahm {

namespace {

// A panel that is active itself but sits under an inactive parent counts as not shown.
bool shown(const ObjectRef& object) { return object && object->activeInHierarchy(); }

void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

}  // namespace

void RoomController::Awake() { week = weekOfYear(clock::localNow()); }

void RoomController::OnEnable() {
    Persistent* state = Persistent::instance(engine());
    if (state) state->roomController = Ref<RoomController>(this);
    if (Button* home = Home_MenuSetting_Online.get()) {
        // From week 17 on, until the stored answer is "Rated", the home control opens the rating
        // panel and does not leave the room; in week 16 it still leaves directly.
        if (engine().prefs.GetString("Rate") != "Rated" && week > 16) {
            // Cleared first, because OnEnable() can run many times and each run would add one more
            // handler.
            home->onClick.RemoveAllListeners();
            home->onClick.AddListener([self = Ref<RoomController>(this)] {
                if (RoomController* r = self.get()) r->View_Rating_panel();
            });
        } else {
            homeLeavesRoom();
        }
    }
    // A flag raised for another room, or before this entry, is not this room's.
    Room_Updated = false;
    Chat_Updated = false;
    present_ = true;
    // Kept for the whole run, so a later change of MyRoomName does not move the subscriptions, the
    // win claim or the removal to another room.
    watched_ = state ? state->MyRoomName : std::string();
    GetRoom();
    GetChat();
}

// Ends both subscriptions, so a room that was left sends no more notices here; OnEnable() makes
// new ones.
void RoomController::OnDisable() {
    game_.end();
    chat_.end();
    Persistent::shared(engine()).Reset_Ready = false;
}

void RoomController::View_Rating_panel() { show(Rating_panel, true); }

void RoomController::homeLeavesRoom() {
    Button* home = Home_MenuSetting_Online.get();
    if (!home) return;
    home->onClick.RemoveAllListeners();
    home->onClick.AddListener([self = Ref<RoomController>(this)] {
        if (RoomController* r = self.get()) r->Quit_Room();
    });
}

void RoomController::GetRoom() {
    const Ref<RoomController> self(this);
    const std::string key = watched_;
    // The callback keeps the key it was made for, and a notice still on its way from an earlier
    // room fails the comparison.
    game_.hold(roomNode(Persistent::instance(engine()), roomGamePath(key)).onValue([self, key](const db::Snapshot& node) {
        RoomController* r = self.get();
        if (r && key == r->watched_) r->RoomMana_ValueChanged(node);
    }));
}

void RoomController::GetChat() {
    // Emptied first so the last room's messages cannot be shown in this one.
    ChatSelected = Chat{};
    const Ref<RoomController> self(this);
    const std::string key = watched_;
    chat_.hold(roomNode(Persistent::instance(engine()), roomChatPath(key)).onValue([self, key](const db::Snapshot& node) {
        RoomController* r = self.get();
        if (r && key == r->watched_) r->ChatMana_ValueChanged(node);
    }));
}

// The notices carry the node as it is after the change; reading it again would
// cost a request per change and could land an older copy over a newer one.
void RoomController::RoomMana_ValueChanged(const db::Snapshot& node) {
    Log::info(node.key);
    if (!node.exists) {
        present_ = false;
        Log::warning("The room " + watched_ + " is gone");
        Quitt_Because_Error();
        return;
    }
    Room record;
    // A record that cannot be read is passed over: RoomSelected keeps the last good one and no
    // update is flagged.
    if (!fromJson(node.json, record)) return;
    RoomSelected = std::move(record);
    present_ = true;
    Log::error(watched_ + " Room Updated");
    // Several notices before the next Update() lead to one pass over the newest record.
    Room_Updated = true;
}

void RoomController::ChatMana_ValueChanged(const db::Snapshot& node) {
    Log::info(node.key);
    Chat chat;
    // A missing chat node means an empty chat here, whereas a missing Game node ends the room.
    if (node.exists && !fromJson(node.json, chat)) return;
    ChatSelected = std::move(chat);
    Log::error(watched_ + " Chat Updated");
    Chat_Updated = true;
}

void RoomController::Update() {
    if (Room_Updated) {
        // Lowered before the call, so a flag raised while xxx() runs is kept for the next
        // Update().
        Room_Updated = false;
        xxx();
    }
    if (Chat_Updated) {
        Chat_Updated = false;
        if (Chat_Manager* chat = chat_Manager.get()) {
            chat->gameObject().SetActive(true);
            if (!ChatSelected.Messages.empty()) chat->Update_Chat(ChatSelected);
        }
    }
}

// Applies the newest room record. The tests run in a fixed order: own entry missing, lobby still
// shown, someone finished, game still running, and last a result panel left open on a room that no
// longer has a finisher.
void RoomController::xxx() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    Persistent::ClassWide& wide = Persistent::shared(engine());
    state->chabaka_Proposed = RoomSelected.chabaka_Proposed;
    wide.Total = RoomSelected.chabaka_Proposed.Total;
    wide.Winer_Name = RoomSelected.player_Winer.WinerName;

    Resultat_Origine.clear();
    bool listed = false;
    for (size_t i = 0; i < RoomSelected.players.size(); ++i) {
        const Players& p = RoomSelected.players[i];
        // A player P1 with 12 correct characters gives "P1/12".
        Resultat_Origine.push_back(p.Name + "/" + std::to_string(p.TotalCorrectCharacters));
        if (p.Name == state->UserName) {
            state->This_Player = p;
            // updateOwnEntry() uses this index to address the entry, so it is renewed with each
            // record. If a name is listed twice, the last one counts.
            state->Order_Player = int32_t(i);
            wide.Score = p.TotalCorrectCharacters;
            listed = true;
        }
    }
    if (!listed) {
        // Without an entry of its own the player's progress has nowhere to go;
        // writing it at an old index would overwrite someone else.
        Log::error("The room " + watched_ + " lists no entry for " + state->UserName + ": back to the lobby");
        Quitt_Because_Error();
        return;
    }
    // The lobby panel still being active marks a player who has just joined, so this pass only
    // starts the board.
    if (shown(LoobyPanel)) {
        play();
        return;
    }
    if (Scors_spawner* scores = scors_Spawner.get()) scores->Update_Scores();
    Winer_Controller* result = winer_Controller.get();
    if (RoomSelected.player_Winer.onbe_player_finished) {
        WinerName = RoomSelected.player_Winer.WinerName;
        WinerScore = RoomSelected.player_Winer.WinerScore;
        // Only the first finisher may reset the room.
        if (WinerName != state->UserName) wide.Reset_Ready = false;
        if (result) result->Seppart_Winer_Losser();
        return;
    }
    const bool winnerShown = result && shown(result->Winer_Panel);
    const bool loserShown = result && shown(result->Losser_Panel);
    if (!winnerShown && !loserShown) {
        const Players& me = state->This_Player;
        // The entry may still hold the last grid's count until the first push of
        // the new one: the board's own record must be complete too.
        const ChabakaInfo* board = state->Current_ChabakaInfo;
        // The total must not be 0, since a board record just cleared would pass the comparison as
        // 0 of 0.
        const bool boardDone = board && board->TotalCharacters != 0 &&
                               board->TotalCorrectCharacters >= board->TotalCharacters;
        // Both the room's entry and the local board must be complete: an entry at 40 of 40 with
        // the board at 0 of 40 claims nothing.
        if (me.TotalCorrectCharacters != 0 && me.TotalCharacters != 0 &&
            me.TotalCorrectCharacters >= me.TotalCharacters && boardDone)
            Send_GameFinish();
        return;
    }
    // Here a result panel is up but the record names no finisher, so the room has been reset and a
    // replay is offered.
    InstintiateCareaux* board = instintiateCareaux.get();
    if (winnerShown) {
        // The reset button being visible marks the first pass after the reset; hiding it keeps
        // later notices from clearing the board again.
        if (shown(result->Winer_Reset_Button)) {
            if (Text* t = result->Text_Winer_Panel.get()) t->text = "Mr: " + WinerName;
            show(result->Winer_Reset_Button, false);
            if (board) board->ClearBoard();
        }
        show(result->Winer_Replay_Button, true);
    } else {
        // On the loser's side the replay button still being hidden marks the first pass, and
        // showing it below ends that state.
        if (!shown(result->Losser_Replay_Button)) {
            if (Text* t = result->Text_Losser_Panel.get()) t->text = "Mr: " + WinerName;
            show(result->Message1_Text, false);
            if (board) board->ClearBoard();
        }
        show(result->Message2_Text, true);
        show(result->Losser_Replay_Button, true);
    }
}

// The numbers come from the room record, so they are checked against the local catalogue. With 3
// levels, 0 to 2 pass; the level is tested first because the grid test indexes with it.
bool RoomController::gridHere() const {
    Persistent* state = Persistent::instance(engine());
    if (!state) return false;
    const auto& levels = state->chabakaData.level;
    const int32_t level = RoomSelected.chabaka_Proposed.Level_Number;
    const int32_t grid = RoomSelected.chabaka_Proposed.Chabaka_Number;
    return level >= 0 && size_t(level) < levels.size() && grid >= 0 && size_t(grid) < levels[level].chabaka.size();
}

// Starts the board for a first join and for a replay. Only a join hides the lobby panel, and only
// a replay clears the stored progress.
void RoomController::startBoard(bool fromLobby) {
    Persistent* state = Persistent::instance(engine());
    Demarage* d = demarage.get();
    if (!state || !d) return;
    // Checked before any panel changes, so an unknown grid never leaves a half-opened board.
    if (!gridHere()) {
        Log::error("The room's grid " + std::to_string(RoomSelected.chabaka_Proposed.Chabaka_Number) + " of level " +
                   std::to_string(RoomSelected.chabaka_Proposed.Level_Number) + " is not in this catalogue");
        Quitt_Because_Error();
        return;
    }
    if (fromLobby) show(LoobyPanel, false);
    show(Score_Panel, false);
    show(Chat_Panel, false);
    if (Winer_Controller* result = winer_Controller.get()) {
        if (shown(result->Winer_Panel))
            show(result->Winer_Panel, false);
        else if (shown(result->Losser_Panel))
            show(result->Losser_Panel, false);
    }
    state->typeChabaka = Persistent::TypeChabaka::OnLine;
    Demarage::ClassWide& wide = Demarage::shared(engine());
    wide.LevelNumber = RoomSelected.chabaka_Proposed.Level_Number;
    wide.ChabakaNumber = RoomSelected.chabaka_Proposed.Chabaka_Number;
    if (!fromLobby) {
        // A new game after a reset: the same grid may come back the same day,
        // and its letters from the last game must not finish it at once.
        state->Find_Current_ChabakaInfo();
        if (state->Current_ChabakaInfo) *state->Current_ChabakaInfo = ChabakaInfo{};
    }
    Demarage::show(d->GrandChabakaPanel, true);
    Demarage::show(d->Menu1, false);
    if (RdmPref* opener = d->rdmPref.get()) opener->SetupPref();
}

void RoomController::play() { startBoard(true); }

void RoomController::Play_Again() {
    // Takes back the registration made in Request_Ads() before the new game starts.
    if (AdManager* ads = AdManager::instance(engine())) ads->roomController = nullptr;
    startBoard(false);
}

void RoomController::Send_GameFinish() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    // Built now and copied into the transaction, so a record arriving meanwhile cannot change what
    // is claimed.
    const Player_Winer claim{true, state->UserName, state->This_Player.TotalCorrectCharacters, roomStampNow(state)};
    // Only while nobody has finished: of two players finishing together, the
    // first write makes the winner and the other is told by the notice.
    roomNode(state, roomWinnerPath(watched_))
        .transaction(
            [claim](const db::Snapshot& current) -> std::optional<std::string> {
                Player_Winer now;
                // A winner record that is missing or unreadable counts as nobody finished.
                // Returning nothing leaves the node alone, so xxx() may send the claim again on a
                // later notice without replacing the first.
                if (current.exists && fromJson(current.json, now) && now.onbe_player_finished) return std::nullopt;
                return toJson(claim);
            },
            [key = watched_](const db::TransactionResult& result) {
                if (result.end == db::TransactionResult::End::Failed)
                    Log::error("The finish in " + key + " was not written: " + result.error);
            });
}

void RoomController::Request_Ads() {
    AdManager* ads = AdManager::instance(engine());
    const AdManager::AdChoice choice = ads ? ads->nextReadyAd(true) : AdManager::AdChoice::None;
    // A missing ad manager also ends up here, so the replay never waits for an ad that cannot come
    // and `ads` is not null below.
    if (choice == AdManager::AdChoice::None) {
        Play_Again();
        return;
    }
    // Registered before the ad is shown, so the listener is in place by the time the ad can report
    // back.
    ads->roomController = Ref<RoomRewardListener>(Ref<RoomController>(this));
    ads->show(choice);
}

// Puts the loser's panel straight into the state xxx() reaches after a reset, without waiting for
// a notice.
void RoomController::Force_Reset() {
    Winer_Controller* result = winer_Controller.get();
    if (!result) return;
    show(result->Losser_Panel, true);
    if (Text* t = result->Text_Losser_Panel.get()) t->text = "Mr: " + WinerName;
    show(result->Message1_Text, false);
    if (InstintiateCareaux* board = instintiateCareaux.get()) board->ClearBoard();
    show(result->Message2_Text, true);
    show(result->Losser_Replay_Button, true);
}

void RoomController::backToLobby() {
    if (InstintiateCareaux* board = instintiateCareaux.get()) board->ClearBoard();
    if (Demarage* d = demarage.get()) Demarage::show(d->GrandChabakaPanel, false);
    show(Chat_Panel, false);
    show(Score_Panel, false);
    if (Winer_Controller* result = winer_Controller.get()) {
        show(result->Winer_Panel, false);
        show(result->Losser_Panel, false);
    }
    // From here on xxx() would take the next record as a fresh join, because it tests this panel.
    show(LoobyPanel, true);
}

void RoomController::Quit_Room() {
    Persistent* state = Persistent::instance(engine());
    backToLobby();
    // The count comes from the last notice and may be out of date or, before the first one, zero.
    // It only decides whether to try; Delete_Room() judges the node again.
    if (state && RoomSelected.players.size() <= 1 && state->FBC.Delete_Room_if_One_Player) Delete_Room();
    gameObject().SetActive(false);
    if (AdManager* ads = AdManager::instance(engine())) ads->showNextReadyAd(true);
}

namespace {

// Whether the room node, as it is now, is still one only `me` ever joined.
bool onlyPlayer(const db::Snapshot& node, const std::string& me) {
    if (!node.exists) return false;
    const auto value = nlohmann::json::parse(node.json, nullptr, false);
    Room room;
    // A node without a readable Game lists no players, so it counts as one that may be removed.
    if (!value.is_object() || !value.contains("Game") || !fromJson(value["Game"].dump(), room)) return true;
    // One player under another name is enough to keep the room, and so are two players even if one
    // of them is `me`.
    return room.players.empty() || (room.players.size() == 1 && room.players[0].Name == me);
}

void removeIfAlone(const db::Reference& node, std::string me, int attemptsLeft) {
    node.getVersioned([node, me, attemptsLeft](const db::VersionedRead& read) {
        if (!read.ok || !onlyPlayer(read.snapshot, me)) return;
        // Removed only as it was judged: a player who joined meanwhile keeps it.
        node.removeIf(read.version, [node, me, attemptsLeft](const db::ConditionalResult& result) {
            // A conflict means the node changed after it was read, so it is read and judged
            // afresh. Starting from 5, the fifth conflict ends the attempts and the room stays.
            if (result.status == db::Commit::Conflict && attemptsLeft > 1) removeIfAlone(node, me, attemptsLeft - 1);
            if (result.status == db::Commit::Failed) Log::error("The room was not removed: " + result.error);
        });
    });
}

}  // namespace

void RoomController::Delete_Room() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    removeIfAlone(roomNode(state, roomPath(watched_)), state->UserName, 5);
}

// Leaves without removing the room or showing an ad, unlike Quit_Room().
void RoomController::Quitt_Because_Error() {
    backToLobby();
    gameObject().SetActive(false);
}

}  // namespace sahm
