/*
 * Writes room time stamps as day/month/year/hour:minute, reads them back, and decides whether a
 * delay in minutes has passed since one. Stamps hold no seconds, so elapsed time is counted in
 * whole clock minutes. Text that cannot be read gives no time point, and a delay measured from it
 * does not count as passed.
 */
#include "records/RoomTime.h"

#include <charconv>
#include <vector>

#include "platform/engine/Clock.h"

namespace sahm {

using std::chrono::system_clock;

namespace {

// The remainder keeps the result at two characters: 7 gives "07".
void appendTwoDigits(std::string& out, int value) {
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

// Empty parts are kept, so "a//b" gives three and the caller's count check notices a doubled
// separator. The parts view the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Digits only, at most nine of them, so the value always fits.
std::optional<int> decimal(std::string_view part) {
    if (part.empty() || part.size() > 9) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first non-digit without an error, so the end check is what rejects
    // "12a"; it also accepts a minus sign, hence the last test.
    if (error != std::errc() || end != part.data() + part.size() || part[0] == '-') return std::nullopt;
    return value;
}

}  // namespace

std::string roomTimeStamp() { return roomTimeStamp(clock::now()); }

std::string roomTimeStamp(system_clock::time_point when) {
    const CivilTime t = clock::toCivil(when);
    std::string out;
    // Sixteen characters, as in "05/03/2024/09:07".
    out.reserve(16);
    appendTwoDigits(out, t.day);
    out += '/';
    appendTwoDigits(out, t.month);
    out += '/';
    // Four digits, padded, as long as the year has no more.
    const std::string year = std::to_string(t.year);
    out.append(year.size() < 4 ? 4 - year.size() : 0, '0');
    out += year;
    out += '/';
    appendTwoDigits(out, t.hour);
    out += ':';
    appendTwoDigits(out, t.minute);
    return out;
}

std::optional<system_clock::time_point> parseRoomTimeStamp(std::string_view text, std::string_view separators) {
    for (char separator : separators) {
        // The first listed separator found in the text decides; if the parts then fail to parse,
        // no other is tried.
        if (text.find(separator) == std::string_view::npos) continue;
        const std::vector<std::string_view> parts = split(text, separator);
        if (parts.size() != 4) return std::nullopt;
        const std::vector<std::string_view> hourMinute = split(parts[3], ':');
        if (hourMinute.size() != 2) return std::nullopt;
        const auto day = decimal(parts[0]), month = decimal(parts[1]), year = decimal(parts[2]);
        const auto hour = decimal(hourMinute[0]), minute = decimal(hourMinute[1]);
        if (!day || !month || !year || !hour || !minute) return std::nullopt;
        system_clock::time_point stamp;
        if (!clock::fromCivilUtc(*year, *month, *day, *hour, *minute, 0, stamp)) return std::nullopt;
        return stamp;
    }
    return std::nullopt;
}

int64_t elapsedMinutes(system_clock::time_point stamp) { return elapsedMinutes(stamp, clock::now()); }

int64_t elapsedMinutes(system_clock::time_point stamp, system_clock::time_point now) {
    using std::chrono::floor;
    using std::chrono::minutes;
    // Both times are floored before subtracting, so 10:00:59 to 10:01:00 counts as 1 minute. A
    // stamp in the future gives a negative number.
    return (floor<minutes>(now) - floor<minutes>(stamp)).count();
}

// The comparison is strict: with a delay of 10, 10 elapsed minutes are not enough but 11 are. A
// delay of zero or less never passes.
bool delayPassed(int64_t elapsed, int32_t delayMinutes) { return delayMinutes > 0 && elapsed > delayMinutes; }

bool delayPassed(std::string_view stamp, std::string_view separators, int32_t delayMinutes) {
    const auto when = parseRoomTimeStamp(stamp, separators);
    return when && delayPassed(elapsedMinutes(*when), delayMinutes);
}

}  // namespace sahm
