#include "records/FirebaseController.h"

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

namespace sahm {

static void writeJson(JsonWriter& w, const Firebase_Controller& config) {
    w.beginObject();
    writeField(w, "Version", config.Version);
    writeField(w, "Time_To_Delete_winning_Rooms", config.Time_To_Delete_winning_Rooms);
    writeField(w, "Time_To_Delete_abandoned_Rooms", config.Time_To_Delete_abandoned_Rooms);
    writeField(w, "Delete_Room_if_One_Player", config.Delete_Room_if_One_Player);
    w.endObject();
}

static void readJson(JsonValue value, Firebase_Controller& out) {
    out = Firebase_Controller{};
    forEachMember(value, [&](std::string_view key, JsonValue field) {
        if (key == "Version") readJson(field, out.Version);
        else if (key == "Time_To_Delete_winning_Rooms") readJson(field, out.Time_To_Delete_winning_Rooms);
        else if (key == "Time_To_Delete_abandoned_Rooms") readJson(field, out.Time_To_Delete_abandoned_Rooms);
        else if (key == "Delete_Room_if_One_Player") readJson(field, out.Delete_Room_if_One_Player);
    });
}

std::string toJson(const Firebase_Controller& config, JsonStyle style) { return writeJsonText(config, style); }

bool fromJson(std::string_view text, Firebase_Controller& out) {
    return readJsonText(text, "Firebase_Controller", out);
}

}  // namespace sahm
