// Levelled development log; tests capture it to check the exact lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

namespace sahm {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

namespace Log {

using Sink = std::function<void(LogLevel, std::string_view)>;

void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);
void write(LogLevel level, std::string_view line);

// Replaces the output (stderr by default); an empty sink restores stderr.
// Safe to call from any thread; lines from worker threads are never torn.
void setSink(Sink sink);
// Lines below this level are dropped before reaching the sink.
void setMinimumLevel(LogLevel level);

const char* levelName(LogLevel level);

}  // namespace Log

// Collects every line written while it lives; restores the previous sink after.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    Log::Sink previous_;
};

}  // namespace sahm
