/*
 * Keeps int and text preferences in a map that the first access fills from a JSON file. Every
 * getter and setter goes through ensureLoaded(), and a setter that really changes something raises
 * dirty_. Save() writes before it returns, while SaveIfChanged() hands the text to a background
 * writer; the destructor saves whatever is still marked as changed.
 */
#include "platform/engine/Prefs.h"

#include "platform/engine/Files.h"
#include "platform/engine/JsonDepth.h"
#include "platform/engine/Log.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace sahm {

Prefs::Prefs(std::string path) : path_(std::move(path)) {}

Prefs::~Prefs() {
    if (dirty_)
        Save();
    else if (loaded_)
        files::waitForWrites(path_);  // the last frame's change reaches the disk before the store goes
}

const std::string& Prefs::path() {
    if (path_.empty()) path_ = files::dataFolder() + "/prefs.json";
    return path_;
}

void Prefs::ensureLoaded() {
    if (loaded_) return;
    // Set before reading, so a missing or damaged file is tried once and the store then stays
    // usable but empty.
    loaded_ = true;
    std::optional<std::string> text = files::readFile(path());
    if (!text) return;
    // Values are flat; a deeper nesting is damage, and refused before it is parsed.
    nlohmann::json doc = jsonDepthWithin(*text) ? nlohmann::json::parse(*text, nullptr, false)
                                                 : nlohmann::json(nlohmann::json::value_t::discarded);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::error("Preferences: " + path_ + " is not a JSON object; starting with no preferences");
        return;
    }
    // 2147483647 is kept; 2147483648 is skipped with a warning, as are fractions, truth values and
    // nested values.
    for (const auto& [key, value] : doc.items()) {
        // An unsigned number past 2^63 would wrap to a negative one as int64.
        if (value.is_number_integer() &&
            (value.is_number_unsigned() ? value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                                        : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                              value.get<std::int64_t>() <= std::numeric_limits<int>::max()))
            values_[key] = value.get<int>();
        else if (value.is_string())
            values_[key] = value.get<std::string>();
        else
            Log::warning("Preferences: ignoring \"" + key + "\", which is neither a 32-bit integer nor a text");
    }
}

int Prefs::GetInt(const std::string& key, int fallback) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* value = std::get_if<int>(&it->second);
    // A key holding the text "5" gives the fallback here: kinds are not converted.
    return value ? *value : fallback;
}

void Prefs::SetInt(const std::string& key, int value) {
    ensureLoaded();
    auto [it, added] = values_.try_emplace(key, value);
    // Storing the same value again leaves dirty_ alone and costs no write. The variants also
    // differ when only the kind does, so the number 5 replaces the text "5".
    if (added || it->second != std::variant<int, std::string>(value)) {
        it->second = value;
        dirty_ = true;
    }
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : fallback;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    ensureLoaded();
    auto [it, added] = values_.try_emplace(key, value);
    if (added || it->second != std::variant<int, std::string>(value)) {
        it->second = value;
        dirty_ = true;
    }
}

bool Prefs::HasKey(const std::string& key) {
    ensureLoaded();
    return values_.count(key) > 0;
}

void Prefs::DeleteKey(const std::string& key) {
    ensureLoaded();
    if (values_.erase(key)) dirty_ = true;
}

void Prefs::DeleteAll() {
    ensureLoaded();
    // Checked before the clear, so emptying an empty store causes no write.
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

// The result is true in every case: it means handed over or nothing to do, not that the file is on
// disk.
bool Prefs::SaveIfChanged() {
    // A write that failed is tried again, with what the store holds now.
    if (!dirty_ && !(loaded_ && files::backgroundWriteFailed(path_))) return true;
    files::writeInBackground(path(), text());
    // Cleared at hand-over, not on success; a failed write shows up later through
    // backgroundWriteFailed().
    dirty_ = false;
    return true;
}

bool Prefs::Save() {
    // On failure dirty_ keeps its value, so a pending change is tried again by a later save or the
    // destructor.
    if (!files::atomicWrite(path(), text())) return false;
    dirty_ = false;
    return true;
}

std::string Prefs::text() {
    // Without this, saving an untouched store would write an empty object over the existing file.
    ensureLoaded();
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const int* number = std::get_if<int>(&value))
            doc[key] = *number;
        else
            doc[key] = std::get<std::string>(value);
    }
    // A text that is not valid UTF-8 is stored with replacement characters
    // rather than failing the whole save.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace sahm
