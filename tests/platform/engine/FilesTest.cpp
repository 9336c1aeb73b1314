#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace sahm {
namespace {

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/sahm-files-XXXXXX";
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        files::waitForWrites();
        std::filesystem::remove_all(path);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) found.insert(entry.path().filename());
        return found;
    }
};

TEST(Files, leftovers_of_unfinished_writes_go_at_start_and_nothing_else_does) {
    Folder folder;
    for (const char* name : {"CharactersSaved2.json.tmp-a1B2c3", "database.json.tmp-ZZZZZZ", "prefs.json.tmp-000000",
                             "CharactersSaved2.json", "notes.tmp-abc", "x.tmp-abcdefg", ".tmp-abcdef",
                             "x.tmp-ab.def", "chabakaData.json"})
        ASSERT_TRUE(files::atomicWrite(folder.file(name), "{}"));
    // A subfolder may be another program's (sahm-db's data): left alone, as is a folder of that name.
    std::filesystem::create_directories(folder.file("sahm-db"));
    ASSERT_TRUE(files::atomicWrite(folder.file("sahm-db/database-1.json.tmp-qwerty"), "{}"));
    std::filesystem::create_directories(folder.file("dir.tmp-abcdef"));

    LogCapture log;
    EXPECT_EQ(files::removeLeftoverTemporaries(folder.path), 3u);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"CharactersSaved2.json", "notes.tmp-abc", "x.tmp-abcdefg",
                                                     ".tmp-abcdef", "x.tmp-ab.def", "chabakaData.json", "sahm-db",
                                                     "dir.tmp-abcdef"}));
    EXPECT_TRUE(files::exists(folder.file("sahm-db/database-1.json.tmp-qwerty")));
    EXPECT_EQ(log.count("left by a write that did not finish"), 3u);
    EXPECT_EQ(files::removeLeftoverTemporaries(folder.file("absent")), 0u);
}

TEST(Files, a_file_kept_aside_is_never_replaced_and_the_same_bytes_share_one_copy) {
    Folder folder;
    const std::string path = folder.file("CharactersSaved2.json");
    ASSERT_TRUE(files::atomicWrite(path, "first damage"));
    EXPECT_EQ(files::keepAside(path), path + ".broken");
    EXPECT_EQ(files::keepAside(path), path + ".broken");  // the same bytes again
    ASSERT_TRUE(files::atomicWrite(path, "second damage"));
    EXPECT_EQ(files::keepAside(path), path + ".broken-2");
    EXPECT_EQ(files::readFile(path + ".broken"), "first damage");
    EXPECT_EQ(files::readFile(path + ".broken-2"), "second damage");
    // The file itself stays where it was.
    EXPECT_EQ(files::readFile(path), "second damage");
    EXPECT_EQ(files::keepAside(folder.file("absent")), std::nullopt);
}

// Straight from the disk, without waiting for the writer as files::readFile does.
std::string onDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds the writer thread inside its first "saved" line until released, so
// that the saves asked for meanwhile certainly find a write in progress.
struct HeldWriter {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    std::atomic<int> saved{0};

