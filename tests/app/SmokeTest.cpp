/*
 * Runs the built game as a separate process and judges it from outside, by its exit status, its
 * log, its screenshots and the files it leaves in its data folder. Most tests write a script into
 * a temporary folder, run the game on it until it quits, and only then read the results.
 * Screenshots are compared by shares of pixels instead of against stored pictures, so a change of
 * artwork need not break them. The tests that open a window are skipped without a display, while
 * the command-line test runs anywhere.
 */
#include "platform/engine/Files.h"
#include "GameProcess.h"
#include "support/TempFolder.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <map>
#include <sys/wait.h>

using namespace sahm;
using sahm::test::hasDisplay;
using sahm::test::pixelAt;
using sahm::test::quoted;
using sahm::test::runGame;

namespace {

// How many colours a picture holds, and the share of the commonest one.
struct Colours {
    // Counted by exact pixel value, so two shades one step apart are two colours.
    size_t distinct = 0;
    // A share from 0 to 1: a picture of a single colour gives 1.
    double commonest = 0;
};
// Tallies each pixel in a map from its raw value to its count, then takes the largest count. The
// picture must have at least one pixel, since the share is divided by its area.
Colours coloursOf(const SDL_Surface& s) {
    std::map<Uint32, size_t> counts;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) ++counts[pixelAt(s, x, y)];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return {counts.size(), double(most) / (double(s.w) * s.h)};
}

// The share of pixels that differ between two pictures of one size.
double changed(const SDL_Surface& a, const SDL_Surface& b) {
    // The loops follow the size of the first picture and read the second at the same places, so
    // the second must be at least as large. Raw pixel values are compared, which means something
    // only when both have the same pixel format.
    size_t differing = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) differing += pixelAt(a, x, y) != pixelAt(b, x, y);
    return double(differing) / (double(a.w) * a.h);
}

}  // namespace

// There is no display check here on purpose: the game has to answer these command lines and exit
// before it needs a window.
TEST(GameBinary, help_and_a_wrong_command_line_need_no_display) {
    test::TempFolder folder;
    EXPECT_EQ(runGame("--help", folder.file("help.txt")), 0);
    EXPECT_NE(files::readFile(folder.file("help.txt")).value_or("").find("--screenshot FILE"), std::string::npos);

    // Status 2 stands for a command line or script refused at the start, unlike the 1 of a run
    // that fails on the way.
    EXPECT_EQ(runGame("--fast", folder.file("wrong.txt")), 2);
    EXPECT_NE(files::readFile(folder.file("wrong.txt")).value_or("").find("unknown option --fast"), std::string::npos);

    files::atomicWrite(folder.file("bad.script"), "wait 1\njump\n");
    EXPECT_EQ(runGame("--script " + quoted(folder.file("bad.script")), folder.file("bad.txt")), 2);
    EXPECT_NE(files::readFile(folder.file("bad.txt")).value_or("").find("line 2: unknown command"), std::string::npos);
}

TEST(GameBinary, a_script_drives_the_window_and_saves_its_screenshots) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    test::TempFolder folder;
    // Goes once through the kinds of input a script can send: text in Arabic and in Latin letters,
    // named keys, and a tap by position. The test asks only that the game takes them and still
    // quits with 0.
    files::atomicWrite(folder.file("run.script"), "wait 0.1\n"
                                                  "key بيت\n"
                                                  "key fdj\n"
                                                  "press Backspace\n"
                                                  "press Plus\n"
                                                  "tap 540 960\n"
                                                  "screenshot " + folder.file("scripted.png") + "\n"
                                                  "quit\n");
    // Two ways of taking a picture are used in one run, the --screenshot option and the script's
    // own command, and both files must appear.
    const int status = runGame("--data-dir " + quoted(folder.file("data")) + " --script " +
                                   quoted(folder.file("run.script")) + " --screenshot " +
                                   quoted(folder.file("first.png")),
                               folder.file("log.txt"));
    const std::string log = files::readFile(folder.file("log.txt")).value_or("");
    ASSERT_EQ(status, 0) << log;
    // The ASSERT guards the reads of the size below it, and each surface is freed before the next
    // is loaded.
    for (const char* name : {"first.png", "scripted.png"}) {
        SDL_Surface* picture = IMG_Load(folder.file(name).c_str());
        ASSERT_NE(picture, nullptr) << name << ": " << IMG_GetError();
        EXPECT_EQ(picture->w, 540) << name;
        EXPECT_EQ(picture->h, 960) << name;
        SDL_FreeSurface(picture);
    }
    EXPECT_NE(log.find("data folder: " + folder.file("data")), std::string::npos) << log;
}

// The script itself is well formed, so the error shows only when the tap is carried out: the
// status is 1, not 2. The other scripts lean on this, as a renamed object makes their run fail at
// once instead of tapping nothing.
TEST(GameBinary, a_scripted_tap_on_a_missing_object_fails_the_run) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    test::TempFolder folder;
    files::atomicWrite(folder.file("run.script"), "tapname Canvas/Nowhere\nquit\n");
    EXPECT_EQ(runGame("--data-dir " + quoted(folder.file("data")) + " --script " + quoted(folder.file("run.script")),
                      folder.file("log.txt")),
              1);
    EXPECT_NE(files::readFile(folder.file("log.txt")).value_or("").find("script line 1: no object Canvas/Nowhere"),
              std::string::npos);
}

