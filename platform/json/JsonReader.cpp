#include "platform/json/JsonReader.h"

#include "platform/engine/Log.h"

namespace sahm {

namespace {

const char* kindName(simdjson::dom::element_type type) {
    using simdjson::dom::element_type;
    switch (type) {
        case element_type::ARRAY: return "an array";
        case element_type::OBJECT: return "an object";
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: return "a number";
        case element_type::STRING: return "a string";
        case element_type::BOOL: return "a boolean";
        case element_type::NULL_VALUE: return "null";
    }
    return "an unknown value";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the JSON number at `at`, or 0 when the text there is not one.
size_t numberLength(std::string_view text, size_t at) {
    size_t i = at;
    auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (digits() == 0)
        return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return 0;
    }
    return i - at;
}

// Every number a record holds is a 32-bit integer, and any other number reads as
// missing anyway. simdjson refuses a whole document over one number beyond double or
// 64-bit range (1e400), so such a document is read again with each number that is
// not a short integer replaced by null: the field falls back to its default and the
// rest of the record survives. Text that is not a number is left for simdjson to judge.
std::string withLongNumbersNulled(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const size_t start = i++;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, text.size());
            out.append(text.substr(start, i - start));
            continue;
        }
        if (c == '-' || isDigit(c)) {
            const size_t length = numberLength(text, i);
            if (length == 0) {
                out += c;
                ++i;
                continue;
            }
            const std::string_view number = text.substr(i, length);
            const size_t digits = number.size() - (number[0] == '-' ? 1 : 0);
            const bool shortInteger = number.find_first_of(".eE") == std::string_view::npos && digits <= 10;
            out.append(shortInteger ? number : std::string_view("null"));
            i += length;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

thread_local bool quietRefusals = false;

// Kept per thread, so the many small reads reuse its buffers; those of a large
// document (about 14 bytes per byte of text) go once its record is read.
constexpr size_t kKeptParserCapacity = 256 * 1024;

simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

}  // namespace

void releaseLargeJsonBuffers() {
    simdjson::dom::parser& parser = threadParser();
    if (parser.capacity() > kKeptParserCapacity) parser = simdjson::dom::parser{};
}

QuietJsonRefusals::QuietJsonRefusals() : previous_(quietRefusals) { quietRefusals = true; }
QuietJsonRefusals::~QuietJsonRefusals() { quietRefusals = previous_; }

bool parseJsonObject(std::string_view text, std::string_view recordName, JsonValue& root) {
    simdjson::dom::parser& parser = threadParser();
    JsonValue parsed;
    auto error = parser.parse(text.data(), text.size()).get(parsed);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE)
        error = parser.parse(withLongNumbersNulled(text)).get(parsed);
    if (error != simdjson::SUCCESS) {
        if (quietRefusals) return false;
        Log::warning("Could not read " + std::string(recordName) + " from JSON (" + std::to_string(text.size()) +
                     " bytes): " + simdjson::error_message(error));
        return false;
    }
    if (!parsed.is_object()) {
        if (quietRefusals) return false;
        Log::warning("Could not read " + std::string(recordName) + " from JSON: the text holds " +
                     kindName(parsed.type()) + ", not an object");
        return false;
    }
    root = parsed;
    return true;
}

}  // namespace sahm
