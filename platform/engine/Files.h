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
// Both first wait for the background writes of `path` (below), so that a file
// never goes back to older bytes than the last ones asked for.

// The same durable write, done by one writer thread so that the caller does not
// wait for the disk. Bytes asked for a path whose earlier write has not started
// yet replace those (the newest bytes win, the older ones are never written);
// a write in progress finishes first. So the file always ends with the last
// bytes asked for, and never holds older ones after newer. `savedLine`, when
// not empty, is logged once the bytes are on disk. Bytes equal to those this
// writer last put in that file, still there, are not written again (the line
// is still logged). The writer touches nothing but its queue and the files.
void writeInBackground(const std::string& path, std::string content, std::string savedLine = {});

// Tells the writer that bytes for `path` are coming soon (a grid is being
// opened): it makes the temporary file beside `path` now, while the caller
// works, so that the write starts at once when they are asked for. Nothing else
// changes: a write that never comes leaves that empty NAME.tmp-XXXXXX file,
// removed when the program ends (or by removeLeftoverTemporaries at the next start).
void expectWrite(const std::string& path);

// Blocks until every background write of `path` asked for before the call has
// finished; true unless the last of them failed.
bool waitForWrites(const std::string& path);
// The same for every path (tests, benchmarks).
void waitForWrites();

// True when the last background write of `path` failed and nothing newer was
// asked for since (whoever keeps the bytes may ask again).
bool backgroundWriteFailed(const std::string& path);

// Removes what writes cut short by a crash left in `folder` (not its subfolders):
// the NAME.tmp-XXXXXX files of atomicWrite. Run at start, before anything writes.
// Returns how many were removed; each is logged.
size_t removeLeftoverTemporaries(const std::string& folder);

// Keeps the file at `path` beside it under PATH.broken (PATH.broken-2, -3 ... when
// that name holds other bytes), never replacing an earlier one; a copy already
// holding the same bytes is reused. A file that cannot be read is moved aside
// instead. Returns the kept file's path, or nothing when it could not be kept.
std::optional<std::string> keepAside(const std::string& path);

// The whole file, or nothing when it is missing or unreadable. Like exists,
// it first waits for the background writes of `path`: what was written is read.
std::optional<std::string> readFile(const std::string& path);

bool exists(const std::string& path);

// Where the shipped data lives (default catalogue, blank progress, settings).
std::string assetsFolder();

}  // namespace sahm::files
