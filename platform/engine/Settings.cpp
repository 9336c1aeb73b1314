/*
 * Holds settings as one JSON tree addressed by dotted keys. load() merges the shipped file and
 * then the user file, so later values win; applyOverride() and set() change single keys. Merging
 * and overrides keep the kind of an existing value, while set() replaces it whatever it was.
 * Getters walk the tree through find(), convert a few close kinds, and otherwise return the
 * caller's fallback with a warning; a missing key gives the fallback silently.
 */
#include "platform/engine/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/engine/Files.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Log.h"

namespace sahm {

using Json = nlohmann::ordered_json;

struct Settings::Tree {
    Json root = Json::object();
};

namespace {

// Splits "links.store" into its parts; nothing for an empty key or an empty part.
std::optional<std::vector<std::string>> splitKey(std::string_view key) {
    std::vector<std::string> parts;
    size_t start = 0;
    // "links.store" gives two parts; "links." reaches an empty last part and "a..b" an empty
    // middle one, so both are refused.
    while (true) {
        const size_t dot = key.find('.', start);
        const std::string_view part = key.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty()) return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Null covers three cases alike: a malformed key, a missing member, and a path that runs through
// something other than an object, such as a list. The pointer leads into the tree and must not be
// used after the tree changes.
const Json* find(const Json& root, std::string_view key) {
    const auto parts = splitKey(key);
    if (!parts) return nullptr;
    const Json* at = &root;
    for (const auto& part : *parts) {
        if (!at->is_object()) return nullptr;
        const auto it = at->find(part);
        if (it == at->end()) return nullptr;
        at = &*it;
    }
    return at;
}

// Numbers compare as one kind: an integer may replace a fraction and the reverse.
const char* kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "a list";
        case Json::value_t::string: return "a text";
        case Json::value_t::boolean: return "a truth value";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "nothing";
    }
}

bool sameKind(const Json& a, const Json& b) {
    return std::string_view(kindName(a)) == kindName(b);
}

// What the log may show of a value.
std::string shown(std::string_view key, const Json& value) {
    if (Settings::isSecretKey(key)) return "(hidden)";
    return value.is_string() ? value.get<std::string>() : value.dump();
}

void warnKind(std::string_view key, const Json& value, const char* wanted) {
    Log::warning("settings: " + std::string(key) + " is " + kindName(value) + ", not " + wanted +
                 "; using the default");
}

// Merges source into target member by member, descending where both sides hold an object; a list
// is replaced whole. With {"a":{"x":1}} as target and {"a":{"x":2,"y":3}} as source, a becomes
// {"x":2,"y":3}. A skipped member does not stop the others.
void overlay(Json& target, const Json& source, const std::string& prefix, std::string_view origin) {
    for (const auto& [name, value] : source.items()) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        // A dot in a name would clash with the separator that splitKey() looks for, so no getter
        // could reach the member.
        if (name.empty() || name.find('.') != std::string::npos) {
            Log::warning("settings: " + std::string(origin) + ": the key \"" + key +
                         "\" cannot be addressed and is ignored");
            continue;
        }
        if (value.is_null()) {
            Log::warning("settings: " + std::string(origin) + ": " + key + " is null and is ignored");
            continue;
        }
        // The first source to supply a member fixes its kind; later ones must match it.
        const auto it = target.find(name);
        if (it == target.end()) {
            target[name] = value;
            continue;
        }
        if (!sameKind(*it, value)) {
            Log::warning("settings: " + std::string(origin) + ": " + key + " should be " +
                         kindName(*it) + " but is " + kindName(value) + "; the old value stays");
            continue;
        }
        if (value.is_object()) {
            overlay(*it, value, key, origin);
        } else {
            *it = value;
        }
    }
}

// Parses without letting the parser's message into the log: it quotes the text it
// stopped at, which may be a secret.
std::optional<Json> parseObject(std::string_view text, std::string_view origin) {
    // Checked first, because overlay() recurses once per level of nested objects.
    if (!jsonDepthWithin(text)) {
        Log::error("settings: " + std::string(origin) + " nests deeper than " + std::to_string(kMaxJsonDepth) +
                   " levels; ignored");
        return std::nullopt;
    }
    try {
        Json parsed = Json::parse(text);
        if (!parsed.is_object()) {
            Log::error("settings: " + std::string(origin) + " does not hold a JSON object; ignored");
            return std::nullopt;
        }
        return parsed;
    } catch (const Json::parse_error& e) {
        Log::error("settings: " + std::string(origin) + " is not valid JSON (stopped at byte " +
                   std::to_string(e.byte) + "); ignored");
        return std::nullopt;
    } catch (const Json::exception&) {
        // A number beyond a double's range (1e999) is refused as out of range.
        Log::error("settings: " + std::string(origin) + " holds a number out of range; ignored");
        return std::nullopt;
    }
}

