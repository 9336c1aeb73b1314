// Writes into the player's own entry of the room being played, never into another's.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>

namespace sahm {

class Persistent;

// Runs `change` on the entry at the player's index as it is in the room now,
// and writes it back only while that entry still carries the player's name.
// An entry that is gone or names someone else (the room was removed, or made
// again by another player) takes the player back to the lobby, with a log line.
void updateOwnEntry(Persistent& state, std::function<void(nlohmann::json& entry)> change);

}  // namespace sahm
