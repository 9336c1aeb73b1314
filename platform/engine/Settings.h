// The one store of build and scene settings: shipped file, user file, command-line overrides.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sahm {

// A JSON object read from the settings file shipped with the game, with a player's
// own settings file laid over it and then "key=value" overrides. Keys name nested
// members with dots ("links.store"). Getters never fail: a missing key gives the
// fallback, and so does a value of the wrong kind (with a warning in the log).
// Values of keys that name a secret (see isSecretKey) never reach the log.
class Settings {
public:
    Settings();
    ~Settings();
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;

    // Reads the shipped settings, then lays the user file over them; an empty
    // `userPath` means none. A missing or broken file logs a line and changes nothing,
    // so a broken user file leaves the shipped values in force.
    static Settings load(const std::string& shippedPath, const std::string& userPath = {});

    // Lays a JSON object over the current values, member by member. A member whose
    // kind differs from the value it would replace (a text where a list is expected)
    // is refused with a warning and the old value stays. `origin` names the source in
    // the log. Returns false when the text is not a JSON object at all.
    bool merge(std::string_view jsonText, std::string_view origin);

    // "key=value" from the command line. Where the key holds text, the value is taken
    // as it stands; where it holds a number, truth value or list, the value is read as
    // JSON of that kind; a new key takes JSON when the value parses, else text.
    bool applyOverride(std::string_view assignment);

    bool has(std::string_view key) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    int getInt(std::string_view key, int fallback = 0) const;
    // Accepts true/false, "Yes"/"No", "true"/"false", 1/0.
    bool getBool(std::string_view key, bool fallback = false) const;
    std::vector<std::string> getStringList(std::string_view key,
                                           const std::vector<std::string>& fallback = {}) const;

    // Creates the objects on the way; returns false (and logs) for a malformed key
    // or one that would have to pass through a value that is not an object.
    bool set(std::string_view key, std::string_view value);
    bool set(std::string_view key, const char* value);
    bool set(std::string_view key, int value);
    bool set(std::string_view key, bool value);
    bool set(std::string_view key, const std::vector<std::string>& value);

    // The last part of the key ends in "Secret", "Key", "Token" or "Password" (any case).
    static bool isSecretKey(std::string_view key);

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

// The game's store; the front-end loads it at start-up, everything else reads it.
Settings& settings();

}  // namespace sahm
