/*
 * Tests the layered settings: a shipped JSON file, an optional user file merged over it, and
 * single overrides given as key=value. Values are looked up by dotted key, and the getters fall
 * back to a default when a value is missing or of the wrong kind. The recurring rule is that a
 * later layer may change a value but not its kind, and that a refused layer leaves the earlier
 * ones as they were. Log output is checked as closely as the values, both for the number of lines
 * and for secrets. The last test turns from made-up data to the settings file in the assets
 * folder.
 */
#include "platform/engine/Settings.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

namespace sahm {
namespace {

// The kinds matter as much as the values: version is a text while retries is a number, and later
// tests check that overrides respect this.
const char* shipped = R"({
  "version": "12",
  "store": "Google",
  "ads": "Yes",
  "test": "No",
  "retries": 3,
  "links": {"store": "https://store.example.com/sahm", "privacy": "https://example.com/p"},
  "Arabe": ["ا", "ب"],
  "database": {"backend": "local", "authToken": ""}
})";

// Gives each test its own folder holding a shipped.json with the sample above. The folder name
// includes the test name, so two tests of this fixture do not meet in one folder.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("sahm-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        write("shipped.json", shipped);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes the bytes unchanged, which binary mode ensures, and returns the full path. The stream
    // is a temporary, so the file is closed before the path is handed back. Writing the same name
    // again replaces the content.
    std::string write(const std::string& name, std::string_view text) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

TEST_F(SettingsFiles, shipped_values_are_read_by_dotted_key_and_kind) {
    const Settings s = Settings::load(path("shipped.json"));
    EXPECT_EQ(s.getString("store"), "Google");
    EXPECT_EQ(s.getString("links.store"), "https://store.example.com/sahm");
    EXPECT_EQ(s.getInt("version"), 12);  // a version written as text still reads as a number
    EXPECT_EQ(s.getInt("retries"), 3);
    EXPECT_TRUE(s.getBool("ads"));
    // The fallback is true, so a false result can only come from the stored No.
    EXPECT_FALSE(s.getBool("test", true));
    EXPECT_EQ(s.getStringList("Arabe"), (std::vector<std::string>{"ا", "ب"}));
    EXPECT_EQ(s.getString("links.missing", "none"), "none");
    EXPECT_EQ(s.getString("store.deeper", "none"), "none");  // through a text, not an object
    // An empty part between two dots matches nothing; it is not skipped to reach links.store.
    EXPECT_FALSE(s.has("links..store"));
}

TEST_F(SettingsFiles, user_file_overrides_member_by_member_and_refuses_the_wrong_kind) {
    // One member for each case: a nested value to replace, a text where a list is expected, a
    // plain number, and an object the shipped file does not have.
    const std::string user = write("user.json", R"({
        "links": {"store": "https://mirror.example.com/sahm"},
        "Arabe": "ابت",
        "retries": 5,
        "extra": {"flag": true}
    })");
    LogCapture log;
    const Settings s = Settings::load(path("shipped.json"), user);
    EXPECT_EQ(s.getString("links.store"), "https://mirror.example.com/sahm");
    // The user file's links object has no privacy member. That it still reads shows that objects
    // are merged and not replaced whole.
    EXPECT_EQ(s.getString("links.privacy"), "https://example.com/p");
    EXPECT_EQ(s.getInt("retries"), 5);
    EXPECT_TRUE(s.getBool("extra.flag"));
    // The wrong kind is refused for this member alone; the other overrides in the same file still
    // apply.
    EXPECT_EQ(s.getStringList("Arabe"), (std::vector<std::string>{"ا", "ب"}));
    EXPECT_TRUE(log.contains("Arabe should be a list but is a text"));
}

TEST_F(SettingsFiles, a_broken_user_file_logs_a_line_and_keeps_the_shipped_values) {
    // Every one of these must be refused as a whole. The garbage case passes its length of 5
    // because its first byte is zero and would otherwise end the text at once. The number 1e999 is
    // beyond the largest double, about 1.8e308, and the deep nestings would strain a parser that
    // recurses once per level.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", R"({"links": {"store": "https://x)"},
        {"not an object", R"(["store", "Samsung"])"},
        {"garbage", std::string("\x00\xff\xfe{{", 5)},
        {"empty", ""},
        {"a number beyond range", R"({"retries": 1e999})"},
        {"nested 200,000 deep", "{\"links\": " + std::string(200000, '[')},
        {"nested 200,000 deep and closed", "{\"links\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
    };
    for (const auto& [name, text] : cases) {
        const std::string user = write("user.json", text);
        LogCapture log;
        const Settings s = Settings::load(path("shipped.json"), user);
        EXPECT_EQ(s.getString("links.store"), "https://store.example.com/sahm") << name;
        EXPECT_EQ(s.getString("store"), "Google") << name;
        // Exactly one line for each broken file, even for the longest. This is an ASSERT because
        // the next check reads the first entry.
        ASSERT_EQ(log.lines().size(), 1u) << name;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error) << name;
        EXPECT_TRUE(log.contains(user)) << name;
    }
    LogCapture log;
    const Settings s = Settings::load(path("shipped.json"), path("absent.json"));
    EXPECT_EQ(s.getString("store"), "Google");
    EXPECT_TRUE(log.contains("cannot read the user settings"));
}

