// The real game on a data folder a crash and a damaged disk left behind.
#include "app/GameProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sahm;
using sahm::test::hasDisplay;
using sahm::test::quoted;
using sahm::test::runGame;

// The game runs as a separate process, so the test can judge it by its exit status, its log and
// the files it leaves in the folder.
TEST(GameBinary, a_cut_progress_file_is_kept_aside_and_play_goes_on_with_what_was_read) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    test::TempFolder folder;
    const std::string data = folder.file("data");
    std::filesystem::create_directories(data);
    // Two grids of the first level started, the file cut short inside the second level.
    const std::string first = R"({"CharactersSaved":["ب",""],"TotalCharacters":2,"TotalCorrectCharacters":1})";
    const std::string third = R"({"CharactersSaved":["","ت"],"TotalCharacters":2,"TotalCorrectCharacters":1})";
    // This untouched grid sits between the two started ones. If reading dropped it, the third grid
    // would move into its place and the last check would fail.
    const std::string blank = R"({"CharactersSaved":[],"TotalCharacters":0,"TotalCorrectCharacters":0})";
    // The text ends inside a string, so it is not valid JSON as a whole, though the three grids
    // before the cut are complete.
    const std::string cut = R"({"levelInfos":[{"chabakaInfos":[)" + first + "," + blank + "," + third +
                            R"(]},{"chabakaInfos":[{"CharactersSaved":["ج)";
    ASSERT_TRUE(files::atomicWrite(data + "/CharactersSaved2.json", cut));
    // A leftover in the manner of a write stopped before its rename; the game has to clear it
    // away.
    ASSERT_TRUE(files::atomicWrite(data + "/CharactersSaved2.json.tmp-Ab12Cd", "{\"levelInfos\":"));

    files::atomicWrite(folder.file("run.script"),
                       "wait 0.3\n"
                       "tapname Canvas/AccountScreen/LoginPanel/PlayDirectButton\n"
                       "wait 1\n"
                       "tapname Canvas/DSP/Loading_Panel/ProgressChoice/Card/KeepReadButton\n"
                       "wait 1\n"
                       "quit\n");
    const int status = runGame("--data-dir " + quoted(data) + " --script " + quoted(folder.file("run.script")),
                               folder.file("log.txt"));
    const std::string log = files::readFile(folder.file("log.txt")).value_or("");
    ASSERT_EQ(status, 0) << log;
    EXPECT_FALSE(files::exists(data + "/CharactersSaved2.json.tmp-Ab12Cd"));
    // The copy kept aside must equal the damaged text byte for byte.
    EXPECT_EQ(files::readFile(data + "/CharactersSaved2.json.broken"), cut);
    // The grids read back are saved again, in the order they were.
    const std::string now = files::readFile(data + "/CharactersSaved2.json").value_or("");
    // Searching backwards from position 0 can match at the start only, which makes this a prefix
    // test. What follows the third grid is left open.
    EXPECT_EQ(now.rfind(R"({"levelInfos":[{"chabakaInfos":[)" + first + "," + blank + "," + third, 0), 0u) << now.substr(0, 300);
}
