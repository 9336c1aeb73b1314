/*
 * Holds the rules that judge a grid's progress, the labels for online grids played, and the JSON
 * form of the progress, history and account records. The rules work on the record alone and change
 * nothing. Each record has one list of its keys, and container records name their nested lists as
 * single fields.
 */
#include "records/Progress.h"

#include "platform/engine/Clock.h"
#include "platform/json/JsonFields.h"

namespace sahm {

// The optional is tested before it is dereferenced, so an absent array simply gives false.
bool isStarted(const ChabakaInfo& info) { return info.CharactersSaved && !info.CharactersSaved->empty(); }

// The non-zero test matters for a fresh record: with both counts at 0, the comparison alone would
// call it solved.
bool isSolved(const ChabakaInfo& info) {
    return info.TotalCharacters != 0 && info.TotalCorrectCharacters >= info.TotalCharacters;
}

// A zero total returns early, which also avoids the division by zero. The division truncates: 7 of
// 9 gives 700 / 9 = 77, and 199 of 200 gives 99, so rounding never lifts an incomplete grid to
// 100.
int32_t scorePercent(const ChabakaInfo& info) {
    if (info.TotalCharacters == 0 || info.TotalCorrectCharacters == 0) return 0;
    // Widened so a count read from a tampered file cannot overflow the product.
    return int32_t(int64_t(info.TotalCorrectCharacters) * 100 / info.TotalCharacters);
}

bool isSignedIn(const Account& account) { return !account.UserName.empty() && !account.UserEmail.empty(); }

// The room name is copied unchanged, even if it holds "_" itself, so only the last two separators
// mark off the numbers.
std::string roomPlayedName(std::string_view room, int32_t level, int32_t grid) {
    std::string name(room);
    name += '_';
    name += std::to_string(level);
    name += '_';
    name += std::to_string(grid);
    return name;
}

std::string roomPlayedDay() {
    const int day = clock::utcNow().day;
    // Both digits are written, so day 7 gives "07" and compares equal as text to a stored Time of
    // the same day.
    return {char('0' + day / 10), char('0' + day % 10)};
}

// The optional is passed as it is, not unwrapped, so that absent and empty can be told apart when
// reading.
static void fields(RecordOf<ChabakaInfo> auto& info, auto&& field) {
    field("CharactersSaved", info.CharactersSaved);
    field("TotalCharacters", info.TotalCharacters);
    field("TotalCorrectCharacters", info.TotalCorrectCharacters);
}


static void fields(RecordOf<LevelInfo> auto& level, auto&& field) {
    field("chabakaInfos", level.chabakaInfos);
}


static void fields(RecordOf<PlayerData> auto& data, auto&& field) {
    field("levelInfos", data.levelInfos);
}


// The nested progress record has its own key list above, so a key added there also appears in the
// history.
static void fields(RecordOf<Room_Played> auto& played, auto&& field) {
    field("Name", played.Name);
    field("Time", played.Time);
    field("chabakaInfo", played.chabakaInfo);
}


static void fields(RecordOf<Rooms_Historic> auto& history, auto&& field) {
    field("room_Played", history.room_Played);
}


static void fields(RecordOf<Account> auto& account, auto&& field) {
    field("UserName", account.UserName);
    field("UserEmail", account.UserEmail);
    field("UserID", account.UserID);
    field("UserImageUrl", account.UserImageUrl);
}

std::string toJson(const ChabakaInfo& info, JsonStyle style) { return writeJsonText(info, style); }
std::string toJson(const LevelInfo& level, JsonStyle style) { return writeJsonText(level, style); }
std::string toJson(const PlayerData& data, JsonStyle style) { return writeJsonText(data, style); }
std::string toJson(const Room_Played& played, JsonStyle style) { return writeJsonText(played, style); }
std::string toJson(const Rooms_Historic& history, JsonStyle style) { return writeJsonText(history, style); }
std::string toJson(const Account& account, JsonStyle style) { return writeJsonText(account, style); }

bool fromJson(std::string_view text, ChabakaInfo& out) { return readJsonText(text, "ChabakaInfo", out); }
bool fromJson(std::string_view text, LevelInfo& out) { return readJsonText(text, "LevelInfo", out); }
bool fromJson(std::string_view text, PlayerData& out) { return readJsonText(text, "PlayerData", out); }
bool fromJson(std::string_view text, Room_Played& out) { return readJsonText(text, "Room_Played", out); }
bool fromJson(std::string_view text, Rooms_Historic& out) { return readJsonText(text, "Rooms_Historic", out); }
bool fromJson(std::string_view text, Account& out) { return readJsonText(text, "Account", out); }

}  // namespace sahm
