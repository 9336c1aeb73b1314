// sahm-db: the game's realtime database served over HTTP for LAN play, self-hosting and tests.
#include "platform/auth/LocalProfile.h"
#include "platform/db/Rules.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "server/DefaultRules.h"
#include "server/HttpServer.h"
#include "server/LocalProfiles.h"
#include "server/ServerOptions.h"
#include "server/Store.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

using namespace sahm;

namespace {

// A thousand open streams need more descriptors than a shell's default allows.
void raiseDescriptorLimit() {
    rlimit limit{};
    // Raising the soft limit as far as the hard one needs no privilege. When either call fails the
    // old limit stays and the start goes on.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Checks the file in full before anything is written, then blocks until the store has answered.
// The write carries no guard, so the access rules are not asked about seeds.
bool seedOne(server::Store& store, const db::Path& path, const std::string& file) {
    auto content = files::readFile(file);
    // Holds the reason for whichever step fails: this text stands if the file can't be read, the
    // parser gets it for its own message, and the check of the value then replaces it. Empty means
    // the value can be written.
    std::string why = "cannot be read";
    std::optional<db::Json> value;
    if (content) value = db::parseJson(*content, &why);
    if (value) {
        // The levels the path already uses count against the tree's depth: a seed at a/b has
        // maxDepth - 2 left. The comparison keeps the subtraction from going below zero. The nodes
        // built here are dropped, since the write builds its own.
        why = db::store(*value, path.size() < db::maxDepth ? db::maxDepth - path.size() : 0).problem;
        if (why.empty() && path.isRoot() && !value->is_object()) why = "is not a JSON object";
    }
    if (!why.empty()) {
        Log::error("sahm-db: the seed " + file + " " + why);
        return false;
    }
    // The callback refers to this local, which is sound because get() below does not return before
    // the callback has set it. With no guard and no version condition the outcome is Saved or
    // Failed.
    std::promise<bool> saved;
    store.write(db::Write{db::Write::Kind::Set, path, std::move(*value)}, [&saved](server::Store::Outcome outcome) {
        saved.set_value(outcome.kind == server::Store::Outcome::Kind::Saved);
    });
    if (!saved.get_future().get()) {
        Log::error("sahm-db: the seed " + file + " could not be saved");
        return false;
    }
    Log::info("sahm-db: seeded " + path.str() + " from " + file);
    return true;
}

// Works on the files of a stopped server: a running one holds the profiles'
// lock, and a command that cannot take it says so instead of racing it. Only
// who can write the server's folder can reset, and no request can.
int resetProfile(const std::string& folder, const std::string& given) {
    std::string email = auth::normalizeEmail(given);
    std::string problem;
    auto profiles = server::LocalProfiles::open(folder, &problem);
    if (!profiles) {
        std::fprintf(stderr, "sahm-db: %s\n", problem.c_str());
        return 1;
    }
    switch (profiles->reset(email)) {
        case server::LocalProfiles::Reset::Done:
            std::printf("reset the profile of %s: its next sign-in makes a new secret\n", email.c_str());
            return 0;
        case server::LocalProfiles::Reset::NoSecret:
            std::fprintf(stderr, "sahm-db: %s holds no profile secret for %s\n", folder.c_str(), email.c_str());
            return 1;
        case server::LocalProfiles::Reset::NotSaved:
            break;
    }
    std::fprintf(stderr, "sahm-db: the profile secrets in %s could not be saved; nothing was reset\n", folder.c_str());
    return 1;
}

}  // namespace

// Exits with 2 for a command line that can't be parsed, 1 for a later failure, and 0 after help, a
// finished reset or an orderly stop.
int main(int argc, char** argv) {
    std::string problem;
    auto options = server::parseServerOptions(argc, argv, &problem);
    if (!options) {
        std::fprintf(stderr, "sahm-db: %s\n\n%s", problem.c_str(), server::serverUsage());
        return 2;
    }
    if (options->help) {
        std::fputs(server::serverUsage(), stdout);
        return 0;
    }
    raiseDescriptorLimit();
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // Every thread started from here on leaves these to the one that waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A signal that comes while the journal is replayed or seeds are loaded stays pending until
    // sigwait takes it, rather than killing the process midway.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string rulesText = server::defaultRules;
    std::string rulesName = "the built-in rules";
    if (!options->rulesFile.empty()) {
        auto text = files::readFile(options->rulesFile);
        if (!text) {
            Log::error("sahm-db: cannot read the rules file " + options->rulesFile);
            return 1;
        }
        rulesText = *text;
        rulesName = options->rulesFile;
    }
    auto rules = db::Rules::parse(rulesText, &problem);
    if (!rules) {
        Log::error("sahm-db: " + rulesName + " cannot be used: " + problem);
        return 1;
    }

    std::string folder = options->dataFolder.empty() ? files::dataFolder() + "/sahm-db" : options->dataFolder;
    // Leaves before the store is opened, so a reset neither takes the store's lock nor replays its
    // journal.
    if (!options->resetProfile.empty()) return resetProfile(folder, options->resetProfile);
    server::Store::Options storeOptions;
    storeOptions.folder = folder;
    // Megabytes to bytes, 16 becoming 16,777,216. Widened first, because 2048 << 20 no longer fits
    // an int.
    storeOptions.compactAfter = static_cast<uint64_t>(options->snapshotAfterMb) << 20;
    // Comes before the secret and the profiles are opened: it creates the folder, takes its lock
    // and clears temporary files left under their names.
    auto store = server::Store::open(storeOptions, &problem);
    if (!store) {
        Log::error("sahm-db: " + problem);
        return 1;
    }
    auto authority = auth::LocalProfileAuthority::loadOrCreate(folder + "/auth-secret");
    if (!authority) {
        Log::error("sahm-db: the sign-in secret " + folder + "/auth-secret cannot be used; move it away to make a new one"
                   " (players signed in with it get new ids)");
        return 1;
    }
    auto profiles = server::LocalProfiles::open(folder, &problem);
    if (!profiles) {
        Log::error("sahm-db: " + problem);
        return 1;
    }

    if (store->fresh()) {
        // The root seed goes first because setting the root replaces the whole tree; the path
        // seeds then land on top of it in the order given.
        if (!options->seedFile.empty() && !seedOne(*store, db::Path(), options->seedFile)) return 1;
        for (const auto& [pathText, file] : options->seedPaths) {
            auto path = db::Path::parse(pathText, &problem);
            if (!path) {
                Log::error("sahm-db: --seed-path " + pathText + ": " + problem);
                return 1;
            }
            if (!seedOne(*store, *path, file)) return 1;
        }
    } else if (!options->seedFile.empty() || !options->seedPaths.empty()) {
        Log::info("sahm-db: " + folder + " already holds a database; the seeds are not loaded again");
    }

    server::HttpConfig config;
    config.address = options->address;
    config.port = static_cast<unsigned short>(options->port);
    config.threads = options->threads > 0 ? options->threads : server::defaultThreads();
    config.keepAlive = std::chrono::seconds(options->keepAliveSeconds);
    config.idleTimeout = std::chrono::seconds(options->idleTimeoutSeconds);
    config.tokenLifetime = std::chrono::seconds(options->tokenLifetimeSeconds);
    config.streamMemoryLimit = static_cast<size_t>(options->streamMemoryMb) << 20;
    // Uses the store and the profiles without owning them. Being declared after both, it is
    // destroyed before them.
    server::HttpServer http(*store, std::move(*rules), std::move(authority), profiles.get(), config);
    if (!http.listen(&problem)) {
        Log::error("sahm-db: " + problem);
        return 1;
    }
    std::printf("listening on %s:%u\n", options->address.c_str(), static_cast<unsigned>(http.port()));
    // Output to a pipe is buffered in blocks, so without this a parent process waiting for the
    // line might not see it while the server runs.
    std::fflush(stdout);
    Log::info("sahm-db: serving " + folder + " with " + rulesName);

    std::atomic<bool> serving{true};
    std::thread signals([&http, &serving, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (serving) Log::info(std::string("sahm-db: ") + (received == SIGINT ? "interrupted" : "asked to stop") + "; stopping");
        http.stop();
    });

    http.run();
    // The waiting thread still touches the server; it must be done before the
    // server goes, whether a signal stopped it or not.
    serving = false;
    // If run() returned without a signal, this wakes the thread from sigwait, and the cleared flag
    // keeps it from logging a stop nobody asked for. If a signal was already taken, this one stays
    // blocked and does nothing.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    // Runs after serving has ended, so the final snapshot holds the last requests' writes. The
    // destructor calls stop() again, which then returns at once.
    store->stop();
    Log::info("sahm-db: stopped");
    return 0;
}