bool store(Json& root, std::string_view key, Json value) {
    const auto parts = splitKey(key);
    if (!parts) {
        Log::error("settings: cannot set the malformed key \"" + std::string(key) + "\"");
        return false;
    }
    Json* target = &root;
    // Missing steps are created on the way: the subscript turns a null into an object and adds a
    // null member. A member added here can always be descended into, so a refusal can only come
    // before anything was added, and a failed store() leaves the tree as it was.
    for (const auto& part : *parts) {
        // A null is a member made one step earlier.
        if (!target->is_object() && !target->is_null()) {
            Log::error("settings: cannot set " + std::string(key) +
                       ": it passes through a value that is not an object");
            return false;
        }
        target = &(*target)[part];
    }
    *target = std::move(value);
    return true;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test comes first, since the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

Settings::Settings() : tree_(std::make_unique<Tree>()) {}
Settings::~Settings() = default;
// A moved-from Settings has no tree, so it may only be destroyed or assigned to; getters and
// setters would follow a null pointer.
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;

// An unreadable file is logged but does not stop the load, so the result may be empty, and then
// getters yield their fallbacks. An empty userPath means that no user file is wanted.
Settings Settings::load(const std::string& shippedPath, const std::string& userPath) {
    Settings settings;
    if (const auto text = files::readFile(shippedPath)) {
        settings.merge(*text, shippedPath);
    } else {
        Log::error("settings: cannot read the shipped settings " + shippedPath +
                   "; every setting takes its default");
    }
    if (!userPath.empty()) {
        if (const auto text = files::readFile(userPath)) {
            if (settings.merge(*text, userPath)) {
                Log::info("settings: user settings read from " + userPath);
            }
        } else {
            Log::warning("settings: cannot read the user settings " + userPath +
                         "; the shipped settings stay");
        }
    }
    return settings;
}

// True means the text parsed to an object, even if overlay() skipped some of its members; on false
// the tree is untouched.
bool Settings::merge(std::string_view jsonText, std::string_view origin) {
    const auto parsed = parseObject(jsonText, origin);
    if (!parsed) return false;
    overlay(tree_->root, *parsed, "", origin);
    return true;
}

bool Settings::applyOverride(std::string_view assignment) {
    // The first equals sign splits, so a=b=c gives the key a and the text b=c. An empty key is
    // refused here; an empty value is not.
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        // The text is not echoed: a mistyped override may be a bare secret.
        Log::error("settings: an override is not of the form key=value; ignored");
        return false;
    }
    const std::string_view key = assignment.substr(0, equals);
    const std::string_view text = assignment.substr(equals + 1);
    if (!splitKey(key)) {
        Log::error("settings: the override key \"" + std::string(key) + "\" is malformed; ignored");
        return false;
    }
    const Json* current = find(tree_->root, key);
    Json value;
    // A key that already holds a text takes the override as it stands, so version=12 stores "12"
    // and not a number.
    if (current && current->is_string()) {
        value = std::string(text);
    } else {
        value = jsonDepthWithin(text) ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
        // For a new key, text that is not JSON is stored as a text: name=blue gives "blue",
        // count=3 the number 3. An existing value that is not a text refuses it, so port=abc
        // leaves a number as it was.
        if (value.is_discarded() || value.is_null()) {
            if (current) {
                Log::error("settings: the override of " + std::string(key) + " should be " +
                           kindName(*current) + "; ignored");
                return false;
            }
            value = std::string(text);
        } else if (current && !sameKind(*current, value)) {
            Log::error("settings: the override of " + std::string(key) + " should be " +
                       kindName(*current) + " but is " + kindName(value) + "; ignored");
            return false;
        }
    }
    // Built before the store, which moves the value away.
    const std::string logged = shown(key, value);
    if (!store(tree_->root, key, std::move(value))) return false;
    Log::info("settings: " + std::string(key) + " = " + logged + " (command line)");
    return true;
}

