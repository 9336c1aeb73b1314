#include "flow/WeekOfYear.h"

#include <algorithm>
#include <chrono>

namespace sahm {

int weekOfYear(const CivilTime& localDate) {
    using namespace std::chrono;
    const year y{localDate.year};
    const month m{static_cast<unsigned>(std::clamp(localDate.month, 1, 12))};
    // A day past the end of its month (or before its start) counts as the nearest real one.
    const unsigned lastDay = static_cast<unsigned>(year_month_day_last{y / m / last}.day());
    const day d{static_cast<unsigned>(std::clamp(localDate.day, 1, static_cast<int>(lastDay)))};
    const sys_days firstOfYear{y / January / 1};
    const int dayOfYear = static_cast<int>((sys_days{y / m / d} - firstOfYear).count());
    const int firstWeekday = static_cast<int>(weekday{firstOfYear}.c_encoding());
    return (dayOfYear + firstWeekday) / 7 + 1;
}

}  // namespace sahm
