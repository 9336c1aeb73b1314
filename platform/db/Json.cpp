// JSON text into Json values in one pass over the text.
//
// nlohmann's own parser inserts each field of an object with the ordered
// object's insert, which searches every key before it: a body of 100,000 keys
// took minutes. Here objects are built by appending their fields and looking
// for repeated keys once, at the end, so the cost grows with the text.
#include "platform/db/Tree.h"

#include <algorithm>
#include <functional>
#include <simdjson.h>
#include <unordered_map>

namespace sahm::db {

namespace {

using Object = Json::object_t;

const char* const tooDeep = "is nested deeper than 32 levels";
const char* const notJson = "is not valid JSON";

// A value may nest one level deeper than the tree, for the write's own path.
constexpr size_t deepestValue = maxDepth + 1;

// Kept per thread so the many small bodies reuse its buffers (under a
// megabyte); those of a larger text (about 14 bytes per byte) go once it is read.
constexpr size_t keptCapacity = 64 * 1024;

// Deepest bracket nesting of JSON text, strings skipped; stops counting past
// `limit`, so hostile depth is refused before any buffer is sized for it.
size_t nesting(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

// A key written twice keeps its first place and its last value, as nlohmann's
// parser (and so every text this server or its clients wrote) has it.
void settleRepeatedKeys(Object& fields) {
    const size_t n = fields.size();
    if (n < 2) return;
    auto key = [&fields](size_t i) -> const std::string& { return (fields.begin() + static_cast<ptrdiff_t>(i))->first; };
    bool repeated = false;
    if (n <= 16) {
        for (size_t i = 1; i < n && !repeated; ++i) {
            for (size_t j = 0; j < i && !repeated; ++j) repeated = key(i) == key(j);
        }
    } else {
        // An open-addressed table of field indexes: one allocation, one look per key.
        size_t slots = 1;
        while (slots < 2 * n) slots <<= 1;
        constexpr uint32_t none = UINT32_MAX;
        std::vector<uint32_t> table(slots, none);
        std::hash<std::string_view> hash;
        for (size_t i = 0; i < n && !repeated; ++i) {
            size_t at = hash(key(i)) & (slots - 1);
            while (table[at] != none && !(repeated = key(table[at]) == key(i))) at = (at + 1) & (slots - 1);
            table[at] = static_cast<uint32_t>(i);
        }
    }
    if (!repeated) return;
    Object settled;
    settled.reserve(n);
    std::unordered_map<std::string_view, size_t> place;
    for (auto& [name, value] : fields) {
        auto [at, first] = place.try_emplace(name, settled.size());
        if (first) settled.Object::Container::emplace_back(name, std::move(value));
        else (settled.begin() + static_cast<ptrdiff_t>(at->second))->second = std::move(value);
    }
    fields.swap(settled);
}

Json fromElement(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
        case Type::OBJECT: {
            Json out = Json::object();
            auto& fields = out.get_ref<Object&>();
            simdjson::dom::object object = element.get_object().value_unsafe();
            fields.reserve(object.size());
            for (auto field : object) fields.Object::Container::emplace_back(std::string(field.key), fromElement(field.value));
            settleRepeatedKeys(fields);
            return out;
        }
        case Type::ARRAY: {
            Json out = Json::array();
            auto& items = out.get_ref<Json::array_t&>();
            simdjson::dom::array array = element.get_array().value_unsafe();
            items.reserve(array.size());
            for (auto item : array) items.push_back(fromElement(item));
            return out;
        }
        // Non-negative integers are unsigned, as nlohmann reads them.
        case Type::INT64: {
            int64_t value = element.get_int64().value_unsafe();
            return value >= 0 ? Json(static_cast<uint64_t>(value)) : Json(value);
        }
        case Type::UINT64: return element.get_uint64().value_unsafe();
        case Type::DOUBLE: return element.get_double().value_unsafe();
        case Type::STRING: return std::string(element.get_string().value_unsafe());
        case Type::BOOL: return element.get_bool().value_unsafe();
        case Type::NULL_VALUE: return nullptr;
    }
    return nullptr;
}

// nlohmann's reading of the text, for the one kind simdjson refuses and it
// takes: integers beyond 64 bits, which it reads as doubles. Builds the same
// way, without the search.
class Builder {
public:
    Json root;

    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool value) { return put(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return put(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value) != nullptr; }
    bool number_float(Json::number_float_t value, const std::string&) { return put(value) != nullptr; }
    bool string(std::string& value) { return put(std::move(value)) != nullptr; }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))) != nullptr; }
    bool start_object(size_t) { return open(Json::object()); }
    bool key(std::string& name) {
        key_ = std::move(name);
        return true;
    }
    bool end_object() {
        settleRepeatedKeys(open_.back()->get_ref<Object&>());
        open_.pop_back();
        return true;
    }
    bool start_array(size_t) { return open(Json::array()); }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // A child stays where it was put while it is open: nothing is added to its
    // parent until it closes.
    Json* put(Json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        auto& fields = parent.get_ref<Object&>();
        fields.Object::Container::emplace_back(std::move(key_), std::move(value));
        return &fields.Object::Container::back().second;
    }
    bool open(Json value) {
        open_.push_back(put(std::move(value)));
        return true;
    }

    std::vector<Json*> open_;
    std::string key_;
};

std::optional<Json> parseWithNlohmann(std::string_view text, std::string* problem) {
    Builder builder;
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        if (problem) *problem = notJson;
        return std::nullopt;
    }
    return std::move(builder.root);
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* problem) {
    if (nesting(text, deepestValue) > deepestValue) {
        if (problem) *problem = tooDeep;
        return std::nullopt;
    }
    thread_local simdjson::dom::parser parser;
    thread_local std::string padded;
    if (parser.max_depth() != deepestValue &&
        parser.allocate(std::max<size_t>(text.size(), 4096), deepestValue) != simdjson::SUCCESS) {
        return parseWithNlohmann(text, problem);
    }
    padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::copy(text.begin(), text.end(), padded.begin());
    simdjson::dom::element root;
    auto error = parser.parse(padded.data(), text.size(), false).get(root);
    std::optional<Json> out;
    if (!error) {
        out = fromElement(root);
    } else if (error == simdjson::NUMBER_ERROR ||
               error == simdjson::NUMBER_OUT_OF_RANGE) {
        out = parseWithNlohmann(text, problem);
    } else if (problem) {
        *problem = error == simdjson::DEPTH_ERROR ? tooDeep : notJson;
    }
    if (parser.capacity() > keptCapacity) {
        parser = simdjson::dom::parser{};
        std::string{}.swap(padded);
    }
    return out;
}

}  // namespace sahm::db
