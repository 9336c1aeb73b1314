/*
 * Maps the remote configuration to and from JSON through one list of keys, which fixes their names
 * and order.
 */
#include "records/FirebaseController.h"

#include "platform/json/JsonFields.h"

namespace sahm {

// Renaming a key here would make a stored configuration read as that field's default.
static void fields(RecordOf<Firebase_Controller> auto& config, auto&& field) {
    field("Version", config.Version);
    field("Time_To_Delete_winning_Rooms", config.Time_To_Delete_winning_Rooms);
    field("Time_To_Delete_abandoned_Rooms", config.Time_To_Delete_abandoned_Rooms);
    field("Delete_Room_if_One_Player", config.Delete_Room_if_One_Player);
}

std::string toJson(const Firebase_Controller& config, JsonStyle style) { return writeJsonText(config, style); }

bool fromJson(std::string_view text, Firebase_Controller& out) {
    return readJsonText(text, "Firebase_Controller", out);
}

}  // namespace sahm