bool Settings::has(std::string_view key) const {
    return find(tree_->root, key) != nullptr;
}

// Numbers and truth values are returned in their JSON form, so 8080 gives "8080" and true gives
// "true"; a list, an object or a null gives the fallback.
std::string Settings::getString(std::string_view key, std::string_view fallback) const {
    const Json* value = find(tree_->root, key);
    if (!value) return std::string(fallback);
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number() || value->is_boolean()) return value->dump();
    warnKind(key, *value, "a text");
    return std::string(fallback);
}

int Settings::getInt(std::string_view key, int fallback) const {
    const Json* value = find(tree_->root, key);
    if (!value) return fallback;
    // is_number_integer() is true for unsigned numbers too, so this test must come first.
    if (value->is_number_unsigned()) {
        // Read as unsigned: past 2^63 it would wrap to a negative int64.
        const auto wide = value->get<uint64_t>();
        // 3000000000 fails this test and drops to the warning at the end, where fractions such as
        // 4.5 also arrive.
        if (wide <= uint64_t(std::numeric_limits<int>::max())) return static_cast<int>(wide);
    } else if (value->is_number_integer()) {
        const auto wide = value->get<int64_t>();
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max()) {
            return static_cast<int>(wide);
        }
    } else if (value->is_string()) {
        // Version texts and similar numbers are often written as text.
        const auto& text = value->get_ref<const std::string&>();
        int parsed = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The whole text must be consumed: "42" gives 42, while "4.2" stops at the dot and an
        // empty text is an error, so both end in the fallback.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return parsed;
    }
    warnKind(key, *value, "a whole number within range");
    return fallback;
}

// Accepts true and false, the numbers 0 and 1, and the texts yes, no, true, false, 1 and 0 in
// upper or lower case; 2 or "on" gives the fallback.
bool Settings::getBool(std::string_view key, bool fallback) const {
    const Json* value = find(tree_->root, key);
    if (!value) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number == 0 || number == 1) return number == 1;
    } else if (value->is_number_integer()) {
        const auto number = value->get<int64_t>();
        if (number == 0 || number == 1) return number == 1;
    }
    if (value->is_string()) {
        const std::string text = lowered(value->get<std::string>());
        if (text == "yes" || text == "true" || text == "1") return true;
        if (text == "no" || text == "false" || text == "0") return false;
    }
    warnKind(key, *value, "a truth value");
    return fallback;
}

std::vector<std::string> Settings::getStringList(std::string_view key,
                                                 const std::vector<std::string>& fallback) const {
    const Json* value = find(tree_->root, key);
    if (!value) return fallback;
    if (!value->is_array()) {
        warnKind(key, *value, "a list");
        return fallback;
    }
    // A list with no texts in it gives an empty result, not the fallback.
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto& item : *value) {
        if (item.is_string()) {
            out.push_back(item.get<std::string>());
        } else {
            Log::warning("settings: " + std::string(key) + " holds " + kindName(item) +
                         " among its texts; skipped");
        }
    }
    return out;
}

bool Settings::set(std::string_view key, std::string_view value) {
    return store(tree_->root, key, std::string(value));
}

// Without this overload a string literal would pick the bool one, because pointer to bool is a
// standard conversion and beats the one to string_view. A null pointer is stored as an empty text.
bool Settings::set(std::string_view key, const char* value) {
    return store(tree_->root, key, std::string(value ? value : ""));
}

bool Settings::set(std::string_view key, int value) {
    return store(tree_->root, key, value);
}

bool Settings::set(std::string_view key, bool value) {
    return store(tree_->root, key, value);
}

bool Settings::set(std::string_view key, const std::vector<std::string>& value) {
    return store(tree_->root, key, value);
}

// Looks only at the part after the last dot, in lower case: auth.ApiKey becomes apikey, ends with
// key and is secret, while auth.path is not.
bool Settings::isSecretKey(std::string_view key) {
    const size_t dot = key.rfind('.');
    const std::string last = lowered(dot == std::string_view::npos ? key : key.substr(dot + 1));
    return endsWith(last, "secret") || endsWith(last, "key") || endsWith(last, "token") ||
           endsWith(last, "password");
}

// One store for the whole process, built on the first call; it starts empty, so getters return
// their fallbacks until it is filled.
Settings& settings() {
    static Settings store;
    return store;
}

}  // namespace sahm
