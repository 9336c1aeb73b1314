/*
 * Builds database paths step by step from the lobby down, each function extending the path of its
 * parent node. A refused room name or index gives an empty optional that passes through the later
 * steps, so callers check only the final result.
 */
#include "records/RoomPaths.h"

#include <initializer_list>
#include <string>

namespace sahm {

namespace {

// Keys are appended in order and not checked here; only the room name comes from outside, and
// roomPath checks it.
std::optional<db::Path> under(std::optional<db::Path> base, std::initializer_list<std::string> keys) {
    if (!base) return std::nullopt;
    for (const std::string& key : keys) base = base->child(key);
    return base;
}

// A negative index is refused before it could become a key such as "-1".
std::optional<db::Path> indexed(std::optional<db::Path> base, std::string_view list, int32_t index) {
    if (index < 0) return std::nullopt;
    return under(std::move(base), {std::string(list), std::to_string(index)});
}

}  // namespace

db::Path lobbyPath() { return db::Path().child(std::string(kLobbyKey)); }

// The name is checked before it becomes a segment.
std::optional<db::Path> roomPath(std::string_view room) {
    if (!db::isValidKey(room)) return std::nullopt;
    return lobbyPath().child(std::string(room));
}

std::optional<db::Path> roomGamePath(std::string_view room) { return under(roomPath(room), {"Game"}); }

std::optional<db::Path> roomChatPath(std::string_view room) { return under(roomPath(room), {"Chat"}); }

std::optional<db::Path> roomMessagePath(std::string_view room, int32_t index) {
    return indexed(roomChatPath(room), "Messages", index);
}

std::optional<db::Path> roomPlayerPath(std::string_view room, int32_t index) {
    return indexed(roomGamePath(room), "players", index);
}

std::optional<db::Path> roomPlayerTimePath(std::string_view room, int32_t index) {
    return under(roomPlayerPath(room, index), {"Time"});
}

std::optional<db::Path> roomPlayerCorrectPath(std::string_view room, int32_t index) {
    return under(roomPlayerPath(room, index), {"chabakaInfo", "TotalCorrectCharacters"});
}

std::optional<db::Path> roomWinnerPath(std::string_view room) { return under(roomGamePath(room), {"player_Winer"}); }

}  // namespace sahm
