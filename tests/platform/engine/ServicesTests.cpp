/*
 * Tests the engine's small services: the preference store, the random source, and the wall clock.
 * The store tests write real files in a temporary folder and read them back through a second
 * Prefs, both after the first store is gone and while the engine still runs. The data folder, the
 * random seed and the installed clock are global, so tests that redirect the folder or the clock
 * put them back at the end, and the random tests seed before they draw.
 */
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

namespace sahm {
namespace {

// Owns a fresh folder for one test and deletes it with its contents. Declare it before the stores
// that write into it, so that it is destroyed after them.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/sahm-engine-XXXXXX";
        // mkdtemp overwrites the trailing X characters in place, so it needs a writable buffer and
        // not a literal.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(Prefs, values_persist_across_stores_and_missing_keys_read_as_zero_or_empty) {
    TempFolder folder;
    std::string file = folder.path + "/prefs.json";
    {
        // The inner scope ends the store's life before the file is read again, which is what
        // brings the last, unsaved value to disk.
        Prefs prefs(file);
        EXPECT_EQ(prefs.GetInt("Sounda"), 0);
        EXPECT_EQ(prefs.GetString("Rate"), "");
        EXPECT_FALSE(prefs.HasKey("Sounda"));
        prefs.SetInt("Sounda", 1);
        prefs.SetString("Rate", "Rated");
        prefs.SetInt("waxa", -7);
        prefs.DeleteKey("waxa");
        EXPECT_TRUE(prefs.Save());
        prefs.SetString("unsaved", "x");  // written when the store goes away
    }
    Prefs again(file);
    EXPECT_EQ(again.GetInt("Sounda"), 1);
    EXPECT_EQ(again.GetString("Rate"), "Rated");
    EXPECT_EQ(again.GetString("unsaved"), "x");
    EXPECT_FALSE(again.HasKey("waxa"));
    // A key of the other kind reads as missing.
    EXPECT_EQ(again.GetInt("Rate"), 0);
    EXPECT_EQ(again.GetString("Sounda"), "");
}

TEST(Prefs, a_broken_file_is_logged_and_gives_an_empty_store_that_saves_cleanly) {
    // The brackets are balanced, so only the depth of 200,000 levels is unusual; a parser that
    // recurses once per level could exhaust its stack here.
    const std::string deep = "{\"Sounda\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    // In turn: an object cut short, a list, a bare text, an empty file and the deep nesting. All
    // must end in the same state, an empty store and a log line.
    for (const std::string& content : {std::string("{\"Sounda\": 1"), std::string("[1, 2]"), std::string("\"text\""),
                                       std::string(), deep}) {
        TempFolder folder;
        std::string file = folder.path + "/prefs.json";
        ASSERT_TRUE(files::atomicWrite(file, content));
        LogCapture log;
        Prefs prefs(file);
        EXPECT_FALSE(prefs.HasKey("Sounda")) << content;
        EXPECT_TRUE(log.contains("is not a JSON object")) << content;
        prefs.SetInt("Sounda", 1);
        EXPECT_TRUE(prefs.Save());
        // A second store reads the file, which proves that the save replaced the broken content.
        EXPECT_EQ(Prefs(file).GetInt("Sounda"), 1) << content;
    }
}

TEST(Prefs, values_of_other_kinds_are_skipped_and_odd_text_still_saves) {
    TempFolder folder;
    std::string file = folder.path + "/prefs.json";
    ASSERT_TRUE(files::atomicWrite(file, R"({"a": 1.5, "b": [1], "c": 99999999999, "d": 3, "e": 18446744073709551615})"));
    LogCapture log;
    Prefs prefs(file);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
    EXPECT_EQ(prefs.GetInt("d"), 3);
    EXPECT_FALSE(prefs.HasKey("e"));  // not -1, as it would read through int64
    // One line each for a, b, c and e. The value of c, 99999999999, is above the 32-bit limit of
    // 2147483647; d is the only one accepted.
    EXPECT_EQ(log.count("neither a 32-bit integer nor a text"), 4u);

    // The byte 0xff cannot occur in valid UTF-8, yet the save must succeed and the key must
    // survive. The space after it also ends the hex escape, which would otherwise swallow the b of
    // byte.
    prefs.SetString("name", std::string("bad \xff byte"));
    EXPECT_TRUE(prefs.Save());
    EXPECT_TRUE(Prefs(file).HasKey("name"));
}

TEST(Prefs, the_engine_store_lives_in_the_data_folder) {
    TempFolder folder;
    // Set before the engine exists and reset only after it is gone, because its store still writes
    // there on destruction. No step runs in this test, so that last write is the one read back
    // below.
    files::setDataFolder(folder.path);
    {
        Engine engine;
        engine.prefs.SetInt("Sounda", 1);
        EXPECT_EQ(engine.prefs.path(), folder.path + "/prefs.json");
    }
    files::setDataFolder({});
    EXPECT_EQ(Prefs(folder.path + "/prefs.json").GetInt("Sounda"), 1);
}

// The frame's write goes to the writer thread; when it fails, the next frame
// tries again with what the store holds, until it lands.
TEST(Prefs, a_frame_write_that_failed_is_tried_again_at_the_next_frame) {
    TempFolder folder;
    files::setDataFolder(folder.path);
    const std::string file = folder.path + "/prefs.json";
    {
        Engine engine;
        LogCapture log;
        engine.prefs.SetInt("Sounda", 1);
        std::filesystem::create_directory(file);  // the rename cannot replace a folder
        engine.step(0.016);
        // The write happens on another thread, so the test waits for the attempt to finish before
        // it looks at the log and clears the obstacle.
        files::waitForWrites(file);
        EXPECT_TRUE(log.contains("cannot write"));
        std::filesystem::remove(file);
        engine.step(0.016);  // nothing changed since, yet the write is made again
        EXPECT_EQ(Prefs(file).GetInt("Sounda"), 1);
    }
    files::setDataFolder({});
}

TEST(Prefs, a_change_reaches_the_disk_at_the_end_of_its_frame_and_an_unchanged_store_writes_nothing) {
    TempFolder folder;
    files::setDataFolder(folder.path);
    const std::string file = folder.path + "/prefs.json";
    {
        Engine engine;
        engine.prefs.SetInt("Sounda", 1);
        engine.prefs.SetInt("CurrentFontNumberr", 2);
        engine.prefs.SetString("Rate", "Rated");
        engine.step(0.016);
        // Read back while the engine still runs, as after a kill.
        Prefs disk(file);
        EXPECT_EQ(disk.GetInt("Sounda"), 1);
        EXPECT_EQ(disk.GetInt("CurrentFontNumberr"), 2);
        EXPECT_EQ(disk.GetString("Rate"), "Rated");

        // Nothing changed (a value set to what it was is no change): no write.
        std::filesystem::remove(file);
        engine.prefs.SetInt("Sounda", 1);
        engine.step(0.016);
        EXPECT_FALSE(std::filesystem::exists(file));
        // Going from 1 to 0 is a real change, even though 0 is also what a missing key reads as.
        engine.prefs.SetInt("Sounda", 0);
        engine.step(0.016);
        EXPECT_EQ(Prefs(file).GetInt("Sounda"), 0);
        EXPECT_EQ(Prefs(file).GetString("Rate"), "Rated");  // the file is rewritten whole
    }
    files::setDataFolder({});
}

TEST(Random, the_same_seed_gives_the_same_draws) {
    // Alternates integer and float draws from one seed, 20 of each, so both overloads are covered
    // by the comparison.
    auto draws = [](std::uint64_t seed) {
        Random::seed(seed);
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) {
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
            out.push_back(Random::Range(-1.0f, 1.0f));
        }
        return out;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
}

TEST(Random, integer_ranges_exclude_their_maximum_and_cover_the_rest) {
    Random::seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    // The range from -2 up to but not including 3 holds -2, -1, 0, 1 and 2. With 2000 draws from a
    // fixed seed each one turns up, and the outcome repeats from run to run.
    EXPECT_EQ(seen.size(), 5u);
    // An empty or reversed range gives its minimum.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(0, 1), 0);
    // The distance between these bounds is 4294967295, which does not fit a 32-bit int, so the
    // span cannot be computed in plain int arithmetic.
    int wide = Random::Range(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);
    for (int i = 0; i < 200; ++i) {
        float f = Random::Range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        // Unlike the integer form, a float range may return its maximum.
        ASSERT_LE(f, 3.0f);
    }
}

TEST(Clock, a_fixed_clock_gives_utc_and_local_dates_across_midnight) {
    auto clock = std::make_shared<FixedClock>();
    clock->setUtc(2024, 12, 31, 23, 30, 0);
    // One hour ahead of UTC, 23:30 on 31 December 2024 is 00:30 on 1 January 2025, so year, month
    // and day all roll over. That day is a Wednesday, weekday 3 when Sunday is 0.
    clock->setOffset(std::chrono::minutes(60));
    clock::setWall(clock);
    CivilTime utc = clock::utcNow();
    CivilTime local = clock::localNow();
    EXPECT_EQ((std::vector<int>{utc.year, utc.month, utc.day, utc.hour, utc.minute}),
              (std::vector<int>{2024, 12, 31, 23, 30}));
    EXPECT_EQ((std::vector<int>{local.year, local.month, local.day, local.hour, local.weekday}),
              (std::vector<int>{2025, 1, 1, 0, 3}));
    clock->advance(std::chrono::hours(24));
    EXPECT_EQ(clock::utcNow().day, 1);
    clock::setWall(nullptr);
}

// Service threads (token refresh, the database client) read the wall clock while a
// test moves or replaces it on the frame thread.
TEST(Clock, readers_on_other_threads_survive_the_clock_being_moved_and_replaced) {
    using namespace std::chrono;
    const auto start = sys_days{year{2025} / 3 / 5} + hours{14};
    auto first = std::make_shared<FixedClock>(start);
    clock::setWall(first);
    std::atomic<bool> done{false};
    std::atomic<int> backwards{0};
    std::thread reader([&] {
        system_clock::time_point last = start;
        while (!done) {
            auto now = clock::now();
            if (now < last) ++backwards;
            last = now;
            clock::localNow();
        }
    });
    // Odd turns move the current clock by one second; even turns replace it with a new one that
    // starts at the same time. The time therefore never goes back, and 2000 turns add up to 1000
    // seconds.
    for (int i = 1; i <= 2000; ++i) {
        if (i % 2) {
            first->advance(seconds(1));
        } else {
            auto next = std::make_shared<FixedClock>(first->now());
            clock::setWall(next);
            first = next;
        }
    }
    // The reader uses these locals by reference, so it must be stopped and joined before they go
    // out of scope; joining also makes the count final.
    done = true;
    reader.join();
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(clock::now(), start + seconds(1000));
    clock::setWall(nullptr);
}

}  // namespace
}  // namespace sahm
