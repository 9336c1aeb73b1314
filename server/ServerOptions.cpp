/*
 * Turns the command line into ServerOptions, or into a one-line reason for refusing it. One pass
 * over the arguments matches each name, fetches its value from "--name=value" or the next
 * argument, and range-checks numbers with readNumber(). A leading "reset-profile" runs through the
 * same loop, which then admits only --data, help and one e-mail. A repeated option overwrites its
 * earlier value, except --seed-path, which collects them.
 */
#include "server/ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <thread>
#include <string_view>

namespace sahm::server {

namespace {

// The whole text must be a decimal number in range: from_chars stops at the x of "80x", so `end`
// falls short, and it reports an error for empty text, a leading '+' or a value too big for int.
// `out` changes only on success.
bool readNumber(std::string_view text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

// The division rounds down before the clamp: 4 cores give 1, raised to 2; 12 give 3; 64 give 16,
// cut to 4. hardware_concurrency may return 0 when the count is unknown, which also ends as 2.
int defaultThreads() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 2, 4);
}

// Defaults and limits are typed out here as text, so a change to defaultThreads() or to an
// option's default must be repeated by hand.
const char* serverUsage() {
    return "usage: sahm-db [options]\n"
           "       sahm-db reset-profile [--data DIR] EMAIL\n"
           "Serves the game's realtime database (REST and event streams) from a folder.\n"
           "\n"
           "  --address ADDR       address to listen on (default 127.0.0.1)\n"
           "  --port N             port to listen on (default 8470; 0 picks a free one)\n"
           "  --data DIR           folder of the database, its journal and the sign-in secret\n"
           "                       (default: the data folder's sahm-db)\n"
           "  --rules FILE         access rules in the hosted database's rules JSON\n"
           "                       (default: the built-in database.rules.json)\n"
           "  --seed FILE          at first start, a JSON object to load into the root\n"
           "  --seed-path PATH=FILE  at first start, a JSON value to put at PATH (repeatable)\n"
           "  --threads N          threads serving requests (default: a quarter of the cores, 2 to 4)\n"
           "  --keep-alive SECONDS interval of keep-alive events on streams (default 30)\n"
           "  --idle-timeout SECONDS  time to read a request or write an answer before the\n"
           "                       connection is closed (default 60)\n"
           "  --token-lifetime SECONDS  lifetime of sign-in tokens (default 3600)\n"
           "  --snapshot-after MB  journal size folded into a new snapshot (default 16)\n"
           "  --stream-memory MB   memory all event streams together may hold for readers\n"
           "                       that fall behind; past it the slowest are closed (default 256)\n"
           "  --help               this text\n"
           "\n"
           "The first line on standard output is \"listening on ADDR:PORT\".\n"
           "\n"
           "reset-profile forgets the secret of EMAIL's local profile, for a player whose\n"
           "device was lost or replaced: the next sign-in with EMAIL makes a new one and\n"
           "keeps the profile's id and backup. Run it while the server is stopped.\n";
}

// Nothing is returned at the first bad argument, with the reason in `problem` unless that is null.
// Files and folders are not looked at here, only that their names are not empty.
std::optional<ServerOptions> parseServerOptions(int argc, char** argv, std::string* problem) {
    ServerOptions options;
    auto fail = [&](std::string why) -> std::optional<ServerOptions> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    // Recognised as the first argument only; anywhere later in a server command line the word is
    // an unknown option.
    bool resetting = argc > 1 && std::string_view(argv[1]) == "reset-profile";
    for (int i = resetting ? 2 : 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            // Only the first '=' splits, so "--seed-path=a/b=x.json" keeps "a/b=x.json" as its
            // value, which the --seed-path branch splits again into a/b and x.json.
            size_t equals = arg.find('=');
            if (equals != std::string_view::npos) {
                inlineValue = std::string(arg.substr(equals + 1));
                arg = arg.substr(0, equals);
                hasInline = true;
            }
        }
        // Taking the value from the next argument moves `i` past it, so a branch must call this at
        // most once per option. False means the command line ended before a value.
        auto value = [&](std::string& out) -> bool {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad argument later on still fails instead of
            // showing the help.
            options.help = true;
        } else if (arg == "--address") {
            if (!value(options.address)) return fail("--address needs a value");
        } else if (arg == "--port") {
            if (!value(text) || !readNumber(text, 0, 65535, options.port)) return fail("--port needs a number from 0 to 65535");
        } else if (arg == "--data") {
            // The emptiness test catches "--data=", where a value is present but holds nothing.
            if (!value(options.dataFolder) || options.dataFolder.empty()) return fail("--data needs a folder");
        } else if (arg == "--rules") {
            if (!value(options.rulesFile) || options.rulesFile.empty()) return fail("--rules needs a file");
        } else if (arg == "--seed") {
            if (!value(options.seedFile) || options.seedFile.empty()) return fail("--seed needs a file");
        } else if (arg == "--seed-path") {
            if (!value(text)) return fail("--seed-path needs PATH=FILE");
            size_t equals = text.find('=');
            // The file part must not be empty, but the path part may be: "=x.json" passes with an
            // empty path. Whether the path is valid is not checked here.
            if (equals == std::string::npos || equals + 1 == text.size()) return fail("--seed-path needs PATH=FILE");
            options.seedPaths.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        } else if (arg == "--threads") {
            if (!value(text) || !readNumber(text, 1, 64, options.threads)) return fail("--threads needs a number from 1 to 64");
        } else if (arg == "--idle-timeout") {
            if (!value(text) || !readNumber(text, 1, 3600, options.idleTimeoutSeconds)) {
                return fail("--idle-timeout needs seconds from 1 to 3600");
            }
        } else if (arg == "--keep-alive") {
            if (!value(text) || !readNumber(text, 1, 3600, options.keepAliveSeconds)) {
                return fail("--keep-alive needs seconds from 1 to 3600");
            }
        } else if (arg == "--token-lifetime") {
            // 30 days of 24 * 3600 seconds are the 2592000 that the message names; keep the two in
            // step.
            if (!value(text) || !readNumber(text, 1, 30 * 24 * 3600, options.tokenLifetimeSeconds)) {
                return fail("--token-lifetime needs seconds from 1 to 2592000");
            }
        } else if (arg == "--snapshot-after") {
            // 1 << 20 is the 1048576 of the message, counted in megabytes.
            if (!value(text) || !readNumber(text, 1, 1 << 20, options.snapshotAfterMb)) {
                return fail("--snapshot-after needs megabytes from 1 to 1048576");
            }
        } else if (arg == "--stream-memory") {
            if (!value(text) || !readNumber(text, 1, 1 << 20, options.streamMemoryMb)) {
                return fail("--stream-memory needs megabytes from 1 to 1048576");
            }
        } else if (resetting && arg.rfind("--", 0) != 0 && options.resetProfile.empty()) {
            // Only the first bare argument lands here. A second finds resetProfile filled and is
            // reported as unknown, as is any bare argument when the server itself is being
            // started.
            options.resetProfile = std::string(arg);
        } else {
            return fail("unknown option " + std::string(arg));
        }
        // Runs after the branches, so "--port 80" is first parsed and then refused here, while
        // "--port x" reports its own error. `arg` has lost any "=value" by now, so "--data=DIR"
        // passes too.
        if (resetting && arg != "--data" && arg.rfind("--", 0) == 0 && arg != "--help" && arg != "-h")
            return fail("reset-profile takes only --data DIR and an e-mail");
    }
    // Help needs no e-mail. An empty e-mail argument leaves resetProfile empty and is caught here
    // as missing.
    if (resetting && !options.help && options.resetProfile.empty()) return fail("reset-profile needs an e-mail");
    return options;
}

}  // namespace sahm::server
