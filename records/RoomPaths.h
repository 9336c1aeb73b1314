// Where a room's nodes live in the database, from the room name and an entry index.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/db/Path.h"

namespace sahm {

// Each function gives the node's path, one key per segment, or nothing when the
// room name is not a key the database takes (empty, ". $ # [ ] /", control
// characters, too long): so no name, empty or not, can ever address "Lobby5"
// itself or another room.
inline constexpr std::string_view kLobbyKey = "Lobby5";
db::Path lobbyPath();                                                               // Lobby5
std::optional<db::Path> roomPath(std::string_view room);                            // Lobby5/room
std::optional<db::Path> roomGamePath(std::string_view room);                        // Lobby5/room/Game
std::optional<db::Path> roomChatPath(std::string_view room);                        // Lobby5/room/Chat
std::optional<db::Path> roomMessagePath(std::string_view room, int32_t index);      // .../Chat/Messages/index
std::optional<db::Path> roomPlayerPath(std::string_view room, int32_t index);       // .../Game/players/index
std::optional<db::Path> roomPlayerTimePath(std::string_view room, int32_t index);   // .../players/index/Time
std::optional<db::Path> roomPlayerCorrectPath(std::string_view room, int32_t index);// .../index/chabakaInfo/TotalCorrectCharacters
std::optional<db::Path> roomWinnerPath(std::string_view room);                      // .../Game/player_Winer

}  // namespace sahm
