// Writes JSON straight into a string, byte for byte as nlohmann's dump() would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonStyle.h"

namespace sahm {

// Appends `text` as a JSON string literal. Escapes as nlohmann does (\" \\ \b \f \n
// \r \t, other control characters as \u00xx, everything else as is) and, like its
// error_handler_t::replace, writes U+FFFD for each ill-formed UTF-8 sequence instead
// of throwing, so a stray byte in a name can never stop a save.
void appendJsonString(std::string& out, std::string_view text);

// A streaming writer for one value. The caller opens and closes containers in
// order; the writer places commas, line breaks and indentation.
class JsonWriter {
public:
    JsonWriter(std::string& out, JsonStyle style) : out_(out), indented_(style == JsonStyle::Indented) {
        hasItems_.reserve(16);
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(std::string_view name) {
        separate();
        appendJsonString(out_, name);
        out_.append(indented_ ? ": " : ":");
        afterKey_ = true;
    }
    void value(std::string_view text) {
        separate();
        appendJsonString(out_, text);
    }
    void value(int64_t number);
    void value(bool flag) {
        separate();
        out_.append(flag ? "true" : "false");
    }

private:
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (hasItems_.empty()) return;
        char& hasItems = hasItems_.back();
        if (hasItems)
            out_ += ',';
        else
            hasItems = true;
        newLine(hasItems_.size());
    }
    void newLine(size_t depth) {
        if (!indented_) return;
        out_ += '\n';
        out_.append(2 * depth, ' ');
    }
    void open(char bracket);
    void close(char bracket);

    std::string& out_;
    bool indented_;
    bool afterKey_ = false;
    std::vector<char> hasItems_;  // one per open container: has it an item yet?
};

// Overloads that record writers build on; a record type supplies its own
// writeJson(JsonWriter&, const Record&) beside its definition.
inline void writeJson(JsonWriter& w, const std::string& text) { w.value(std::string_view(text)); }
inline void writeJson(JsonWriter& w, int32_t number) { w.value(int64_t(number)); }
inline void writeJson(JsonWriter& w, bool flag) { w.value(flag); }

template <class T>
void writeJson(JsonWriter& w, const std::vector<T>& items) {
    w.beginArray();
    for (const T& item : items) writeJson(w, item);
    w.endArray();
}

// An absent list is written as an empty one: every key is always written.
template <class T>
void writeJson(JsonWriter& w, const std::optional<std::vector<T>>& items) {
    if (items) {
        writeJson(w, *items);
    } else {
        w.beginArray();
        w.endArray();
    }
}

template <class T>
void writeField(JsonWriter& w, std::string_view name, const T& value) {
    w.key(name);
    writeJson(w, value);
}

// The whole text of one record.
template <class T>
std::string writeJsonText(const T& record, JsonStyle style) {
    std::string out;
    JsonWriter w(out, style);
    writeJson(w, record);
    return out;
}

}  // namespace sahm
