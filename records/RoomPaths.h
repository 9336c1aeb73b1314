// Where a room's nodes live in the database, from the room name and an entry index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sahm {

// Paths under the database root, one key per segment; the database layer checks each
// key before using it, so a room name can never address another node.
using DbPath = std::vector<std::string>;
inline constexpr std::string_view kLobbyKey = "Lobby5";
DbPath lobbyPath();                                                   // Lobby5
DbPath roomPath(std::string_view room);                               // Lobby5/room
DbPath roomGamePath(std::string_view room);                           // Lobby5/room/Game
DbPath roomChatPath(std::string_view room);                           // Lobby5/room/Chat
DbPath roomPlayerPath(std::string_view room, int32_t index);          // .../Game/players/index
DbPath roomPlayerTimePath(std::string_view room, int32_t index);      // .../players/index/Time
DbPath roomPlayerCorrectPath(std::string_view room, int32_t index);   // .../index/chabakaInfo/TotalCorrectCharacters
DbPath roomWinnerPath(std::string_view room);                         // .../Game/player_Winer
// The segments joined with "/", for logs and for layers that take one string.
std::string joinPath(const DbPath& path);

}  // namespace sahm
