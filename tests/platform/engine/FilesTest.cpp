#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace sahm {
namespace {

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/sahm-files-XXXXXX";
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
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

}  // namespace
}  // namespace sahm
