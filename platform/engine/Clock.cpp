/*
 * Supplies the time from a replaceable clock and converts between instants and calendar fields.
 * The free now, utcNow and localNow take a share of the current clock under the mutex and read it
 * after the lock is released. A fixed clock keeps its instant and its offset in separate atomics,
 * so either can be moved while other threads read.
 */
#include "platform/engine/Clock.h"

#include <ctime>
#include <mutex>

namespace sahm {

using namespace std::chrono;

system_clock::time_point SystemClock::now() const { return system_clock::now(); }

minutes SystemClock::localOffset(system_clock::time_point when) const {
    std::time_t t = system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    // tm_gmtoff counts seconds east of UTC, with any daylight saving in force at `when`; 19800
    // seconds become 330 minutes.
    return duration_cast<minutes>(seconds(local.tm_gmtoff));
}

FixedClock::FixedClock(system_clock::time_point at, minutes offset) : at_(at), offset_(offset) {}
system_clock::time_point FixedClock::now() const { return at_.load(); }
minutes FixedClock::localOffset(system_clock::time_point) const { return offset_.load(); }
void FixedClock::set(system_clock::time_point at) { at_.store(at); }
void FixedClock::advance(seconds by) {
    auto at = at_.load();
    // A failed exchange reloads `at` with the stored instant, so the sum is redone from there and
    // a concurrent set or advance is not lost.
    while (!at_.compare_exchange_weak(at, at + by)) {
    }
}
void FixedClock::setOffset(minutes offset) { offset_.store(offset); }

void FixedClock::setUtc(int year, int month, int day, int hour, int minute, int second) {
    system_clock::time_point t;
    // Fields that name no valid date leave the clock where it was.
    if (clock::fromCivilUtc(year, month, day, hour, minute, second, t)) at_.store(t);
}

namespace clock {

namespace {
std::mutex clockMutex;
// Callers hold clockMutex. The static is built on first use, so it is ready even for code that
// runs during static initialisation.
std::shared_ptr<WallClock>& current() {
    static std::shared_ptr<WallClock> c = std::make_shared<SystemClock>();
    return c;
}
// A reader keeps its own share, so a clock replaced meanwhile lives until it is done.
std::shared_ptr<const WallClock> held() {
    std::lock_guard lock(clockMutex);
    return current();
}
}  // namespace

const WallClock& wall() {
    std::lock_guard lock(clockMutex);
    return *current();
}

void setWall(std::shared_ptr<WallClock> c) {
    std::lock_guard lock(clockMutex);
    current() = c ? std::move(c) : std::make_shared<SystemClock>();
}

system_clock::time_point now() { return held()->now(); }

CivilTime toCivil(system_clock::time_point when, minutes offset) {
    auto shifted = when + offset;
    // Floor, not truncation, keeps instants before 1970 right: one second before the epoch gives
    // 31 December 1969, 23:59:59, where rounding toward zero would give 1 January and a negative
    // time of day.
    auto dayPoint = floor<days>(shifted);
    year_month_day ymd{dayPoint};
    hh_mm_ss hms{floor<seconds>(shifted - dayPoint)};
    CivilTime c;
    c.year = int(ymd.year());
    c.month = int(unsigned(ymd.month()));
    c.day = int(unsigned(ymd.day()));
    c.hour = int(hms.hours().count());
    c.minute = int(hms.minutes().count());
    c.second = int(hms.seconds().count());
    c.weekday = int(weekday{dayPoint}.c_encoding());
    return c;
}

CivilTime utcNow() { return toCivil(now()); }

CivilTime localNow() {
    // One share serves both calls, so the instant and its offset come from the same clock even if
    // setWall runs between them.
    const auto w = held();
    auto t = w->now();
    return toCivil(t, w->localOffset(t));
}

bool fromCivilUtc(int y, int mo, int d, int h, int mi, int s, system_clock::time_point& out) {
    // Second 60 is let through for leap seconds and rolls over in the sum below: 23:59:60 becomes
    // 00:00:00 of the next day.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return false;
    year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // Catches days the month lacks, such as 30 February, which pass the plain range check.
    if (!ymd.ok()) return false;
    // The clock counts nanoseconds in 64 bits: about 292 years either side of
    // 1970. A date beyond that (a stamp read from a damaged or hostile file)
    // would overflow the conversion, so it is refused like any invalid date.
    const auto dayCount = sys_days{ymd}.time_since_epoch().count();
    // With nanoseconds the limit is 106751 whole days; taking one off leaves room for the time of
    // day added below.
    const auto reach = floor<days>(system_clock::duration::max()).count() - 1;
    if (dayCount > reach || dayCount < -reach) return false;
    out = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
    return true;
}

}  // namespace clock

}  // namespace sahm
