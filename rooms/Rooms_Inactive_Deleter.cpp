/*
 * Cleans rooms out of the database each time its object is enabled. run() reads every lobby room
 * anew, has the two check methods turn judgeRoom's verdicts into text work lists, and lets
 * Delete_Rooms act on them before handing over to the menu and switching the object off. The
 * snapshots in fresh_ tie the steps together: the checks judge them, and removeDue needs their
 * versions to remove a room conditionally. The lists must be complete before Delete_Rooms starts,
 * because it suspends while reading them.
 */
#include "rooms/Rooms_Inactive_Deleter.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/RoomPaths.h"
#include "records/RoomTime.h"
#include "rooms/LoobyManager.h"
#include "rooms/RoomDatabase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace sahm {

namespace {

// Parsing runs with exceptions off, so malformed text gives a value that is not an object and ends
// as nullopt, just like a missing node or a missing "Game". The game is dumped back to text
// because fromJson takes text.
std::optional<Room> gameOf(const db::Snapshot& node) {
    if (!node.exists) return std::nullopt;
    const auto value = nlohmann::json::parse(node.json, nullptr, false);
    if (!value.is_object() || !value.contains("Game")) return std::nullopt;
    Room room;
    if (!fromJson(value["Game"].dump(), room)) return std::nullopt;
    return room;
}

// Work-list entries start with the room key and end with the verdict, so the first "/" closes the
// key and the last one opens the verdict. "Salon/Same Players not out for a while /Not Yet!" gives
// "Salon" here and "Not Yet!" in verdictOf. A key must therefore hold no "/".
std::string keyOf(const std::string& entry) { return entry.substr(0, entry.find('/')); }

std::string verdictOf(const std::string& entry) {
    const size_t last = entry.rfind('/');
    return last == std::string::npos ? std::string() : entry.substr(last + 1);
}

}  // namespace

// The win is tested first: a won room with a readable finish time ends as Closed or Keep and never
// reaches the player count.
RoomJudgement judgeRoom(const std::string& key, const db::Snapshot& node, std::chrono::system_clock::time_point now,
                        int32_t winningDelay, int32_t abandonedDelay) {
    if (!node.exists) return {};
    const std::optional<Room> room = gameOf(node);
    if (room && room->player_Winer.onbe_player_finished) {
        if (const auto won = parseRoomTimeStamp(room->player_Winer.Time, kWinnerTimeSeparators)) {
            const int64_t elapsed = elapsedMinutes(*won, now);
            // The number after "Reste" is the delay minus the elapsed minutes, so it drops below
            // zero once overdue: 45 minutes against a delay of 30 gives -15.
            if (delayPassed(elapsed, winningDelay))
                return {RoomVerdict::Closed, key + "/ Reste " + std::to_string(winningDelay - elapsed) +
                                                 " Pour Supprimer Cette Room Because: /Closed"};
            return {};
        }
    }
    int valid = 0, away = 0;
    if (room)
        for (const Players& p : room->players) {
            const auto stamp = parseRoomTimeStamp(p.Time, kPlayerTimeSeparators);
            if (!stamp) continue;
            ++valid;
            if (delayPassed(elapsedMinutes(*stamp, now), abandonedDelay)) ++away;
        }
    // One present player is enough to keep the room: 3 readable times with 2 away is NotYet. With
    // no readable time the test is 0 < 0, which is false, so the room counts as abandoned.
    if (away < valid) return {RoomVerdict::NotYet, key + "/Same Players not out for a while /Not Yet!"};
    return {RoomVerdict::Abondoned, key + "/All players have been out for a while /Abondoned"};
}

void Rooms_Inactive_Deleter::OnEnable() {
    // A second activation during a run must not start another one, as both would fill the same
    // lists.
    if (running_) return;
    StartCoroutine(run());
}

// A run cut short by leaving the scene starts whole at the next activation.
void Rooms_Inactive_Deleter::OnDisable() { running_ = false; }

Task Rooms_Inactive_Deleter::run() {
    running_ = true;
    if (GameObject* panel = Wait_Panel.get()) panel->SetActive(true);
    Persistent* state = Persistent::instance(engine());
    // The time is taken once, so both checks and the retries in removeDue measure every room
    // against the same moment.
    Date = roomStampNow(state);
    if (const auto now = parseRoomTimeStamp(Date, kPlayerTimeSeparators)) {
        const CivilTime t = clock::toCivil(*now);
        Jour = t.day, Mois = t.month, Ans = t.year, Hour = t.hour, Minute = t.minute;
        currentDate = *now;
    }
    Room_Closed.clear();
    Room_Abondoned.clear();
    rooms.clear();
    fresh_.clear();
    // Each room is judged on a fresh copy, not on the lobby's, which can be far
    // older than the room (players may have played in it since).
    const LoobyManager* lobby = loobyManager.get();
    // A copy, because the coroutine suspends below and slot i of the results must keep belonging
    // to name i.
    const std::vector<std::string> names = lobby ? lobby->RoomsName : std::vector<std::string>();
    // The counter and the results are shared with the callbacks, so a reply that comes after this
    // coroutine is gone still writes to live memory.
    auto pending = std::make_shared<int>(int(names.size()));
    auto results = std::make_shared<std::vector<Fresh>>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        (*results)[i].key = names[i];
        roomNode(state, roomPath(names[i])).getVersioned([pending, results, i](const db::VersionedRead& read) {
            if (read.ok) {
                (*results)[i].node = read.snapshot;
                (*results)[i].version = read.version;
            }
            // Counted down for failed reads too, otherwise the wait below would never end.
            --*pending;
        });
    }
    co_await WaitUntil{[left = pending.get()] { return *left <= 0; }};
    for (Fresh& f : *results)
        if (f.node.exists) fresh_.push_back(std::move(f));
    for (const Fresh& f : fresh_)
        if (const auto room = gameOf(f.node)) rooms.push_back(*room);
    // Fills Room_Abondoned as well, through the call at its end.
    Chek_Closed_rooms();
    co_await Delete_Rooms();
    if (Demarage* d = demarage.get()) d->From_Lobby_To_Menu2();
    if (GameObject* panel = Wait_Panel.get()) panel->SetActive(false);
    running_ = false;
    gameObject().SetActive(false);
}

