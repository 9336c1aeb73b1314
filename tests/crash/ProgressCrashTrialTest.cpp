// Kills a process that saves the progress over and over, at random moments and
// inside each step of the whole-file write (a preloaded library slows each step
// down and names it as it begins), a few hundred times. After every kill the
// progress file must read as a progress, and hold the last save that was
// acknowledged or the one after it; the next start removes what a cut write left.
#include "platform/engine/Files.h"
#include "records/Progress.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sahm {
namespace {

// A running writer: its pid, its standard output and the pipe its steps are told on.
struct Writer {
    pid_t pid = -1;
    int acks = -1;
    int steps = -1;

    static Writer start(const std::string& folder, int saves) {
        int out[2], told[2];
        if (::pipe(out) != 0 || ::pipe(told) != 0) return {};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("SAHM_TRIAL_FD=", 0) == 0) continue;
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.push_back(std::string("LD_PRELOAD=") + SAHM_SLOW_SYNC);
        // The step pipe keeps its number in the writer (a dup2 to a fixed one could land on another pipe's end).
        env.push_back("SAHM_TRIAL_FD=" + std::to_string(told[1]));
        // The preloaded library comes before a sanitizer's runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::string program = SAHM_CRASH_WRITER, count = std::to_string(saves);
        std::string where = folder;
        char* argv[] = {program.data(), where.data(), count.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {out[0], out[1], told[0]}) posix_spawn_file_actions_addclose(&actions, fd);
        Writer w;
        const int error = posix_spawn(&w.pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(told[1]);
        if (error != 0) {
            ::close(out[0]);
            ::close(told[0]);
            return {};
        }
        w.acks = out[0];
        w.steps = told[0];
        return w;
    }

    // The next step the writer begins, or nothing after `limit`.
    std::optional<char> nextStep(std::chrono::milliseconds limit) const {
        pollfd p{steps, POLLIN, 0};
        if (::poll(&p, 1, int(limit.count())) <= 0) return std::nullopt;
        char step = 0;
        if (::read(steps, &step, 1) != 1) return std::nullopt;
        return step;
    }

    // Kills it, waits for it, and returns the last save it acknowledged.
    std::optional<int> kill() {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return drain();
    }

    std::optional<int> drain() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(acks, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        ::close(acks);
        ::close(steps);
        std::optional<int> last;
        for (size_t at = text.find("ack "); at != std::string::npos; at = text.find("ack ", at + 4))
            last = std::stoi(text.substr(at + 4));
        return last;
    }
};

// The save number the progress file holds; nothing when it does not read as a progress.
std::optional<int> savedNumber(const std::string& file) {
    auto text = files::readFile(file);
    PlayerData read;
    if (!text || !fromJson(*text, read) || read.levelInfos.size() != 3 || read.levelInfos[0].chabakaInfos.size() != 40)
        return std::nullopt;
    return read.levelInfos[0].chabakaInfos[0].TotalCorrectCharacters;
}

size_t leftovers(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return count;
}

TEST(ProgressCrashTrial, no_kill_inside_a_save_loses_or_cuts_an_acknowledged_progress) {
    test::TempFolder folder;
    const std::string file = folder.file("CharactersSaved2.json");
    std::mt19937 random(std::random_device{}());
    const char targets[] = {'c', 'f', 'r', 'd', '*'};  // created, flushed, renamed, folder flushed, any time
    std::map<char, int> killsInside;
    int acknowledged = 0, leftoversSeen = 0;
    const int trials = 300;
    for (int trial = 0; trial < trials; ++trial) {
        const char target = targets[trial % 5];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", step " + target);
        Writer writer = Writer::start(folder.path(), 1000000);
        ASSERT_GT(writer.pid, 0);
        if (target == '*') {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        } else {
            // Inside the first, second or third save of this run.
            int wanted = 1 + int(random() % 3);
            while (wanted > 0) {
                auto step = writer.nextStep(std::chrono::seconds(10));
                ASSERT_TRUE(step.has_value()) << "the writer stopped telling its steps";
                if (*step == target) --wanted;
            }
            // Somewhere in the step: before the real call, or just after it.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2500));
            ++killsInside[target];
        }
        const std::optional<int> last = writer.kill();
        if (last) acknowledged = *last;

        if (!files::exists(file)) {
            ASSERT_EQ(acknowledged, 0) << "an acknowledged save is gone";
            continue;
        }
        const std::optional<int> number = savedNumber(file);
        ASSERT_TRUE(number.has_value()) << "the progress file does not read as a progress after a kill";
        EXPECT_GE(*number, acknowledged) << "an acknowledged save was lost";
        EXPECT_LE(*number, acknowledged + 1);
        acknowledged = *number;
        // At most the one write the kill cut; the next start removes it.
        const size_t left = leftovers(folder.path());
        EXPECT_LE(left, 1u);
        leftoversSeen += int(left);
    }
    for (char target : {'c', 'f', 'r', 'd'}) EXPECT_GE(killsInside[target], trials / 5) << target;
    EXPECT_GT(acknowledged, trials / 2);  // most runs got a save or more through
    EXPECT_GT(leftoversSeen, 0);          // kills did land between creation and rename

    // A start that saves nothing still clears what the last kill left.
    Writer last = Writer::start(folder.path(), 0);
    ASSERT_GT(last.pid, 0);
    int status = 0;
    ::waitpid(last.pid, &status, 0);
    last.drain();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(leftovers(folder.path()), 0u);
    EXPECT_EQ(savedNumber(file), acknowledged);
}

}  // namespace
}  // namespace sahm
