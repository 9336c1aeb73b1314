/*
 * Turns the command line into an Options value in one pass from left to right, stopping at the
 * first argument it cannot accept. An argument without leading dashes is kept in order as a
 * settings override, while an option takes its value after an equals sign or from the following
 * argument. An option given twice keeps its last value.
 */
#include "app/Options.h"

#include <charconv>

namespace sahm::app {

namespace {

bool isServerAddress(const std::string& value) {
    return value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after this, so a wrong argument further along still fails the whole
            // command line.
            options.help = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0) {
            // The key needs at least one character: a=b passes and =b is refused. An empty
            // argument has no equals sign, so the first test stops it before front() is called on
            // an empty string.
            if (argument.find('=') == std::string::npos || argument.front() == '=') {
                error = "unexpected argument \"" + argument + "\"";
                return std::nullopt;
            }
            options.overrides.push_back(argument);
            continue;
        }
        std::string name = argument, value;
        bool inlineValue = false;
        // Only the first equals sign splits: --script=a=b.txt gives the name --script and the
        // value a=b.txt.
        if (const size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        static const char* const kWithValue[] = {"--data-dir", "--settings", "--database", "--screenshot",
                                                 "--script",   "--scene",    "--frames"};
        bool known = false;
        for (const char* option : kWithValue) known = known || name == option;
        if (!known) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            // Advancing i consumes the value, so the loop does not read it again as an argument.
            // It is taken as it stands, even when it begins with dashes.
            value = arguments[++i];
        }
        if (value.empty()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        if (name == "--data-dir") options.dataDir = value;
        else if (name == "--settings") options.settingsFile = value;
        else if (name == "--screenshot") options.screenshot = value;
        else if (name == "--script") options.script = value;
        else if (name == "--scene") options.scene = value;
        else if (name == "--database") {
            if (value != "local" && !isServerAddress(value)) {
                error = "--database takes \"local\" or an http:// or https:// address";
                return std::nullopt;
            }
            options.database = value;
        } else {
            // Only --frames reaches this branch. from_chars stops at the first character that is
            // not part of the number, so 12x yields 12 but fails the end test, and 0 fails the
            // last one.
            int frames = 0;
            const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), frames);
            if (problem != std::errc() || end != value.data() + value.size() || frames < 1) {
                error = "--frames takes a whole number of frames, 1 or more";
                return std::nullopt;
            }
            options.frames = frames;
        }
    }
    return options;
}

std::string usage() {
    return "Usage: sahm [options] [key=value ...]\n"
           "  --data-dir DIR        keep the game's files in DIR\n"
           "  --settings FILE       read FILE (JSON) over the shipped settings\n"
           "  --database local|URL  the in-process database, or a database server's address\n"
           "  --screenshot FILE     save a PNG of the first drawn frame (F12 saves another)\n"
           "  --script FILE         play the input in FILE: tap X Y, tapname PATH, key TEXT,\n"
           "                        press KEY, wait SECONDS, screenshot FILE, quit\n"
           "  --scene NAME          the scene to start in: Persistent (the default, the\n"
           "                        account screen), Game, or \"Main Menu\" (the title screen)\n"
           "  --frames N            quit after N frames\n"
           "  --help                show this text\n"
           "  key=value             set one setting (\"links.store=https://...\")\n";
}

}  // namespace sahm::app
