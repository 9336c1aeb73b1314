// Event streams of the wire protocol (text/event-stream): writing events and reading them back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sahm::db {

// "event: TYPE\ndata: DATA\n\n"; a DATA of several lines gets one data line each.
std::string eventText(std::string_view type, std::string_view data);

// Feeds bytes as they arrive; calls `onEvent` for every complete event.
class EventStreamReader {
public:
    using Handler = std::function<void(const std::string& type, const std::string& data)>;

    explicit EventStreamReader(Handler onEvent) : onEvent_(std::move(onEvent)) {}

    void feed(std::string_view bytes);
    // Bytes of an unfinished line; a stream that floods one line without end is broken.
    size_t buffered() const { return line_.size() + data_.size(); }

private:
    void line(std::string_view text);

    Handler onEvent_;
    std::string line_;
    std::string type_;
    std::string data_;
    bool hasData_ = false;
};

}  // namespace sahm::db