    HeldWriter() {
        Log::setSink([this](LogLevel, std::string_view line) {
            if (line != "saved") return;
            std::unique_lock lock(mutex);
            if (saved++ == 0) {
                held = true;
                changed.notify_all();
                changed.wait(lock, [&] { return released; });
            }
        });
    }
    ~HeldWriter() { Log::setSink({}); }
    void waitUntilHeld() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(Files, saves_asked_during_a_background_write_coalesce_to_the_newest_written_after_it) {
    Folder folder;
    const std::string path = folder.file("progress.json");
    HeldWriter writer;
    files::writeInBackground(path, "save 0", "saved");
    writer.waitUntilHeld();  // save 0 is on disk, its write not yet finished
    for (int n = 1; n <= 200; ++n) files::writeInBackground(path, "save " + std::to_string(n), "saved");
    EXPECT_EQ(onDisk(path), "save 0");
    writer.release();
    EXPECT_TRUE(files::waitForWrites(path));
    EXPECT_EQ(onDisk(path), "save 200");
    EXPECT_EQ(writer.saved.load(), 2) << "the 199 saves in between were never written";
    EXPECT_EQ(folder.names(), std::set<std::string>{"progress.json"});
}

// Someone watching the file sees the saves in the order they were asked,
// never an older one after a newer one, and the last one in the end.
TEST(Files, background_writes_never_put_an_older_save_after_a_newer_one) {
    Folder folder;
    const std::string path = folder.file("progress.json");
    std::atomic<bool> done{false};
    std::vector<int> seen;
    std::thread watcher([&] {
        while (!done) {
            const std::string text = onDisk(path);
            if (!text.empty()) seen.push_back(std::stoi(text));
        }
    });
    for (int n = 1; n <= 300; ++n) {
        files::writeInBackground(path, std::to_string(n));
        if (n % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    files::waitForWrites();
    done = true;
    watcher.join();
    EXPECT_EQ(onDisk(path), "300");
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A write asked for later in the same thread, synchronous or not, is the one that stays.
    files::writeInBackground(path, "background");
    ASSERT_TRUE(files::atomicWrite(path, "direct"));
    EXPECT_EQ(onDisk(path), "direct");
    files::writeInBackground(path, "background again");
    EXPECT_EQ(files::readFile(path), "background again");
}

// An opening tells the writer its save is coming and the writer makes the
// temporary file beforehand; the bytes land all the same, whether that file
// takes them, has gone in between, or was made for another file.
TEST(Files, a_write_expected_beforehand_lands_like_any_other) {
    Folder folder;
    const std::string path = folder.file("progress.json");
    auto temporaries = [&] {
        size_t count = 0;
        for (const std::string& name : folder.names()) count += name.find(".tmp-") != std::string::npos;
        return count;
    };
    files::expectWrite(path);
    files::waitForWrites(path);
    EXPECT_EQ(temporaries(), 1u);
    files::writeInBackground(path, "first");
    EXPECT_EQ(files::readFile(path), "first");
    EXPECT_EQ(temporaries(), 0u) << "the file made beforehand took the bytes";

    // A write that never came leaves an empty leftover for the next start.
    files::expectWrite(path);
    files::waitForWrites(path);
    EXPECT_EQ(files::removeLeftoverTemporaries(folder.path), 1u);
    files::writeInBackground(path, "second");
    EXPECT_TRUE(files::waitForWrites(path));
    EXPECT_EQ(onDisk(path), "second");

    const std::string other = folder.file("other.json");
    files::expectWrite(other);
    files::writeInBackground(path, "third");
    files::writeInBackground(other, "fourth");
    EXPECT_EQ(files::readFile(path), "third");
    EXPECT_EQ(files::readFile(other), "fourth");
    EXPECT_EQ(temporaries(), 0u);
}

TEST(Files, a_failed_background_write_is_reported_until_a_newer_one_is_asked) {
    Folder folder;
    const std::string path = folder.file("progress.json");
    std::filesystem::create_directory(path);  // the rename cannot replace a folder
    LogCapture log;
    files::writeInBackground(path, "lost", "saved");
    EXPECT_FALSE(files::waitForWrites(path));
    EXPECT_TRUE(files::backgroundWriteFailed(path));
    EXPECT_TRUE(log.contains("cannot write"));
    EXPECT_FALSE(log.contains("saved"));
    std::filesystem::remove(path);
    files::writeInBackground(path, "kept", "saved");
    EXPECT_TRUE(files::waitForWrites(path));
    EXPECT_FALSE(files::backgroundWriteFailed(path));
    EXPECT_EQ(onDisk(path), "kept");
    // The same bytes again, the file still there: nothing to write, still said.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    const auto stamp = std::filesystem::last_write_time(path);
    files::writeInBackground(path, "kept", "saved");
    EXPECT_TRUE(files::waitForWrites(path));
    EXPECT_EQ(std::filesystem::last_write_time(path), stamp);
    EXPECT_EQ(log.count("saved"), 2u);
    // Unless someone else wrote the file in between.
    ASSERT_TRUE(files::atomicWrite(path, "other"));
    files::writeInBackground(path, "kept");
    EXPECT_EQ(files::readFile(path), "kept");
}

}  // namespace
}  // namespace sahm