namespace {

// Without the remote configuration both delays count as 0: only rooms without
// players go, never every room at once.
std::pair<int32_t, int32_t> delays(const Persistent* state) {
    if (!state || state->etat_FBC != Persistent::Etat_FBC::Loaded) return {0, 0};
    return {state->FBC.Time_To_Delete_winning_Rooms, state->FBC.Time_To_Delete_abandoned_Rooms};
}

}  // namespace

// Appends without clearing; run() empties both lists beforehand. Each room has one verdict, so it
// lands in at most one list.
void Rooms_Inactive_Deleter::Chek_Closed_rooms() {
    const auto [winning, abandoned] = delays(Persistent::instance(engine()));
    for (const Fresh& f : fresh_) {
        const RoomJudgement j = judgeRoom(f.key, f.node, currentDate, winning, abandoned);
        if (j.verdict == RoomVerdict::Closed) Room_Closed.push_back(j.entry);
    }
    Chek_Abandoned_rooms();
}

void Rooms_Inactive_Deleter::Chek_Abandoned_rooms() {
    const auto [winning, abandoned] = delays(Persistent::instance(engine()));
    for (const Fresh& f : fresh_) {
        const RoomJudgement j = judgeRoom(f.key, f.node, currentDate, winning, abandoned);
        // NotYet entries are listed too, but removeDue passes over them because their ending is
        // not "Abondoned".
        if (j.verdict == RoomVerdict::NotYet || j.verdict == RoomVerdict::Abondoned) Room_Abondoned.push_back(j.entry);
    }
}

// `list` is held by reference across the waits, so it must outlive the coroutine and stay
// unchanged meanwhile.
Task Rooms_Inactive_Deleter::removeDue(const std::vector<std::string>& list, const char* verdict) {
    Persistent* state = Persistent::instance(engine());
    const auto [winning, abandoned] = delays(state);
    for (const std::string& entry : list) {
        if (verdictOf(entry) != verdict) continue;
        const std::string key = keyOf(entry);
        auto it = std::find_if(fresh_.begin(), fresh_.end(), [&](const Fresh& f) { return f.key == key; });
        if (it == fresh_.end()) continue;
        db::Reference node = roomNode(state, roomPath(key));
        db::Snapshot judged = it->node;
        std::string version = it->version;
        // Removed only while it is as judged; a room that changed meanwhile (a
        // push, a join, a reset) is judged again on its new value.
        for (int attempt = 0; attempt < 5 && judged.exists; ++attempt) {
            const RoomVerdict now = judgeRoom(key, judged, currentDate, winning, abandoned).verdict;
            // Either removing verdict will do, whichever list the entry came from: a room listed
            // as Closed that now reads as abandoned still goes.
            if (now != RoomVerdict::Closed && now != RoomVerdict::Abondoned) break;
            auto done = std::make_shared<std::optional<db::ConditionalResult>>();
            node.removeIf(version, [done](const db::ConditionalResult& result) { *done = result; });
            co_await WaitUntil{[result = done.get()] { return result->has_value(); }};
            const db::ConditionalResult& result = **done;
            // Only a conflict leads to another attempt, with the value and version it brought
            // back. After five conflicts the room is left in place.
            if (result.status != db::Commit::Conflict) {
                if (result.status == db::Commit::Failed) Log::error("The room " + key + " was not removed: " + result.error);
                break;
            }
            judged = result.current;
            version = result.version;
        }
    }
}

Task Rooms_Inactive_Deleter::Delete_Rooms() {
    co_await removeDue(Room_Closed, "Closed");
    co_await WaitForSeconds{2};
    co_await removeDue(Room_Abondoned, "Abondoned");
    co_await WaitForSeconds{2};
}

// Removes the room named in MyRoomName directly, with no judgement and no version condition.
void Rooms_Inactive_Deleter::Delete_Room() {
    Persistent* state = Persistent::instance(engine());
    if (state) roomNode(state, roomPath(state->MyRoomName)).remove();
}

}  // namespace sahm
