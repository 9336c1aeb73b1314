/*
 * Writes events as text/event-stream and reads them back from bytes that may be cut at any point.
 * feed() collects one line in `line_` across calls and passes it on when its '\n' arrives; line()
 * gathers the fields of an event until a blank line delivers it.
 */
#include "platform/db/EventStream.h"

namespace sahm::db {

std::string eventText(std::string_view type, std::string_view data) {
    std::string out = "event: ";
    out += type;
    out += '\n';
    size_t start = 0;
    for (;;) {
        size_t end = data.find('\n', start);
        out += "data: ";
        out += data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    out += '\n';
    return out;
}

void EventStreamReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            line_.append(bytes);
            return;
        }
        line_.append(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
        // Tested on the joined line, so a '\r' that came in an earlier call than its '\n' is
        // dropped too.
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        line(line_);
        line_.clear();
    }
}

void EventStreamReader::line(std::string_view text) {
    if (text.empty()) {
        // A blank line with no type or data before it, such as one after a comment, delivers
        // nothing.
        if (!type_.empty() || hasData_) {
            std::string type = type_.empty() ? "message" : type_;
            onEvent_(type, data_);
        }
        type_.clear();
        data_.clear();
        hasData_ = false;
        return;
    }
    if (text.front() == ':') return;  // a comment
    size_t colon = text.find(':');
    std::string_view field = text.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "event") {
        type_ = value;
    } else if (field == "data") {
        // Undoes the split made by eventText: "a\n" is sent as "data: a" and an empty data line,
        // and is read back as "a\n".
        if (hasData_) data_ += '\n';
        data_ += value;
        hasData_ = true;
    }
}

}  // namespace sahm::db
