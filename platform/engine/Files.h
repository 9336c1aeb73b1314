// The private data folder and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sahm::files {

// $SAHM_DATA_DIR, else $XDG_DATA_HOME/sahm, else ~/.local/share/sahm, unless a
// folder was set with setDataFolder (the --data-dir option, tests).
std::string dataFolder();
void setDataFolder(std::string folder);

// Writes a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so a crash leaves the old file or the new one, never half of one.
// Returns false (and logs why) when any step fails; the old file then stays.
bool atomicWrite(const std::string& path, std::string_view content);

// Same, for files that hold a secret: the file is readable by its owner only.
bool atomicWritePrivate(const std::string& path, std::string_view content);

// Removes what writes cut short by a crash left in `folder` (not its subfolders):
// the NAME.tmp-XXXXXX files of atomicWrite. Run at start, before anything writes.
// Returns how many were removed; each is logged.
size_t removeLeftoverTemporaries(const std::string& folder);

// Keeps the file at `path` beside it under PATH.broken (PATH.broken-2, -3 ... when
// that name holds other bytes), never replacing an earlier one; a copy already
// holding the same bytes is reused. A file that cannot be read is moved aside
// instead. Returns the kept file's path, or nothing when it could not be kept.
std::optional<std::string> keepAside(const std::string& path);

// The whole file, or nothing when it is missing or unreadable.
std::optional<std::string> readFile(const std::string& path);

bool exists(const std::string& path);

// Where the shipped data lives (default catalogue, blank progress, settings).
std::string assetsFolder();

}  // namespace sahm::files
