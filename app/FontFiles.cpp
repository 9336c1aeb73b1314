/*
 * Resolves a font name to a file path by trying one source after another and remembering the
 * answer. fileFor answers from found_ and calls resolve for a name it has not seen; resolve tries
 * the settings, then systemFontFile, then the fixed fallback. systemFontFile runs fc-match as a
 * child process and reads its reply through a pipe. A step that fails yields an empty string,
 * which sends resolve on to the next one. The first request for a name may therefore wait for a
 * child process, while later ones are map lookups.
 */
#include "app/FontFiles.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sahm::app {

namespace {

// With the error_code overload, a path that cannot be examined counts as no file instead of
// throwing.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // UTF-8 bytes become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Backslashes keep a name one family in fontconfig's pattern syntax, where
// "-", ":" and "," would start a size, a property or a second family.
std::string fontconfigPattern(const std::string& family) {
    std::string pattern;
    for (char c : family) {
        if (c == '\\' || c == '-' || c == ':' || c == ',') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Runs fc-match without a shell, so nothing in a font name can become a command.
std::string runFcMatch(const std::string& pattern) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The reply is the family names on the first line and the path after it, which is how
    // systemFontFile splits it. The "--" ends the options, so the pattern is not read as one.
    std::string format = "--format=%{family}\n%{file}";
    std::vector<char*> argv = {const_cast<char*>("fc-match"), format.data(), const_cast<char*>("--"),
                               const_cast<char*>(pattern.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "fc-match", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);

    std::string output;
    if (spawned == 0) {
        char buffer[512];
        // Reading ends when no write end of the pipe is open any more, so the parent has to close
        // its own copy before this loop or it would wait forever.
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            output.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        // Waiting reaps the child, which would otherwise stay a zombie; a signal only restarts the
        // wait.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Output of a child that failed or was killed may be cut short, so it is dropped whole.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output.clear();
    }
    ::close(pipeFds[0]);
    return output;
}

}  // namespace

std::string systemFontFile(const std::string& family) {
    if (family.empty()) return {};
    const std::string output = runFcMatch(fontconfigPattern(family));
    const size_t newline = output.find('\n');
    if (newline == std::string::npos) return {};
    const std::string families = output.substr(0, newline);
    const std::string file = output.substr(newline + 1);
    // "Noto Sans,Noto Sans Regular": any of the names the font goes by will do.
    size_t start = 0;
    // For "Noto Sans,Noto Sans Regular" (27 characters) start goes 0, 10, 28, and 28 ends the loop
    // after the last name.
    while (start <= families.size()) {
        size_t comma = families.find(',', start);
        if (comma == std::string::npos) comma = families.size();
        if (lower(families.substr(start, comma - start)) == lower(family)) return isFile(file) ? file : std::string();
        start = comma + 1;
    }
    return {};
}

FontFiles::FontFiles(const Settings& settings) : settings_(settings) {}

const char* FontFiles::fallbackFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

const std::string& FontFiles::fileFor(const std::string& name) {
    // Map nodes do not move, so a returned reference stays valid while other names are added. The
    // fallback is remembered too, so its warning comes once per name.
    auto it = found_.find(name);
    if (it == found_.end()) it = found_.emplace(name, resolve(name)).first;
    return it->second;
}

std::string FontFiles::resolve(const std::string& name) const {
    const std::string key = name.empty() ? "default" : name;
    // A name with a dot cannot be a key of the table; fontconfig still knows it.
    if (key.find('.') == std::string::npos) {
        std::string listed = settings_.getString("fonts." + key);
        if (!listed.empty()) {
            if (std::filesystem::path(listed).is_relative()) listed = files::assetsFolder() + "/" + listed;
            if (isFile(listed)) return listed;
            // A listed file that is missing does not end the search; the system's fonts are still
            // asked.
            Log::warning("fonts: the file " + listed + " of font \"" + key + "\" is missing");
        }
    }
    if (!name.empty())
        if (std::string system = systemFontFile(name); !system.empty()) return system;
    Log::warning("fonts: no font \"" + key + "\" on this system; texts in it are drawn in DejaVu Sans");
    return fallbackFile();
}

}  // namespace sahm::app
