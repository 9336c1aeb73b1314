#include "records/RoomPaths.h"

namespace sahm {

DbPath lobbyPath() { return {std::string(kLobbyKey)}; }

DbPath roomPath(std::string_view room) { return {std::string(kLobbyKey), std::string(room)}; }

DbPath roomGamePath(std::string_view room) {
    DbPath path = roomPath(room);
    path.emplace_back("Game");
    return path;
}

DbPath roomChatPath(std::string_view room) {
    DbPath path = roomPath(room);
    path.emplace_back("Chat");
    return path;
}

DbPath roomPlayerPath(std::string_view room, int32_t index) {
    DbPath path = roomGamePath(room);
    path.emplace_back("players");
    path.push_back(std::to_string(index));
    return path;
}

DbPath roomPlayerTimePath(std::string_view room, int32_t index) {
    DbPath path = roomPlayerPath(room, index);
    path.emplace_back("Time");
    return path;
}

DbPath roomPlayerCorrectPath(std::string_view room, int32_t index) {
    DbPath path = roomPlayerPath(room, index);
    path.emplace_back("chabakaInfo");
    path.emplace_back("TotalCorrectCharacters");
    return path;
}

DbPath roomWinnerPath(std::string_view room) {
    DbPath path = roomGamePath(room);
    path.emplace_back("player_Winer");
    return path;
}

std::string joinPath(const DbPath& path) {
    std::string joined;
    for (const std::string& key : path) {
        if (!joined.empty()) joined += '/';
        joined += key;
    }
    return joined;
}

}  // namespace sahm
