// An online room: its header, proposed grid, players, winner, and its chat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonStyle.h"

namespace sahm {

struct RoomInfo {
    std::string Name;  // always the room's key under "Lobby5"
    std::string Admin;
    int32_t MaxPlayers = 0;
    int32_t playersCount = 0;
};

struct Chabaka_proposed {
    int32_t Level_Number = 0;
    int32_t Chabaka_Number = 0;
    int32_t Total = 0;
};

// One player's entry. The room game also sets ".../players/<index>/chabakaInfo/
// TotalCorrectCharacters" as a leaf that nobody reads; it is not a field here, so a
// reader ignores it and the next whole-entry write drops it.
struct Players {
    std::string Name;
    std::string Time;  // room time stamp of the latest write
    int32_t TotalCharacters = 0;
    int32_t TotalCorrectCharacters = 0;
};

struct Player_Winer {
    bool onbe_player_finished = false;
    std::string WinerName;
    int32_t WinerScore = 0;
    std::string Time;
};

// The "Game" node. The database keeps no empty arrays, so a room written with no
// players comes back without the key; absent and empty mean the same here.
struct Room {
    RoomInfo roomInfo;
    Chabaka_proposed chabaka_Proposed;
    std::vector<Players> players;
    Player_Winer player_Winer;
};

// The "Chat" node: each message is sender name, "_", message text.
struct Chat {
    std::vector<std::string> Messages;
};

std::string toJson(const RoomInfo& info, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Chabaka_proposed& proposed, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Players& player, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Player_Winer& winner, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Room& room, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Chat& chat, JsonStyle style = JsonStyle::Compact);

// Same contract as every record reader: false, one log line and `out` untouched on
// malformed text; wrong-typed fields read as their default.
bool fromJson(std::string_view text, RoomInfo& out);
bool fromJson(std::string_view text, Chabaka_proposed& out);
bool fromJson(std::string_view text, Players& out);
bool fromJson(std::string_view text, Player_Winer& out);
bool fromJson(std::string_view text, Room& out);
bool fromJson(std::string_view text, Chat& out);

}  // namespace sahm
