// Wall-clock dates, injectable so day, week and room time stamps are testable.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

namespace sahm {

// A calendar reading of one instant.
struct CivilTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    int weekday = 4; // 0 = Sunday .. 6 = Saturday
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Offset of local time from UTC at `when`.
    virtual std::chrono::minutes localOffset(std::chrono::system_clock::time_point when) const = 0;
};

// The system's clock and time zone.
class SystemClock final : public WallClock {
public:
    std::chrono::system_clock::time_point now() const override;
    std::chrono::minutes localOffset(std::chrono::system_clock::time_point when) const override;
};

// A clock that stands still until told otherwise (tests). Safe to move while
// service threads read it.
class FixedClock final : public WallClock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point at = {}, std::chrono::minutes offset = {});
    std::chrono::system_clock::time_point now() const override;
    std::chrono::minutes localOffset(std::chrono::system_clock::time_point) const override;
    void set(std::chrono::system_clock::time_point at);
    void setUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    void advance(std::chrono::seconds by);
    void setOffset(std::chrono::minutes offset);

private:
    std::atomic<std::chrono::system_clock::time_point> at_;
    std::atomic<std::chrono::minutes> offset_;
};

namespace clock {

// The clock every game component reads; the system clock unless replaced. The
// reference lasts until the next setWall; now(), utcNow() and localNow() are
// safe on any thread even while the clock is replaced.
const WallClock& wall();
void setWall(std::shared_ptr<WallClock> clock);  // nullptr restores the system clock

std::chrono::system_clock::time_point now();
CivilTime utcNow();
CivilTime localNow();

CivilTime toCivil(std::chrono::system_clock::time_point when, std::chrono::minutes offset = {});
// Returns false when the fields do not name a real date and time.
bool fromCivilUtc(int year, int month, int day, int hour, int minute, int second,
                  std::chrono::system_clock::time_point& out);

}  // namespace clock

}  // namespace sahm
