/*
 * Checks the program's two text inputs, its argument list and its scripts, and the lookup of scene
 * objects by path. parseOptions and parseScript are handed literal input and an error string;
 * refused input gives a result that tests false and leaves the reason in that string. The tables
 * of refusals compare just a fragment of the reason. An Engine is needed for the path test alone,
 * where findScripted walks a small tree built on the spot.
 */
#include "app/Options.h"
#include "app/Script.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace sahm::app;

TEST(Options, every_option_takes_its_value_separately_or_after_an_equals_sign) {
    std::string error;
    // Here --settings carries its value after an equals sign and the other options take the next
    // element. An argument with a name before the equals sign and no leading dashes is no option:
    // it goes to overrides.
    const auto options = parseOptions({"--data-dir", "/tmp/d", "--settings=/tmp/s.json", "--database",
                                       "http://127.0.0.1:9000", "--screenshot", "a.png", "--script", "run.txt",
                                       "--scene", "Game", "--frames", "3", "links.store=https://x", "test=Yes"},
                                      error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->dataDir, "/tmp/d");
    EXPECT_EQ(options->settingsFile, "/tmp/s.json");
    EXPECT_EQ(options->database, "http://127.0.0.1:9000");
    EXPECT_EQ(options->screenshot, "a.png");
    EXPECT_EQ(options->script, "run.txt");
    EXPECT_EQ(options->scene, "Game");
    EXPECT_EQ(options->frames, 3);
    // Overrides keep their order and stay whole; they are not split at the equals sign.
    EXPECT_EQ(options->overrides, (std::vector<std::string>{"links.store=https://x", "test=Yes"}));
    EXPECT_FALSE(options->help);

    // An empty list is a valid command line and yields the defaults. Since "--frames 0" is
    // refused, a count of 0 tells that the option was not given.
    const auto defaults = parseOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->scene, "Persistent");
    EXPECT_EQ(defaults->frames, 0);
    EXPECT_TRUE(parseOptions({"--help"}, error)->help);
}

TEST(Options, a_wrong_command_line_is_refused_with_its_reason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // A value can be missing in two ways: nothing follows --data-dir, or the text after "--scene="
    // is empty. "=value" has no name before the sign, so it does not pass as an override either.
    for (const Case& c : {Case{{"--fast"}, "unknown option --fast"},
                          Case{{"--data-dir"}, "--data-dir needs a value"},
                          Case{{"--scene="}, "--scene needs a value"},
                          Case{{"--frames", "ten"}, "--frames takes"},
                          Case{{"--frames", "0"}, "--frames takes"},
                          Case{{"--database", "ftp://host"}, "--database takes"},
                          Case{{"--database", "file:///etc/passwd"}, "--database takes"},
                          Case{{"stray"}, "unexpected argument"},
                          Case{{"=value"}, "unexpected argument"}}) {
        // Declared inside the loop, so that a reason left by one case cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(parseOptions(c.arguments, error)) << c.arguments[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Script, each_command_becomes_one_step_with_its_line) {
    std::string error;
    const auto steps = parseScript("# reach the board\n"
                                   "tap 540 960.5\n"
                                   "\n"
                                   "tapname Canvas/Menu/Level 1\n"
                                   "key بيت\r\n"
                                   "press Backspace\n"
                                   "wait 0.5\n"
                                   "screenshot out/board.png\n"
                                   "resize 1280 720\n"
                                   "quit",
                                   error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 8u);
    using Kind = ScriptStep::Kind;
    EXPECT_EQ((*steps)[0].kind, Kind::Tap);
    EXPECT_FLOAT_EQ((*steps)[0].point.x, 540);
    EXPECT_FLOAT_EQ((*steps)[0].point.y, 960.5);
    EXPECT_EQ((*steps)[0].line, 2);
    EXPECT_EQ((*steps)[1].kind, Kind::TapName);
    // The argument is the rest of the line, so a name may contain spaces.
    EXPECT_EQ((*steps)[1].text, "Canvas/Menu/Level 1");
    EXPECT_EQ((*steps)[2].kind, Kind::Type);
    EXPECT_EQ((*steps)[2].text, "بيت");
    EXPECT_EQ((*steps)[3].kind, Kind::Press);
    EXPECT_EQ((*steps)[4].kind, Kind::Wait);
    EXPECT_DOUBLE_EQ((*steps)[4].seconds, 0.5);
    EXPECT_EQ((*steps)[5].kind, Kind::Screenshot);
    EXPECT_EQ((*steps)[5].text, "out/board.png");
    EXPECT_EQ((*steps)[6].kind, Kind::Resize);
    // A resize has no fields of its own here: the width travels in point.x and the height in
    // point.y.
    EXPECT_FLOAT_EQ((*steps)[6].point.x, 1280);
    EXPECT_FLOAT_EQ((*steps)[6].point.y, 720);
    EXPECT_EQ((*steps)[7].kind, Kind::Quit);
    EXPECT_EQ((*steps)[7].line, 10);
}

TEST(Script, a_line_not_understood_stops_the_script_before_it_runs) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (Case c : {Case{"tap 10", "line 1: tap takes two numbers"},
                   Case{"wait 1\ntap x 3", "line 2: tap takes two numbers"},
                   Case{"wait -1", "line 1: wait takes a number"},
                   Case{"wait soon", "line 1: wait takes a number"},
                   Case{"press Home", "line 1: press takes"},
                   Case{"key", "line 1: key needs an argument"},
                   Case{"quit now", "line 1: quit takes nothing"},
                   Case{"resize 1280", "line 1: resize takes two numbers"},
                   Case{"resize 0 720", "line 1: resize takes a width and a height"},
                   Case{"\n\njump", "line 3: unknown command \"jump\""}}) {
        std::string error;
        EXPECT_FALSE(parseScript(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Script, a_path_names_objects_by_name_or_by_child_index) {
    sahm::Engine engine;
    sahm::GameObject& game = engine.create("Game");
    sahm::GameObject& board = game.addChild("Board");
    board.addChild("Cell");
    sahm::GameObject& second = board.addChild("Cell");
    board.addChild("Key 1").SetActive(false);
    // An index counts from 0 among all the children, so #1 is the second Cell, while the name
    // alone finds the first. "#0" also works for a root object, and the inactive "Key 1" is found
    // like the others.
    EXPECT_EQ(findScripted(engine, "Game/Board/#1"), &second);
    EXPECT_EQ(findScripted(engine, "Game/Board/Cell"), board.child(0));
    EXPECT_EQ(findScripted(engine, "#0/Board/Key 1"), board.child(2));
    // Board has children 0 to 2, so #3 is one past the end; "#x" is no number, and Cell has no
    // children to index.
    for (const char* missing : {"Game/Board/#3", "Game/Board/#x", "Game/Nothing", "Other", "Game/Board/Cell/#0"})
        EXPECT_EQ(findScripted(engine, missing), nullptr) << missing;
}
