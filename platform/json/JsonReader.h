// Reads JSON text into records over simdjson, forgiving wrong types, never throwing.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace sahm {

using JsonValue = simdjson::dom::element;

// Parses `text` and sets `root` to its top-level object, valid until the next parse on
// this thread. Malformed text, or a top-level value that is not an object, logs one
// line naming `recordName` and returns false. The parser is kept per thread, so the
// many small reads do not pay for its buffers again.
bool parseJsonObject(std::string_view text, std::string_view recordName, JsonValue& root);

// Lets go of the parser's buffers on this thread when a large document grew them;
// every value of the last parse is invalid afterwards.
void releaseLargeJsonBuffers();

// While one lives, parseJsonObject on this thread refuses without its log line: for
// a caller that tries many candidate texts and reports the outcome itself.
class QuietJsonRefusals {
public:
    QuietJsonRefusals();
    ~QuietJsonRefusals();
    QuietJsonRefusals(const QuietJsonRefusals&) = delete;
    QuietJsonRefusals& operator=(const QuietJsonRefusals&) = delete;

private:
    bool previous_;
};

// A value of the wrong type, or a number out of range, reads as the default: the
// same as a missing key. Reading always starts from the default, so of two equal
// keys the later one decides, as in every common JSON reader.
inline void readJson(JsonValue value, std::string& out) {
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS)
        out.assign(text.data(), text.size());
    else
        out.clear();
}

inline void readJson(JsonValue value, int32_t& out) {
    int64_t number = 0;
    if (value.get_int64().get(number) == simdjson::SUCCESS && number >= std::numeric_limits<int32_t>::min() &&
        number <= std::numeric_limits<int32_t>::max())
        out = int32_t(number);
    else
        out = 0;
}

inline void readJson(JsonValue value, bool& out) {
    bool flag = false;
    out = value.get_bool().get(flag) == simdjson::SUCCESS && flag;
}

// An element of the wrong type reads as that element's default, so the entries
// after it keep their indices.
template <class T>
void readJson(JsonValue value, std::vector<T>& out) {
    out.clear();
    simdjson::dom::array items;
    if (value.get_array().get(items) != simdjson::SUCCESS) return;
    // size() saturates for huge arrays, so it only sizes the reservation.
    out.reserve(items.size());
    for (JsonValue item : items) readJson(item, out.emplace_back());
}

// Texts are the bulk of the catalogue: built in place, in one allocation each.
inline void readJson(JsonValue value, std::vector<std::string>& out) {
    out.clear();
    simdjson::dom::array items;
    if (value.get_array().get(items) != simdjson::SUCCESS) return;
    out.reserve(items.size());
    for (JsonValue item : items) {
        std::string_view text;
        if (item.get_string().get(text) == simdjson::SUCCESS)
            out.emplace_back(text);
        else
            out.emplace_back();
    }
}

// A list that can be absent: present (possibly empty) when the key holds an array.
template <class T>
void readJson(JsonValue value, std::optional<std::vector<T>>& out) {
    if (!value.is_array()) {
        out.reset();
        return;
    }
    out.emplace();
    readJson(value, *out);
}

// Calls `field(key, value)` for each member of an object; nothing for any other value.
template <class Field>
void forEachMember(JsonValue value, Field&& field) {
    simdjson::dom::object members;
    if (value.get_object().get(members) != simdjson::SUCCESS) return;
    for (auto member : members) field(member.key, member.value);
}

// Reads a fresh record through its readJson(JsonValue, Record&) and only then
// replaces `out`, so a failed read leaves it as it was.
template <class Record>
bool readJsonText(std::string_view text, std::string_view recordName, Record& out) {
    JsonValue root;
    if (!parseJsonObject(text, recordName, root)) return false;
    Record fresh{};
    readJson(root, fresh);
    releaseLargeJsonBuffers();
    out = std::move(fresh);
    return true;
}

}  // namespace sahm
