// The key-value preference store, kept in the data folder as prefs.json.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace sahm {

// One per engine (engine.prefs). Read from the file on first use; written by
// Save, by SaveIfChanged (which the engine calls at the end of every frame, so
// a choice is handed to the background writer within a frame and a burst of
// changes costs one write) and, when something changed, when the store goes
// away (which also waits for a write still in progress). A missing or broken
// file gives an empty store (a broken one with an error in the log).
class Prefs {
public:
    // The file path is taken from the data folder at first use unless set here.
    explicit Prefs(std::string path = {});
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(const std::string& key, int fallback = 0);
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& fallback = "");
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes the file whole (atomically) before it returns; false when that failed.
    bool Save();
    // Hands the file to the background writer when a value changed since the
    // last write, or when that write failed.
    bool SaveIfChanged();

    const std::string& path();

private:
    void ensureLoaded();
    std::string text();

    std::string path_;
    bool loaded_ = false;
    bool dirty_ = false;
    std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace sahm
