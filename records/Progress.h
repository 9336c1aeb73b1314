// A player's progress on every grid, the history of rooms played today, the account.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonStyle.h"

namespace sahm {

// The progress of one grid.
struct ChabakaInfo {
    // Absent until the board opener prepares the record; an empty array in the text
    // reads as present and empty. Both mean "not started" (see isStarted), but the
    // difference survives a round trip. An absent array is written as [].
    std::optional<std::vector<std::string>> CharactersSaved;
    int32_t TotalCharacters = 0;
    int32_t TotalCorrectCharacters = 0;
};

// The progress of one level: entry C belongs to grid C of the same catalogue level.
// Only CharactersSaved needs absent-versus-empty; the lists below are plain vectors
// (an empty levelInfos already means "no progress loaded yet").
struct LevelInfo {
    std::vector<ChabakaInfo> chabakaInfos;
};

struct PlayerData {
    std::vector<LevelInfo> levelInfos;
};

// One online grid played today.
struct Room_Played {
    std::string Name;  // room "_" level "_" grid, see roomPlayedName
    std::string Time;  // two-digit UTC day of the month, "01".."31"
    ChabakaInfo chabakaInfo;
};

struct Rooms_Historic {
    std::vector<Room_Played> room_Played;
};

// The signed-in identity; signed in when UserName and UserEmail are both set.
struct Account {
    std::string UserName;
    std::string UserEmail;
    std::string UserID;
    std::string UserImageUrl;
};

// A grid counts as started once it has at least one saved cell.
bool isStarted(const ChabakaInfo& info);
// Solved: a known, non-zero total reached by the correct letters.
bool isSolved(const ChabakaInfo& info);
// TotalCorrectCharacters * 100 / TotalCharacters in integer division, 0 when either is 0.
int32_t scorePercent(const ChabakaInfo& info);
bool isSignedIn(const Account& account);

// room "_" level "_" grid, numbers in decimal: ("alpha", 3, 12) gives "alpha_3_12".
std::string roomPlayedName(std::string_view room, int32_t level, int32_t grid);
// The two-digit UTC day of the month ("01".."31") a Room_Played entry is dated with.
std::string roomPlayedDay();

// Writers emit every key, in declaration order, exactly as nlohmann's dump would.
std::string toJson(const ChabakaInfo& info, JsonStyle style = JsonStyle::Compact);
std::string toJson(const LevelInfo& level, JsonStyle style = JsonStyle::Compact);
std::string toJson(const PlayerData& data, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Room_Played& played, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Rooms_Historic& history, JsonStyle style = JsonStyle::Compact);
std::string toJson(const Account& account, JsonStyle style = JsonStyle::Compact);

// Readers replace `out` whole on success. On malformed text or a top-level value
// that is not an object they log one line, return false and leave `out` as it was.
// A field of the wrong type or out of range reads as missing (its default); an array
// element of the wrong type reads as that element's default, so indices stay aligned.
bool fromJson(std::string_view text, ChabakaInfo& out);
bool fromJson(std::string_view text, LevelInfo& out);
bool fromJson(std::string_view text, PlayerData& out);
bool fromJson(std::string_view text, Room_Played& out);
bool fromJson(std::string_view text, Rooms_Historic& out);
bool fromJson(std::string_view text, Account& out);

}  // namespace sahm
