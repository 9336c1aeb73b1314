// Room time stamps ("dd/MM/yyyy/HH:mm", UTC) and their age for the cleanup.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sahm {

// Separator candidates, tried in this order; the first one found in the stamp splits it.
inline constexpr std::string_view kWinnerTimeSeparators = "-/.";  // Player_Winer.Time
inline constexpr std::string_view kPlayerTimeSeparators = "/-.";  // Players.Time

// The current UTC time (clock::now()) as "dd/MM/yyyy/HH:mm", e.g. "05/03/2025/14:07".
std::string roomTimeStamp();
std::string roomTimeStamp(std::chrono::system_clock::time_point when);

// Day / month / year / hour:minute, split at the first of `separators` (each a single
// character) that occurs in the text; the result has 0 seconds. Nothing when the
// text is not exactly four date parts and an "HH:mm", a part is not a plain decimal
// number, or the fields do not name a real date and time (31/02, 24:00, 12:60).
std::optional<std::chrono::system_clock::time_point> parseRoomTimeStamp(std::string_view text, std::string_view separators);

// The current UTC time with its seconds dropped, minus the stamp, in whole minutes;
// negative for a stamp in the future.
int64_t elapsedMinutes(std::chrono::system_clock::time_point stamp);
int64_t elapsedMinutes(std::chrono::system_clock::time_point stamp, std::chrono::system_clock::time_point now);

// Holds when the delay is switched on and the age is strictly greater than it.
// A delay of 0 switches the test off; so does a negative one, which would otherwise
// remove every room at once on a mistyped configuration.
bool delayPassed(int64_t elapsedMinutes, int32_t delayMinutes);
// For the cleanup: a stamp that does not read as a time never counts as old enough,
// so a garbled entry can keep a room alive but never gets one removed.
bool delayPassed(std::string_view stamp, std::string_view separators, int32_t delayMinutes);

}  // namespace sahm
