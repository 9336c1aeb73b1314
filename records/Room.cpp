/*
 * Converts a room and its chat to and from JSON, with one key list for each record. The room's
 * list joins the header, proposed grid, players and winner into one object, while the chat is a
 * separate record. The keys are the names of database nodes, and some are also spelled out in
 * RoomPaths.cpp, so a renamed key must change in both places.
 */
#include "records/Room.h"

#include "platform/json/JsonFields.h"

namespace sahm {

static void fields(RecordOf<RoomInfo> auto& info, auto&& field) {
    field("Name", info.Name);
    field("Admin", info.Admin);
    field("MaxPlayers", info.MaxPlayers);
    field("playersCount", info.playersCount);
}


static void fields(RecordOf<Chabaka_proposed> auto& proposed, auto&& field) {
    field("Level_Number", proposed.Level_Number);
    field("Chabaka_Number", proposed.Chabaka_Number);
    field("Total", proposed.Total);
}


// "Time" is also written alone through roomPlayerTimePath, so its key must match that path's last
// segment.
static void fields(RecordOf<Players> auto& player, auto&& field) {
    field("Name", player.Name);
    field("Time", player.Time);
    field("TotalCharacters", player.TotalCharacters);
    field("TotalCorrectCharacters", player.TotalCorrectCharacters);
}


// The spelling of these keys is part of the stored format; corrected spelling would no longer find
// existing values.
static void fields(RecordOf<Player_Winer> auto& winner, auto&& field) {
    field("onbe_player_finished", winner.onbe_player_finished);
    field("WinerName", winner.WinerName);
    field("WinerScore", winner.WinerScore);
    field("Time", winner.Time);
}


// "players" and "player_Winer" are the segments that roomPlayerPath and roomWinnerPath add below
// "Game". A player's position in the array is the index in that path.
static void fields(RecordOf<Room> auto& room, auto&& field) {
    field("roomInfo", room.roomInfo);
    field("chabaka_Proposed", room.chabaka_Proposed);
    field("players", room.players);
    field("player_Winer", room.player_Winer);
}


// "Messages" matches the segment used by roomMessagePath, where a message's array position is its
// index.
static void fields(RecordOf<Chat> auto& chat, auto&& field) {
    field("Messages", chat.Messages);
}

std::string toJson(const RoomInfo& info, JsonStyle style) { return writeJsonText(info, style); }
std::string toJson(const Chabaka_proposed& proposed, JsonStyle style) { return writeJsonText(proposed, style); }
std::string toJson(const Players& player, JsonStyle style) { return writeJsonText(player, style); }
std::string toJson(const Player_Winer& winner, JsonStyle style) { return writeJsonText(winner, style); }
std::string toJson(const Room& room, JsonStyle style) { return writeJsonText(room, style); }
std::string toJson(const Chat& chat, JsonStyle style) { return writeJsonText(chat, style); }

bool fromJson(std::string_view text, RoomInfo& out) { return readJsonText(text, "RoomInfo", out); }
bool fromJson(std::string_view text, Chabaka_proposed& out) { return readJsonText(text, "Chabaka_proposed", out); }
bool fromJson(std::string_view text, Players& out) { return readJsonText(text, "Players", out); }
bool fromJson(std::string_view text, Player_Winer& out) { return readJsonText(text, "Player_Winer", out); }
bool fromJson(std::string_view text, Room& out) { return readJsonText(text, "Room", out); }
bool fromJson(std::string_view text, Chat& out) { return readJsonText(text, "Chat", out); }

}  // namespace sahm
