// sahm-db's command line.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sahm::server {

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 8470;
    std::string dataFolder;  // empty: files::dataFolder() + "/sahm-db"
    std::string rulesFile;   // empty: the built-in rules
    std::string seedFile;
    std::vector<std::pair<std::string, std::string>> seedPaths;  // PATH, FILE
    int threads = 0;  // 0: fit to the cores (see defaultThreads)
    int keepAliveSeconds = 30;
    int idleTimeoutSeconds = 60;  // a request read or an answer written must end within it
    int tokenLifetimeSeconds = 3600;
    int snapshotAfterMb = 16;   // journal size that is folded into a snapshot
    int streamMemoryMb = 256;   // what all event streams together may hold for slow readers
    bool help = false;
    // `reset-profile EMAIL`: forget that e-mail's profile secret instead of serving.
    std::string resetProfile;
};

// Nothing, with the reason in `problem`, for an unknown option or a bad value.
std::optional<ServerOptions> parseServerOptions(int argc, char** argv, std::string* problem);

const char* serverUsage();

// Threads serving requests when none are asked for: a quarter of the cores, 2
// to 4. Each connection stays on one thread, so more threads no longer slow a
// lone answer, but past two they barely spread the fan-out of a notice: on 15
// busy cores 1,000 streams took a median p99 of 24 ms on 1 thread, 18 ms on 2
// and 18.5 ms on 4 (the most erratic).
int defaultThreads();

}  // namespace sahm::server
