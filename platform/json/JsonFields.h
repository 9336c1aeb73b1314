// One list of a record's fields serves both directions: its reader and its writer.
#pragma once

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

#include <concepts>
#include <string_view>
#include <type_traits>

namespace sahm {

// A record lists its fields once, in the order they are written, beside its
// definition:
//
//     static void fields(RecordOf<Account> auto& account, auto&& field) {
//         field("UserName", account.UserName);
//         ...
//     }
//
// and writeJson and readJson then serve it. The one list is called with the
// record const to write it and mutable to read it.
template <class T, class Record>
concept RecordOf = std::same_as<std::remove_const_t<T>, Record>;

template <class Record>
concept HasFields = requires(Record& record) { fields(record, [](std::string_view, auto&) {}); };

template <HasFields Record>
void writeJson(JsonWriter& w, const Record& record) {
    w.beginObject();
    fields(record, [&w](std::string_view name, const auto& value) { writeField(w, name, value); });
    w.endObject();
}

// Unknown keys are passed over; missing ones keep the default.
template <HasFields Record>
void readJson(JsonValue value, Record& out) {
    out = Record{};
    forEachMember(value, [&out](std::string_view key, JsonValue member) {
        bool found = false;
        fields(out, [&](std::string_view name, auto& field) {
            if (!found && key == name) {
                readJson(member, field);
                found = true;
            }
        });
    });
}

}  // namespace sahm
