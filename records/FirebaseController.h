// The remote configuration: newest version, room deletion delays, one-player rooms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/JsonStyle.h"

namespace sahm {

struct Firebase_Controller {
    int32_t Version = 0;
    int32_t Time_To_Delete_winning_Rooms = 0;    // minutes; 0 = never
    int32_t Time_To_Delete_abandoned_Rooms = 0;  // minutes; 0 = never
    bool Delete_Room_if_One_Player = false;
};

std::string toJson(const Firebase_Controller& config, JsonStyle style = JsonStyle::Compact);
// Same contract as every record reader: false, one log line and `out` untouched on
// malformed text; wrong-typed fields read as their default.
bool fromJson(std::string_view text, Firebase_Controller& out);

}  // namespace sahm
