// Font names of the settings -> font files on this system.
#pragma once

#include <map>
#include <string>

namespace sahm {
class Settings;
}

namespace sahm::app {

// The file every text font name stands for, found once per name:
//   1. the "fonts" table of the settings (name -> file; relative to the assets),
//   2. the system's font of that family, asked of fontconfig,
//   3. DejaVu Sans, with a line in the log.
// A text that names no font uses the entry "default" of the table.
class FontFiles {
public:
    explicit FontFiles(const Settings& settings);

    const std::string& fileFor(const std::string& name);

    // The last resort, present wherever the game's packages are installed.
    static const char* fallbackFile();

private:
    std::string resolve(const std::string& name) const;

    const Settings& settings_;
    std::map<std::string, std::string> found_;
};

// The file fontconfig gives for exactly this family, or empty when it has no
// such family (it would otherwise answer with its nearest match).
std::string systemFontFile(const std::string& family);

}  // namespace sahm::app