TEST_F(SettingsFiles, a_missing_or_broken_shipped_file_leaves_every_default) {
    // The write calls run while the list is built, so each broken file is on disk before the loop
    // loads it; the first path stays absent.
    for (const std::string& shippedPath : {path("absent.json"), write("bad.json", "{\"store\": "),
                                           write("huge.json", "{\"store\": -1e999}"),
                                           write("deep.json", "{\"store\": " + std::string(200000, '{'))}) {
        LogCapture log;
        const Settings s = Settings::load(shippedPath);
        // Without shipped values the getter has only the caller's fallback to give.
        EXPECT_EQ(s.getString("store", "NotSelected"), "NotSelected");
        EXPECT_FALSE(s.has("links"));
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST_F(SettingsFiles, command_line_overrides_keep_the_kind_of_the_value_they_replace) {
    Settings s = Settings::load(path("shipped.json"));
    struct Case {
        const char* assignment;
        bool accepted;
    };
    // The key ends at the first equals sign. An existing value sets the kind the new one must
    // have: seven and a quoted 7 are refused for the number retries, and Arabe takes a JSON list
    // but not a bare letter. A key that does not exist yet accepts either a number or plain words.
    const Case cases[] = {
        {"links.store=https://x.example.com/?a=b", true},  // the value may hold '='
        {"version=13", true},                              // stays a text
        {"retries=7", true},
        {"retries=seven", false},
        {"retries=\"7\"", false},
        {"Arabe=[\"ت\"]", true},
        {"Arabe=ت", false},
        {"store.name=x", false},  // would pass through a text
        {"newNumber=41", true},
        {"newText=hello world", true},
        {"=x", false},
        {"noEquals", false},
        {"a..b=1", false},
        {"retries=1e999", false},
        {"retries=[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]", false},
    };
    // All assignments go to the same settings in order, so the reads below also prove that refused
    // ones changed nothing: retries stays 7 after four later refusals.
    for (const auto& c : cases) {
        EXPECT_EQ(s.applyOverride(c.assignment), c.accepted) << c.assignment;
    }
    EXPECT_EQ(s.getString("links.store"), "https://x.example.com/?a=b");
    EXPECT_EQ(s.getString("version"), "13");
    EXPECT_EQ(s.getInt("retries"), 7);
    EXPECT_EQ(s.getStringList("Arabe"), std::vector<std::string>{"ت"});
    // The refused store.name must not have turned the text store into an object.
    EXPECT_EQ(s.getString("store"), "Google");
    EXPECT_EQ(s.getInt("newNumber"), 41);
    EXPECT_EQ(s.getString("newText"), "hello world");
}

TEST_F(SettingsFiles, secret_values_never_reach_the_log) {
    // Each secret value starts with the same marker, so a single search of the log covers all of
    // them.
    const std::string user = write("user.json", R"({"database": {"authToken": "s3cr3t-user"}, "apiKey": "s3cr3t-trunc)");
    LogCapture log;
    Settings s = Settings::load(path("shipped.json"), user);  // truncated: the parser stops inside the secret
    EXPECT_TRUE(s.applyOverride("database.authToken=s3cr3t-line"));
    EXPECT_TRUE(s.applyOverride("clientSecret=s3cr3t-new"));
    EXPECT_TRUE(s.applyOverride("signin.refreshTOKEN=s3cr3t-case"));
    // With no equals sign the whole argument might be a secret, so the refusal must not quote it.
    EXPECT_FALSE(s.applyOverride("s3cr3t-bare"));
    EXPECT_EQ(s.getString("database.authToken"), "s3cr3t-line");
    EXPECT_FALSE(log.contains("s3cr3t"));
    // The key may be logged, with a placeholder in the place of its value.
    EXPECT_TRUE(log.contains("database.authToken = (hidden)"));

    for (const char* key : {"database.authToken", "clientSecret", "apiKey", "mapsKey", "user.password"}) {
        EXPECT_TRUE(Settings::isSecretKey(key)) << key;
    }
    // A telling word in an earlier part does not make a key secret: Token.name ends in name and
    // keyboard.letters in letters.
    for (const char* key : {"keyboard.letters", "links.store", "Token.name"}) {
        EXPECT_FALSE(Settings::isSecretKey(key)) << key;
    }
}

TEST(Settings, getters_give_the_fallback_for_a_value_of_the_wrong_kind) {
    Settings s;
    ASSERT_TRUE(s.merge(R"({"big": 99999999999, "huge": 18446744073709551615, "frac": 1.5, "list": [1, "a"], "obj": {}, "maybe": "perhaps", "two": 2})",
                        "test"));
    // Capture starts after the merge, so the count at the end covers only the getters.
    LogCapture log;
    EXPECT_EQ(s.getInt("big", -1), -1);
    EXPECT_EQ(s.getInt("huge", 5), 5);  // not -1, as it would read through int64
    EXPECT_TRUE(s.getBool("huge", true));
    EXPECT_EQ(s.getInt("frac", -1), -1);
    // A list is filtered and not refused: the number 1 is dropped and the text a is kept.
    EXPECT_EQ(s.getStringList("list"), std::vector<std::string>{"a"});
    EXPECT_EQ(s.getString("obj", "fb"), "fb");
    EXPECT_TRUE(s.getBool("maybe", true));
    EXPECT_FALSE(s.getBool("two", false));
    EXPECT_EQ(s.getStringList("maybe", {"fb"}), std::vector<std::string>{"fb"});
    // Nine getter calls above, nine lines: each unsuitable value is reported at every read, even
    // when the same key is read twice.
    EXPECT_EQ(log.count("settings:"), 9u);
}

TEST(Settings, set_creates_nested_members_but_never_replaces_a_value_on_the_way) {
    Settings s;
    EXPECT_TRUE(s.set("links.store", "https://a.example.com"));
    // The links object exists by now, so count must join store and not replace the object.
    EXPECT_TRUE(s.set("links.count", 2));
    EXPECT_TRUE(s.set("ads", true));
    EXPECT_TRUE(s.set("Arabe", std::vector<std::string>{"ا"}));
    EXPECT_EQ(s.getString("links.store"), "https://a.example.com");
    EXPECT_EQ(s.getInt("links.count"), 2);
    EXPECT_TRUE(s.getBool("ads"));
    EXPECT_EQ(s.getStringList("Arabe"), std::vector<std::string>{"ا"});
    LogCapture log;
    // links.store is a text, so going deeper would mean destroying it; the last check confirms
    // that it is intact.
    EXPECT_FALSE(s.set("links.store.deeper", "x"));
    EXPECT_FALSE(s.set("", "x"));
    EXPECT_EQ(s.getString("links.store"), "https://a.example.com");
}

// The settings file the game ships: it must load clean and give every build setting.
TEST(ShippedSettings, load_clean_with_every_build_setting_and_no_secret) {
    LogCapture log;
    const Settings s = Settings::load(files::assetsFolder() + "/settings.json");
    // Checked before any getter runs, so a line found here comes from loading the file.
    EXPECT_TRUE(log.lines().empty());

    for (const char* key : {"store", "adsType", "ads", "test", "links.store", "links.app", "links.moreApps",
                            "links.privacy", "links.tutorial", "links.siblingApp1", "links.siblingApp2",
                            "links.siblingApp3", "database", "connectionCheck", "signin.webClientId",
                            "adUnits.banner", "adUnits.interstitial", "adUnits.reward1", "adUnits.reward2",
                            "adUnits.reward3", "appearance"}) {
        EXPECT_TRUE(s.has(key)) << key;
    }
    EXPECT_EQ(s.getString("store"), "Google");
    EXPECT_EQ(s.getString("adsType"), "Android");
    EXPECT_TRUE(s.getBool("ads"));
    EXPECT_FALSE(s.getBool("test", true));
    // Here database is a plain text, unlike the object in the sample used by the other tests.
    EXPECT_EQ(s.getString("database"), "local");
    EXPECT_GT(s.getInt("version"), 0);

    const auto keys = s.getStringList("keyboard.letters");
    const auto arabe = s.getStringList("Arabe");
    const std::set<std::string> keySet(keys.begin(), keys.end());
    const std::set<std::string> arabeSet(arabe.begin(), arabe.end());
    // The list and the set have the same size, so no letter appears twice on the keyboard.
    EXPECT_EQ(keys.size(), 36u);
    EXPECT_EQ(keySet.size(), 36u);
    for (const auto& letter : keys) {
        EXPECT_TRUE(arabeSet.count(letter)) << letter;  // every typed answer is detected as Arabic
    }
    for (const char* hamza : {"ء", "أ", "إ", "آ", "ؤ", "ئ"}) {
        EXPECT_TRUE(keySet.count(hamza)) << hamza;
    }

    const std::string text = *files::readFile(files::assetsFolder() + "/settings.json");
    // The closing quote ties each word to the end of a name, so a member such as apiKey would be
    // found while keyboard is not. The raw text is searched, which covers every nesting level.
    for (const char* word : {"Secret\"", "Key\"", "Token\"", "Password\""}) {
        EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace sahm
