// The week of the year as the game counts it: weeks start on Sunday and week 1 holds 1 January.
#pragma once

#include "platform/engine/Clock.h"

namespace sahm {

// 1 for the days up to the first Saturday of the year, then one more at every
// Sunday: 53 at the end of most years, 54 when a leap year begins on a Saturday.
// Only the year, month and day of `localDate` count; its weekday field is not trusted.
int weekOfYear(const CivilTime& localDate);

}  // namespace sahm
