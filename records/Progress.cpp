#include "records/Progress.h"

#include "platform/engine/Clock.h"
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

namespace sahm {

bool isStarted(const ChabakaInfo& info) { return info.CharactersSaved && !info.CharactersSaved->empty(); }

bool isSolved(const ChabakaInfo& info) {
    return info.TotalCharacters != 0 && info.TotalCorrectCharacters >= info.TotalCharacters;
}

int32_t scorePercent(const ChabakaInfo& info) {
    if (info.TotalCharacters == 0 || info.TotalCorrectCharacters == 0) return 0;
    // Widened so a count read from a tampered file cannot overflow the product.
    return int32_t(int64_t(info.TotalCorrectCharacters) * 100 / info.TotalCharacters);
}

bool isSignedIn(const Account& account) { return !account.UserName.empty() && !account.UserEmail.empty(); }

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
    return {char('0' + day / 10), char('0' + day % 10)};
}

static void writeJson(JsonWriter& w, const ChabakaInfo& info) {
    w.beginObject();
    writeField(w, "CharactersSaved", info.CharactersSaved);
    writeField(w, "TotalCharacters", info.TotalCharacters);
    writeField(w, "TotalCorrectCharacters", info.TotalCorrectCharacters);
    w.endObject();
}

static void writeJson(JsonWriter& w, const LevelInfo& level) {
    w.beginObject();
    writeField(w, "chabakaInfos", level.chabakaInfos);
    w.endObject();
}

static void writeJson(JsonWriter& w, const PlayerData& data) {
    w.beginObject();
    writeField(w, "levelInfos", data.levelInfos);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Room_Played& played) {
    w.beginObject();
    writeField(w, "Name", played.Name);
    writeField(w, "Time", played.Time);
    writeField(w, "chabakaInfo", played.chabakaInfo);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Rooms_Historic& history) {
    w.beginObject();
    writeField(w, "room_Played", history.room_Played);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Account& account) {
    w.beginObject();
    writeField(w, "UserName", account.UserName);
    writeField(w, "UserEmail", account.UserEmail);
    writeField(w, "UserID", account.UserID);
    writeField(w, "UserImageUrl", account.UserImageUrl);
    w.endObject();
}

static void readJson(JsonValue value, ChabakaInfo& out) {
    out = ChabakaInfo{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "CharactersSaved") readJson(field, out.CharactersSaved);
        else if (key == "TotalCharacters") readJson(field, out.TotalCharacters);
        else if (key == "TotalCorrectCharacters") readJson(field, out.TotalCorrectCharacters);
    });
}

static void readJson(JsonValue value, LevelInfo& out) {
    out = LevelInfo{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "chabakaInfos") readJson(field, out.chabakaInfos);
    });
}

static void readJson(JsonValue value, PlayerData& out) {
    out = PlayerData{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "levelInfos") readJson(field, out.levelInfos);
    });
}

static void readJson(JsonValue value, Room_Played& out) {
    out = Room_Played{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "Name") readJson(field, out.Name);
        else if (key == "Time") readJson(field, out.Time);
        else if (key == "chabakaInfo") readJson(field, out.chabakaInfo);
    });
}

static void readJson(JsonValue value, Rooms_Historic& out) {
    out = Rooms_Historic{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "room_Played") readJson(field, out.room_Played);
    });
}

static void readJson(JsonValue value, Account& out) {
    out = Account{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "UserName") readJson(field, out.UserName);
        else if (key == "UserEmail") readJson(field, out.UserEmail);
        else if (key == "UserID") readJson(field, out.UserID);
        else if (key == "UserImageUrl") readJson(field, out.UserImageUrl);
    });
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
