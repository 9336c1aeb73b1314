// sahm-db killed with SIGKILL at random moments while several players write
// and others read: every answered write, and every value a reader was shown,
// is there after the restart, and the folder always loads.
#include "server/SahmDbProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

using namespace sahm::testing;
using Json = nlohmann::json;

namespace {

// The whole file comes back as one string, or an empty one if it cannot be opened, so a failed
// assertion can still print its message.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr int writers = 4;
constexpr int readers = 2;

}  // namespace

TEST(CrashTrial, no_answered_or_shown_write_is_lost_across_hundreds_of_kills) {
    // Writing to a socket whose peer has just been killed raises SIGPIPE, which by default would
    // end the test process too. Ignored, the write merely fails and the client returns an empty
    // result.
    std::signal(SIGPIPE, SIG_IGN);
    TempFolder folder("crash");
    // A small snapshot threshold, so that kills also land inside snapshots.
    SahmDb db(folder.path(), {"--snapshot-after", "1", "--threads", "4"});
    ASSERT_TRUE(db.start()) << readAll(db.logFile());
    std::string token;
    {
        httplib::Client client("127.0.0.1", db.port());
        auto res = client.Post("/auth/local", R"({"displayName":"crash","email":"crash@example.org"})", "application/json");
        ASSERT_TRUE(res && res->status == 200);
        // One token serves every round, so the restarted server must go on accepting it.
        token = Json::parse(res->body)["idToken"];
    }
    auto nodeOf = [](int w) { return "/Lobby5/Crash/Game/w" + std::to_string(w); };
    const std::string pad(1500, 'p');

    std::mt19937 random(20251225);
    // next holds the number each writer starts its round with, answered the highest number
    // acknowledged in any round so far.
    std::vector<long> next(writers, 1), answered(writers, 0);
    std::vector<std::atomic<long>> shown(writers);
    for (auto& s : shown) s = 0;
    long answeredTotal = 0;
    int kills = 0;
    const auto budget = std::chrono::seconds(75);
    const auto began = std::chrono::steady_clock::now();
    while (kills < 300 && std::chrono::steady_clock::now() - began < budget) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        // Each writer stores only to its own slot and the main thread reads after the join, so no
        // lock is needed.
        std::vector<long> roundAnswered(writers, 0);
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([&, w] {
                httplib::Client client("127.0.0.1", db.port());
                client.set_connection_timeout(1);
                client.set_read_timeout(2);
                // A writer moves on only after a 200 and leaves at the first missing reply, so at
                // most one of its writes per round is in doubt.
                for (long n = next[w]; !stop; ++n) {
                    std::string body = R"({"n":)" + std::to_string(n) + R"(,"pad":")" + pad + "\"}";
                    // Now and then a merge, which journals differently.
                    auto res = n % 5 == 0 ? client.Patch(nodeOf(w) + ".json?auth=" + token, body, "application/json")
                                          : client.Put(nodeOf(w) + ".json?auth=" + token, body, "application/json");
                    if (!res) break;
                    // A failed ASSERT returns from this lambda alone; the check after the join is
                    // what ends the test.
                    ASSERT_EQ(res->status, 200) << res->body;
                    roundAnswered[w] = n;
                }
            });
        }
        for (int r = 0; r < readers; ++r) {
            threads.emplace_back([&] {
                httplib::Client client("127.0.0.1", db.port());
                client.set_connection_timeout(1);
                client.set_read_timeout(2);
                while (!stop) {
                    auto res = client.Get("/Lobby5/Crash/Game.json?auth=" + token);
                    if (!res) break;
                    if (res->status != 200) continue;
                    auto game = Json::parse(res->body, nullptr, false);
                    if (!game.is_object()) continue;
                    for (int w = 0; w < writers; ++w) {
                        auto key = "w" + std::to_string(w);
                        if (!game.contains(key)) continue;
                        long n = game[key]["n"].get<long>();
                        long seen = shown[w].load();
                        // An atomic maximum, since both readers raise the same slot. With seen 7
                        // and n 9, if the other reader stores 8 first, the exchange fails, seen
                        // becomes 8 and the loop tries again.
                        while (n > seen && !shown[w].compare_exchange_weak(seen, n)) {}
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 40000)(random)));
        // The kill comes before stop is set, so that requests are still under way when the process
        // dies.
        db.kill();
        ++kills;
        stop = true;
        // All threads must be gone before the restart, or a writer could reach the new process and
        // change what is about to be checked.
        for (auto& t : threads) t.join();
        if (::testing::Test::HasFatalFailure()) return;

        ASSERT_TRUE(db.start()) << "after kill " << kills << ":\n" << readAll(db.logFile());
        httplib::Client client("127.0.0.1", db.port());
        auto res = client.Get("/Lobby5/Crash/Game.json?auth=" + token);
        ASSERT_TRUE(res && res->status == 200);
        auto game = Json::parse(res->body, nullptr, false);
        for (int w = 0; w < writers; ++w) {
            // A writer with no answer this round has 0 here, and the maximum keeps its earlier
            // number.
            answered[w] = std::max(answered[w], roundAnswered[w]);
            auto key = "w" + std::to_string(w);
            long stored = game.is_object() && game.contains(key) ? game[key]["n"].get<long>() : 0;
            // More than the answered number is allowed: with 12 answered and 13 cut off by the
            // kill, 12 and 13 both pass and 11 fails.
            EXPECT_GE(stored, answered[w]) << "writer " << w << " lost an answered write at kill " << kills;
            EXPECT_GE(stored, shown[w].load()) << "writer " << w << " lost a value a reader saw at kill " << kills;
            // What was never answered may or may not be there; the next write follows what is.
            next[w] = std::max(stored, answered[w]) + 1;
            // EXPECT does not stop the test, so this ends the trial at the first loss, before
            // another round writes over the evidence.
            if (stored < answered[w] || stored < shown[w].load()) return;
        }
    }
    for (long a : answered) answeredTotal += a;
    // The time budget can end the loop early; this floor keeps a slow run from passing on a
    // handful of kills.
    EXPECT_GE(kills, 100);
    EXPECT_GT(answeredTotal, 0);
    std::printf("%d kills, %ld answered writes checked\n", kills, answeredTotal);
    EXPECT_EQ(db.stop(), 0) << readAll(db.logFile());
}
