/*
 * Passes each line that meets the minimum level to one process-wide sink, or to stderr when none
 * is set. LogCapture takes over that sink for its lifetime and keeps the lines in a shared State.
 * One mutex guards the sink, another the captured lines.
 */
#include "platform/engine/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace sahm {

namespace {

// Function-local statics are built on first call, so logging works even from another static
// object's constructor.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& currentSink() {
    static Log::Sink sink;
    return sink;
}

std::atomic<int>& minimumLevel() {
    static std::atomic<int> level{static_cast<int>(LogLevel::Info)};
    return level;
}

}  // namespace

const char* Log::levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view line) {
    if (static_cast<int>(level) < minimumLevel().load()) return;
    // The lock is held while the sink runs, which keeps lines whole; a sink must therefore not
    // call Log itself, as this mutex is not recursive.
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(level, line);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(line.size()), line.data());
}

void Log::info(std::string_view line) { write(LogLevel::Info, line); }
void Log::warning(std::string_view line) { write(LogLevel::Warning, line); }
void Log::error(std::string_view line) { write(LogLevel::Error, line); }

void Log::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void Log::setMinimumLevel(LogLevel level) { minimumLevel().store(static_cast<int>(level)); }

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    std::lock_guard lock(sinkMutex());
    previous_ = currentSink();
    // The sink shares ownership of the state and does not capture the LogCapture, so a copy of the
    // sink stays usable after the capture ends.
    auto state = state_;
    currentSink() = [state](LogLevel level, std::string_view line) {
        std::lock_guard l(state->mutex);
        state->lines.push_back({level, std::string(line)});
    };
}

// Nested captures must end in reverse order, or an older sink is put back over a live one.
LogCapture::~LogCapture() {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(previous_);
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard l(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts lines, not occurrences: a fragment found twice in one line adds 1.
size_t LogCapture::count(std::string_view fragment) const {
    std::lock_guard l(state_->mutex);
    size_t n = 0;
    for (const auto& line : state_->lines)
        if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard l(state_->mutex);
    state_->lines.clear();
}

}  // namespace sahm
