#include "records/Room.h"

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

namespace sahm {

static void writeJson(JsonWriter& w, const RoomInfo& info) {
    w.beginObject();
    writeField(w, "Name", info.Name);
    writeField(w, "Admin", info.Admin);
    writeField(w, "MaxPlayers", info.MaxPlayers);
    writeField(w, "playersCount", info.playersCount);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Chabaka_proposed& proposed) {
    w.beginObject();
    writeField(w, "Level_Number", proposed.Level_Number);
    writeField(w, "Chabaka_Number", proposed.Chabaka_Number);
    writeField(w, "Total", proposed.Total);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Players& player) {
    w.beginObject();
    writeField(w, "Name", player.Name);
    writeField(w, "Time", player.Time);
    writeField(w, "TotalCharacters", player.TotalCharacters);
    writeField(w, "TotalCorrectCharacters", player.TotalCorrectCharacters);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Player_Winer& winner) {
    w.beginObject();
    writeField(w, "onbe_player_finished", winner.onbe_player_finished);
    writeField(w, "WinerName", winner.WinerName);
    writeField(w, "WinerScore", winner.WinerScore);
    writeField(w, "Time", winner.Time);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Room& room) {
    w.beginObject();
    writeField(w, "roomInfo", room.roomInfo);
    writeField(w, "chabaka_Proposed", room.chabaka_Proposed);
    writeField(w, "players", room.players);
    writeField(w, "player_Winer", room.player_Winer);
    w.endObject();
}

static void writeJson(JsonWriter& w, const Chat& chat) {
    w.beginObject();
    writeField(w, "Messages", chat.Messages);
    w.endObject();
}

static void readJson(JsonValue value, RoomInfo& out) {
    out = RoomInfo{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "Name") readJson(field, out.Name);
        else if (key == "Admin") readJson(field, out.Admin);
        else if (key == "MaxPlayers") readJson(field, out.MaxPlayers);
        else if (key == "playersCount") readJson(field, out.playersCount);
    });
}

static void readJson(JsonValue value, Chabaka_proposed& out) {
    out = Chabaka_proposed{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "Level_Number") readJson(field, out.Level_Number);
        else if (key == "Chabaka_Number") readJson(field, out.Chabaka_Number);
        else if (key == "Total") readJson(field, out.Total);
    });
}

static void readJson(JsonValue value, Players& out) {
    out = Players{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "Name") readJson(field, out.Name);
        else if (key == "Time") readJson(field, out.Time);
        else if (key == "TotalCharacters") readJson(field, out.TotalCharacters);
        else if (key == "TotalCorrectCharacters") readJson(field, out.TotalCorrectCharacters);
    });
}

static void readJson(JsonValue value, Player_Winer& out) {
    out = Player_Winer{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "onbe_player_finished") readJson(field, out.onbe_player_finished);
        else if (key == "WinerName") readJson(field, out.WinerName);
        else if (key == "WinerScore") readJson(field, out.WinerScore);
        else if (key == "Time") readJson(field, out.Time);
    });
}

static void readJson(JsonValue value, Room& out) {
    out = Room{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "roomInfo") readJson(field, out.roomInfo);
        else if (key == "chabaka_Proposed") readJson(field, out.chabaka_Proposed);
        else if (key == "players") readJson(field, out.players);
        else if (key == "player_Winer") readJson(field, out.player_Winer);
    });
}

static void readJson(JsonValue value, Chat& out) {
    out = Chat{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "Messages") readJson(field, out.Messages);
    });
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