TEST(GameBinary, a_player_without_internet_reaches_the_first_grid_and_types_on_the_keyboard) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    test::TempFolder folder;
    // Four pictures are taken around the keyboard: before it opens, once it is open, after two
    // letters and after Escape. The waits before them give the screen time to settle, so the
    // differences measured below come from those steps.
    const std::string script =
        "wait 0.5\n"
        "tapname Canvas/AccountScreen/LoginPanel/PlayDirectButton\n"
        "wait 2\n"
        "tapname Game/Menu1/Modes/Play_All\n"
        "wait 1\n"
        "tapname Game/TypeChabakaPanael/Blocks/Bloc1\n"
        "wait 1\n"
        "tapname Game/stagesPanel/Scroll/Content/Stage 1\n"
        "wait 2\n"
        "screenshot " + folder.file("board.png") + "\n"
        // The first cell of a grid, its upper-right corner, always holds a question.
        "tapname Game/GrandChabakaPanel/BoardArea/Chabaka/#0\n"
        "wait 1\n"
        "screenshot " + folder.file("selected.png") + "\n"
        // One letter from a Latin layout ("f" is the key of "ب"), one from an Arabic one.
        "key f\n"
        "key ي\n"
        "wait 1\n"
        "screenshot " + folder.file("typed.png") + "\n"
        "press Escape\n"
        "wait 0.5\n"
        "screenshot " + folder.file("closed.png") + "\n"
        "quit\n";
    files::atomicWrite(folder.file("run.script"), script);
    const int status = runGame("--data-dir " + quoted(folder.file("data")) + " --script " +
                                   quoted(folder.file("run.script")),
                               folder.file("log.txt"));
    const std::string log = files::readFile(folder.file("log.txt")).value_or("");
    // Checked before the pictures are loaded, so that a failed tap is reported with its log and
    // not as a picture that will not load.
    ASSERT_EQ(status, 0) << log;

    const test::Screenshot board = test::loadScreenshot(folder.file("board.png"));
    const test::Screenshot selected = test::loadScreenshot(folder.file("selected.png"));
    const test::Screenshot typed = test::loadScreenshot(folder.file("typed.png"));
    const test::Screenshot closed = test::loadScreenshot(folder.file("closed.png"));
    ASSERT_TRUE(board && selected && typed && closed) << log;
    // The board and its clues: many colours (letters are smoothed), none filling the screen.
    const Colours colours = coloursOf(*board);
    // A blank or single-coloured screen fails both checks. In a 540 by 960 picture of 518400
    // pixels, the commonest colour must cover fewer than 466560.
    EXPECT_GT(colours.distinct, 100u);
    EXPECT_LT(colours.commonest, 0.9);
    // Each picture is compared with the one just before it, and the limits fit the size of the
    // change. Of 518400 pixels, opening or closing the keyboard must alter more than 25920, but
    // two typed letters only more than 259.
    EXPECT_GT(changed(*board, *selected), 0.05) << "the keyboard opens for the question";
    EXPECT_GT(changed(*selected, *typed), 0.0005) << "the typed letters show";
    EXPECT_GT(changed(*typed, *closed), 0.05) << "Escape closes the keyboard";
}

TEST(GameBinary, the_title_screen_starts_by_name_and_its_options_are_kept_on_the_disk) {
    if (!hasDisplay()) GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    test::TempFolder folder;
    files::atomicWrite(folder.file("run.script"), "wait 1.8\n"
                                                  "screenshot " + folder.file("title.png") + "\n"
                                                  "tapname Main Menu/BackPanel/playObjects/OptionsButton\n"
                                                  "wait 1.6\n"
                                                  "tapname Main Menu/BackPanel/optionsObjects/vibrToggle/Switch\n"
                                                  "tapname Main Menu/BackPanel/optionsObjects/volumeSlider/Bar\n"
                                                  "wait 0.2\n"
                                                  "screenshot " + folder.file("options.png") + "\n"
                                                  "quit\n");
    // The scene is named on the command line to start at the title, and its name is quoted for the
    // shell because it holds a space.
    const int status = runGame("--scene 'Main Menu' --data-dir " + quoted(folder.file("data")) + " --script " +
                                   quoted(folder.file("run.script")),
                               folder.file("log.txt"));
    const std::string log = files::readFile(folder.file("log.txt")).value_or("");
    ASSERT_EQ(status, 0) << log;
    // Read after the game has exited, so the values must have reached the disk and not just the
    // running game.
    const std::string prefs = files::readFile(folder.file("data/prefs.json")).value_or("");
    // The search is for plain text, so it also depends on how the file is written, down to the
    // space after the colon. One tap on the bar must leave 50, and one tap on the switch must
    // leave 0.
    EXPECT_NE(prefs.find("\"Volume\": 50"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"Vibration\": 0"), std::string::npos) << prefs;
    const test::Screenshot title = test::loadScreenshot(folder.file("title.png"));
    const test::Screenshot options = test::loadScreenshot(folder.file("options.png"));
    ASSERT_TRUE(title && options);
    EXPECT_GT(changed(*title, *options), 0.02) << "the options page replaced the play page";
}
