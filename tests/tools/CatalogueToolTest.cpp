/*
 * Checks the catalogue tool on two levels: its functions for validation, statistics and blank
 * progress are called directly, and its command line is run in-process with its exit status and
 * output captured. Nearly everything starts from one small catalogue of two grids that has no
 * problems; tests parse their own copy and change it before handing it on. Problems are compared
 * as the text lines that describe() makes, so the wording is part of what is tested. The command
 * tests write their input to a scratch folder that exists for one test.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Utf8.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "tools/catalogue/BlankProgress.h"
#include "tools/catalogue/CatalogueTool.h"
#include "tools/catalogue/Stats.h"
#include "tools/catalogue/Validate.h"

namespace sahm {
namespace {

// Two small grids that keep every rule. Cell 0 is the upper-right corner; "left" is
// the next index in a row.
//
// Grid 0, 3 x 3:            Grid 1, 5 x 3:
//   A   A   KK                RN  RN  RN  L1  B
//   RN  D   D-L1  A           KK  KK  KK  KK  D
//   RN  L1  A                 KK  KK  KK  KK  RN
// (written right to left, as on screen)
// Grid 0: q0 down from cell 1 "بن", q1 down from cell 2 "رد", q2 left from cell 3
// "بر", q3 left from cell 6 "ند". Grid 1: the "B" asks q0 (upper, runs left, a
// two-word answer) and q1 (lower, runs down).
const char* const cleanCatalogue = R"({"level":[{"chabaka":[
  {"HorizontalCareaux":3,"VerticalCareaux":3,"Number":0,
   "TypeCareau":["KK","A","A","A","D-L1","D","A","L1","RN"],
   "CareauxToUse":["4 7","5 8","4 5","7 8"],
   "Question":["حبوب القهوة","جواب","يابسة","نظير"],
   "Answer":["بن","رد","بر","ند"],
   "PhotosNames":[],"Phota":[],"url":[]},
  {"HorizontalCareaux":5,"VerticalCareaux":3,"Number":1,
   "TypeCareau":["B","L1","RN","RN","RN","D","KK","KK","KK","KK","RN","KK","KK","KK","KK"],
   "CareauxToUse":["1 2 3 4","5 10"],
   "Question":["لا مفر","حرف جر"],
   "Answer":["لا بد","من"],
   "PhotosNames":[],"Phota":[],"url":[]}
]}]})";

// Parsed anew on each call, so a test may damage its copy freely. EXPECT is used because
// GoogleTest's ASSERT cannot be used in a function that returns a value.
ChabakaData cleanFixture() {
    ChabakaData catalogue;
    EXPECT_TRUE(fromJson(cleanCatalogue, catalogue));
    return catalogue;
}

// Takes the letters from the shipped settings, so answers are checked against the keys the game
// offers. They are decoded to code points because one Arabic letter takes several bytes in UTF-8.
std::u32string keyboard() {
    std::u32string letters;
    for (const auto& key : Settings::load(files::assetsFolder() + "/settings.json").getStringList("keyboard.letters"))
        letters += utf8::decode(key);
    return letters;
}

// Leaves the warnings out. The fixture does draw a warning for its single level, and still gives
// no line here.
std::vector<std::string> problemLines(const ChabakaData& catalogue) {
    std::vector<std::string> lines;
    for (const auto& p : validateCatalogue(catalogue, keyboard()).problems) lines.push_back(describe(p));
    return lines;
}

// Every line ends with a newline, so a search for a message plus "\n" cannot be satisfied by a
// longer message that merely begins the same way. It also makes a failed comparison print all the
// lines.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

TEST(CatalogueValidation, the_clean_fixture_has_no_problem) {
    EXPECT_EQ(joined(problemLines(cleanFixture())), "");
}

// Each row changes one or both grids of a fresh copy and names one line that must appear. A single
// change can break several rules at once, which is why the test searches for the line and does not
// demand that it be the only one.
TEST(CatalogueValidation, each_planted_fault_is_named_on_its_own_line) {
    using Plant = std::function<void(Chabaka& g0, Chabaka& g1)>;
    struct Fault {
        const char* what;
        // Gets both grids, the 3 x 3 one first; a plant leaves the parameter it does not use
        // unnamed.
        Plant plant;
        const char* line;
    };
    // Cell numbers explain many rows. The 5 x 3 grid has cells 0 to 14, so 15 is one too many. Its
    // first row ends with cell 4, so 4 followed by 5 changes rows although the numbers are
    // neighbours, and 3 followed by 8 goes down, since 8 = 3 + 5. In the 3 x 3 grid, question 0
    // uses cells 4 and 7 and question 3 uses 7 and 8, so they must agree on cell 7.
    const Fault faults[] = {
        {"a code missing", [](Chabaka& g, Chabaka&) { g.TypeCareau.pop_back(); },
         "level 0 grid 0: the board has 3 x 3 = 9 cells but 8 cell codes are given"},
        {"no width", [](Chabaka& g, Chabaka&) { g.HorizontalCareaux = 0; },
         "level 0 grid 0: the board is 0 x 3 cells; both sides must be at least 1"},
        {"too few questions", [](Chabaka& g, Chabaka&) { g.Question.pop_back(); },
         "level 0 grid 0: 4 questions but only 3 entries in Question"},
        {"too few answer lists", [](Chabaka&, Chabaka& g) { g.CareauxToUse.pop_back(); },
         "level 0 grid 1: 2 questions but only 1 entry in CareauxToUse"},
        {"doubled blank", [](Chabaka& g, Chabaka&) { g.CareauxToUse[0] = "4  7"; },
         "level 0 grid 0 question 0 cell 1: answer cells \"4  7\" must be cell numbers separated by single blanks"},
        {"trailing blank", [](Chabaka& g, Chabaka&) { g.CareauxToUse[3] = "7 8 "; },
         "level 0 grid 0 question 3 cell 6: answer cells \"7 8 \" must be cell numbers separated by single blanks"},
        {"empty list", [](Chabaka& g, Chabaka&) { g.CareauxToUse[1] = ""; },
         "level 0 grid 0 question 1 cell 2: lists no answer cell"},
        {"not a number", [](Chabaka& g, Chabaka&) { g.CareauxToUse[0] = "4 -7"; },
         "level 0 grid 0 question 0 cell 1: \"-7\" in the answer cells is not a cell number"},
        {"too large for the game", [](Chabaka& g, Chabaka&) { g.CareauxToUse[0] = "4 99999999999"; },
         "level 0 grid 0 question 0 cell 1: \"99999999999\" in the answer cells is not a cell number"},
        {"out of the board", [](Chabaka& g, Chabaka&) { g.CareauxToUse[0] = "4 70"; },
         "level 0 grid 0 question 0 cell 70: listed as an answer cell, but the board has only 9 cells"},
        {"a question cell listed", [](Chabaka& g, Chabaka&) { g.CareauxToUse[2] = "3 4 5"; },
         "level 0 grid 0 question 2 cell 3: listed as an answer cell, but is a question cell (\"A\")"},
        {"one past the end", [](Chabaka&, Chabaka& g) { g.CareauxToUse[1] = "5 10 15"; },
         "level 0 grid 1 question 1 cell 15: listed as an answer cell, but the board has only 15 cells"},
        {"a blocked cell listed", [](Chabaka&, Chabaka& g) { g.CareauxToUse[0] = "1 2 3 4 9"; },
         "level 0 grid 1 question 0 cell 9: listed as an answer cell, but is a blocked cell (\"KK\")"},
        {"listed twice", [](Chabaka& g, Chabaka&) { g.CareauxToUse[0] = "4 4"; },
         "level 0 grid 0 question 0 cell 4: listed twice among the answer cells"},
        {"answer too long", [](Chabaka& g, Chabaka&) { g.Answer[0] = "بنت"; },
         "level 0 grid 0 question 0 cell 1: answer has 3 letters but 2 answer cells are listed"},
        {"a blank is not a letter, but a tab is", [](Chabaka&, Chabaka& g) { g.Answer[0] = "لا\tبد"; },
         "level 0 grid 1 question 0 cell 0: answer has 5 letters but 4 answer cells are listed"},
        {"crossing letters differ", [](Chabaka& g, Chabaka&) { g.Answer[0] = "بت"; },
         "level 0 grid 0 question 3 cell 7: crosses question 0, which expects \"ت\" (U+062A) here, but this "
         "answer has \"ن\" (U+0646)"},
        {"letter off the keyboard", [](Chabaka&, Chabaka& g) { g.Answer[1] = "می"; },
         "level 0 grid 1 question 1 cell 0: the answer \"می\" holds \"ی\" (U+06CC), which is not a key of the "
         "keyboard"},
        {"vowel mark", [](Chabaka&, Chabaka& g) { g.Answer[1] = "مِن"; },
         "level 0 grid 1 question 1 cell 0: the answer \"مِن\" holds \"ِ\" (U+0650), which is not a key of the "
         "keyboard"},
        {"start without an arrow", [](Chabaka& g, Chabaka&) { g.TypeCareau[5] = "RN"; },
         "level 0 grid 0 question 1 cell 5: the answer starts here, but the cell (\"RN\") has no arrow"},
        {"arrow from another clue", [](Chabaka& g, Chabaka&) { g.TypeCareau[5] = "L1"; },
         "level 0 grid 0 question 1 cell 5: the arrow \"L1\" here does not come from this question's clue "
         "(question 1 of 1 in cell 2)"},
        {"arrow from the wrong question of a clue", [](Chabaka&, Chabaka& g) { g.TypeCareau[1] = "L2"; },
         "level 0 grid 1 question 0 cell 1: the arrow \"L2\" here does not come from this question's clue "
         "(question 1 of 2 in cell 0)"},
        {"a look-alike code is no arrow", [](Chabaka& g, Chabaka&) { g.TypeCareau[4] = "D-L"; },
         "level 0 grid 0 question 0 cell 4: the answer starts here, but the cell (\"D-L\") has no arrow"},
        {"answer bends", [](Chabaka&, Chabaka& g) { g.CareauxToUse[0] = "1 2 3 8"; g.TypeCareau[8] = "RN"; g.TypeCareau[4] = "KK"; },
         "level 0 grid 1 question 0 cell 8: does not follow cell 3 in a straight line left, the way the arrow "
         "\"L1\" runs"},
        {"answer wraps to the next row",
         [](Chabaka&, Chabaka& g) { g.CareauxToUse[0] = "1 2 3 4 5"; g.Answer[0] = "لا بدم"; },
         "level 0 grid 1 question 0 cell 5: does not follow cell 4 in a straight line left, the way the arrow "
         "\"L1\" runs"},
        {"a cell in no answer", [](Chabaka&, Chabaka& g) { g.TypeCareau[6] = "RN"; },
         "level 0 grid 1 cell 6: answer cell (\"RN\") in no answer's list, so the grid can never be solved"},
        {"an arrow that starts nothing", [](Chabaka&, Chabaka& g) { g.TypeCareau[6] = "D"; },
         "level 0 grid 1 cell 6: the arrow \"D\" here starts no answer"},
        {"no question text", [](Chabaka& g, Chabaka&) { g.Question[2] = " "; },
         "level 0 grid 0 question 2 cell 3: has no question text"},
        {"no question at all", [](Chabaka&, Chabaka& g) { g.TypeCareau.assign(15, "KK"); },
         "level 0 grid 1: the grid has no question"},
    };
    for (const auto& fault : faults) {
        // A new copy for each fault, so that one plant cannot hide or cause the problem of
        // another.
        ChabakaData catalogue = cleanFixture();
        fault.plant(catalogue.level[0].chabaka[0], catalogue.level[0].chabaka[1]);
        const std::string found = joined(problemLines(catalogue));
        EXPECT_NE(found.find(std::string(fault.line) + "\n"), std::string::npos)
            << fault.what << "\nexpected: " << fault.line << "\nfound:\n" << found;
    }
}

// The same two grids stand in both levels, yet each level gets its own warning, because the demand
// depends on the level's place in the catalogue.
TEST(CatalogueValidation, level_sizes_are_warnings_not_problems) {
    ChabakaData catalogue = cleanFixture();
    catalogue.level.push_back(catalogue.level[0]);
    const CatalogueReport report = validateCatalogue(catalogue, keyboard());
    EXPECT_TRUE(report.problems.empty());
    std::vector<std::string> lines;
    for (const auto& w : report.warnings) lines.push_back(describe(w));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "catalogue: the catalogue holds 2 levels; the level menu offers 7",
                         "level 0: holds 2 grids; random play needs grids 0 to 100 in every level but the last",
                         "level 1: holds 2 grids; the week needs 7",
                     }));
    // Having no grid at all is a problem and not just a warning, and here it must be the only one.
    catalogue.level.clear();
    EXPECT_EQ(problemLines(catalogue), std::vector<std::string>{"catalogue: the catalogue holds no grid"});
}

// An "A" cell holds one question and a "B" cell two. Grid 0 has four "A" cells and grid 1 one "B",
// which makes 4 + 2 = 6 questions in level 0.
TEST(CatalogueStats, counts_questions_as_the_board_numbers_them) {
    ChabakaData catalogue = cleanFixture();
    catalogue.level.push_back(Levels{{catalogue.level[0].chabaka[1]}});
    // Answer cells are counted once even where two answers cross. The lists of grid 0 have eight
    // entries but name only cells 4, 5, 7 and 8. With the six cells of grid 1 that makes 10 in
    // level 0, and the second copy of grid 1 brings the total to 16.
    EXPECT_EQ(formatStats(catalogueStats(catalogue)),
              "levels: 2\n"
              "grids: 3\n"
              "questions: 8\n"
              "answer cells: 16\n"
              "level 0: 2 grids, 6 questions, 10 answer cells\n"
              "level 1: 1 grid, 2 questions, 6 answer cells\n");
}

TEST(BlankProgress, every_reachable_grid_has_a_not_started_slot) {
    ChabakaData catalogue = cleanFixture();
    // The grids are empty because only their number matters here.
    catalogue.level.push_back(Levels{std::vector<Chabaka>(150)});
    // The second argument is a minimum per level and not a fixed size: the level with 2 grids is
    // raised to 101 slots, while the one with 150 keeps 150.
    const PlayerData blank = blankProgress(catalogue, 101);
    ASSERT_EQ(blank.levelInfos.size(), 2u);
    EXPECT_EQ(blank.levelInfos[0].chabakaInfos.size(), 101u);
    EXPECT_EQ(blank.levelInfos[1].chabakaInfos.size(), 150u);
    for (const auto& level : blank.levelInfos) {
        for (const auto& info : level.chabakaInfos) {
            EXPECT_FALSE(isStarted(info));
            EXPECT_EQ(info.TotalCharacters, 0);
        }
    }
    // A minimum of 1 is below the two grids of the fixture, so there are two slots. The exact text
    // also fixes the names and order of the keys.
    EXPECT_EQ(toJson(blankProgress(cleanFixture(), 1)),
              R"({"levelInfos":[{"chabakaInfos":[{"CharactersSaved":[],"TotalCharacters":0,"TotalCorrectCharacters":0},)"
              R"({"CharactersSaved":[],"TotalCharacters":0,"TotalCorrectCharacters":0}]}]})");
}

// The command line, run in-process on files in a scratch folder.
class CatalogueCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep apart the folders of tests that run at the same
        // time in separate processes.
        folder_ = std::filesystem::temp_directory_path() /
                  ("sahm-catalogue-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, std::string_view text) {
        const std::string path = (folder_ / name).string();
        // Binary mode keeps the bytes as given, which the garbage inputs need. The stream is a
        // temporary, so the file is closed and complete before the path is returned. A file of the
        // same name is overwritten.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // `args` starts with the command, without a program name. Both streams are emptied first, so
    // out_ and err_ hold only what the latest run printed; a test that needs earlier output has to
    // copy it.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return runCatalogueTool(args, out_, err_);
    }

    std::filesystem::path folder_;
    std::ostringstream out_, err_;
};

// The status is 0 for no problems, 1 for a catalogue with problems, and 2 when the file cannot be
// read or the arguments are wrong.
TEST_F(CatalogueCommand, validate_exits_by_what_it_found) {
    const std::string clean = write("clean.json", cleanCatalogue);
    EXPECT_EQ(run({"validate", clean}), 0);
    EXPECT_NE(out_.str().find("warning: catalogue: the catalogue holds 1 level"), std::string::npos);
    EXPECT_NE(out_.str().find(clean + ": 0 problems, 1 warning\n"), std::string::npos) << out_.str();
    // The single warning about the number of levels is enough to turn 0 into 1 under --strict.
    EXPECT_EQ(run({"validate", "--strict", clean}), 1);

    ChabakaData broken = cleanFixture();
    // The mark on the last letter is a code point of its own, so the answer counts five letters,
    // the blank left out, for four cells.
    broken.level[0].chabaka[1].Answer[0] = "لا بدّ";
    const std::string faulty = write("faulty.json", toJson(broken));
    EXPECT_EQ(run({"validate", faulty}), 1);
    EXPECT_NE(out_.str().find("level 0 grid 1 question 0 cell 0: answer has 5 letters but 4 answer cells are listed\n"),
              std::string::npos)
        << out_.str();

    EXPECT_EQ(run({"validate", (folder_ / "absent.json").string()}), 2);
    EXPECT_NE(err_.str().find("cannot read"), std::string::npos);
    // No file, two files and an unknown option are all usage errors. "--strictly" must not be
    // accepted as a form of "--strict".
    EXPECT_EQ(run({"validate"}), 2);
    EXPECT_EQ(run({"validate", clean, clean}), 2);
    EXPECT_EQ(run({"validate", clean, "--strictly"}), 2);
}

// Status 2 stands for text that cannot be taken as a catalogue at all, and 1 for a JSON object
// that is read but then has problems, such as fields of the wrong type.
TEST_F(CatalogueCommand, garbage_input_is_an_error_or_a_problem_never_a_crash) {
    LogCapture quiet;
    struct Input {
        const char* name;
        std::string text;
        int status;
    };
    // A reader that calls itself for each bracket would need 100000 nested calls, so this must be
    // refused before the stack runs out.
    std::string deep(100000, '[');
    std::string binary;
    // 7919 is odd, so its multiples go through all 256 byte values before they repeat, and 4096
    // bytes hold each value 16 times. The input is the same on every run.
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
    // The huge numbers are picked for their limits: 2147483647 is the largest 32-bit int, so width
    // times height does not fit in one, and 18446744073709551617 is 2^64 + 1, which would turn
    // into cell 1 if it were allowed to wrap around in 64 bits.
    const Input inputs[] = {
        {"empty", "", 2},
        {"truncated", std::string(cleanCatalogue).substr(0, 200), 2},
        {"binary", binary, 2},
        {"array on top", "[1,2,3]", 2},
        {"deep nesting", deep, 2},
        {"deep nesting inside", "{\"level\":" + deep, 2},
        {"wrong types", R"({"level":[{"chabaka":[{"HorizontalCareaux":"3","VerticalCareaux":[],"TypeCareau":"A",)"
                        R"("CareauxToUse":[1,2],"Question":{},"Answer":null}]}]})", 1},
        {"huge numbers", R"({"level":[{"chabaka":[{"HorizontalCareaux":2147483647,"VerticalCareaux":2147483647,)"
                         R"("TypeCareau":["A","D"],"CareauxToUse":["1 18446744073709551617"],"Question":["x"],)"
                         R"("Answer":["بب"]}]}]})", 1},
        {"huge float", R"({"level":[{"chabaka":[{"HorizontalCareaux":1e308,"VerticalCareaux":-1e308}]}]})", 1},
        {"level not a list", R"({"level":{"0":{}}})", 1},
        {"no catalogue keys", R"({"levelInfos":[]})", 1},
    };
    for (const auto& input : inputs) {
        const std::string path = write("input.json", input.text);
        for (const char* command : {"validate", "stats", "blank"}) {
            // Only `validate` judges the contents. For `stats` and `blank`, an input that can be
            // read at all gives 0, so an expected 1 becomes 0 and a 2 stays 2.
            const int expected = std::string_view(command) == "validate" ? input.status : (input.status == 2 ? 2 : 0);
            EXPECT_EQ(run({command, path}), expected) << command << " " << input.name << "\n" << err_.str();
        }
    }
}

TEST_F(CatalogueCommand, stats_shape_and_blank_print_what_they_make) {
    const std::string clean = write("clean.json", cleanCatalogue);
    EXPECT_EQ(run({"stats", clean}), 0);
    EXPECT_EQ(out_.str().substr(0, 10), "levels: 1\n");

    // The output is in display order: the words are reversed and their letters take joined shapes,
    // while the digits of a number keep their order, so 12 becomes ١٢ and not ٢١.
    EXPECT_EQ(run({"shape", "جاري التحميل 12..."}), 0);
    EXPECT_EQ(out_.str(), "...١٢ ﻞﻴﻤﺤﺘﻟﺍ ﻱﺭﺎﺟ\n");
    // The first option leaves the digits as they are, and the second drops the vowel mark after
    // the first letter.
    EXPECT_EQ(run({"shape", "--latin-digits", "--no-tashkeel", "مَرحبا 12"}), 0);
    EXPECT_EQ(out_.str(), "12 ﺎﺒﺣﺮﻣ\n");
    // Whatever follows "--" is text, even if it looks like an option.
    EXPECT_EQ(run({"shape", "--", "--dashes"}), 0);
    EXPECT_EQ(out_.str(), "--dashes\n");

    const std::string target = (folder_ / "DataSavedFile.json").string();
    // The fixture's level has two grids, so a minimum of 3 adds one slot. With -o the result goes
    // to the named file.
    EXPECT_EQ(run({"blank", clean, "--min-slots", "3", "-o", target}), 0);
    PlayerData written;
    ASSERT_TRUE(fromJson(*files::readFile(target), written));
    ASSERT_EQ(written.levelInfos.size(), 1u);
    EXPECT_EQ(written.levelInfos[0].chabakaInfos.size(), 3u);
    // The value may also be joined with "=". A minimum of 0 is allowed and leaves one slot per
    // grid; without -o the JSON is printed with a newline after it.
    EXPECT_EQ(run({"blank", clean, "--min-slots=0"}), 0);
    EXPECT_EQ(out_.str(), toJson(blankProgress(cleanFixture(), 0)) + "\n");
    // Without the option the minimum is 101 slots.
    EXPECT_EQ(run({"blank", clean}), 0);
    ASSERT_TRUE(fromJson(out_.str(), written));
    EXPECT_EQ(written.levelInfos[0].chabakaInfos.size(), 101u);

    // Besides text that is not a plain number, this includes one too large for any built-in
    // integer, and 100001, which is well-formed but above what the tool accepts.
    for (const char* slots : {"-1", "abc", "99999999999999999999999", "100001", ""}) {
        EXPECT_EQ(run({"blank", clean, "--min-slots", slots}), 2) << slots;
    }
    EXPECT_EQ(run({"blank", clean, "--min-slots"}), 2);
    const std::string notAFolder = write("plain", "x");
    // A path that leads through an ordinary file cannot be created, so the write has to fail and
    // be reported in the status.
    EXPECT_EQ(run({"blank", clean, "-o", notAFolder + "/DataSavedFile.json"}), 2);
}

TEST_F(CatalogueCommand, review_draws_the_board_right_to_left_and_lists_the_clues) {
    const std::string clean = write("clean.json", cleanCatalogue);
    // More grids asked for than there are: every grid, in catalogue order.
    EXPECT_EQ(run({"review", clean, "--count", "5", "--seed", "7"}), 0);
    const std::string all = out_.str();
    EXPECT_NE(all.find("== level 0, grid 0 (3 x 3) =="), std::string::npos) << all;
    // Cell 0, the clue, is the "#" at the right end of the first row, and cells 1 to 4 run left
    // from it with the letters of the first answer, its blank left out. The second answer goes
    // down through cells 5 and 10, the right end of the next two rows. Blocked cells are drawn as
    // dots.
    EXPECT_NE(all.find("== level 0, grid 1 (5 x 3) ==\n"
                       "د ب ا ل #\n"
                       ". . . . م\n"
                       ". . . . ن\n"
                       "  1. لا مفر = لا بد\n"
                       "  2. حرف جر = من\n"),
              std::string::npos)
        << all;
    // One grid: the seed decides which, the same every time.
    EXPECT_EQ(run({"review", clean, "--count", "1", "--seed", "3"}), 0);
    // Copied because the next run empties out_.
    const std::string one = out_.str();
    EXPECT_EQ(run({"review", clean, "--count", "1", "--seed", "3"}), 0);
    EXPECT_EQ(out_.str(), one);
    // The first and the last heading are at the same position, so there is only one grid.
    EXPECT_EQ(one.find("== level"), one.rfind("== level"));
    // The chosen grid must be drawn exactly as in the full listing, whichever one the seed picks.
    EXPECT_NE(all.find(one), std::string::npos);
    for (const char* count : {"-1", "x", ""}) EXPECT_EQ(run({"review", clean, "--count", count}), 2) << count;
    EXPECT_EQ(run({"review"}), 2);
}

// Help that was asked for is a success and goes to the normal output, also after a command name.
// Usage errors give 2 and explain themselves on the error stream.
TEST_F(CatalogueCommand, help_and_usage_errors) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out_.str().find("validate FILE [--strict]"), std::string::npos);
    EXPECT_EQ(run({"blank", "--help"}), 0);
    EXPECT_EQ(run({}), 2);
    EXPECT_NE(err_.str().find("usage: sahm-catalogue"), std::string::npos);
    EXPECT_EQ(run({"frobnicate"}), 2);
    EXPECT_NE(err_.str().find("unknown command \"frobnicate\""), std::string::npos);
    // `shape` takes exactly one text, so none and two are both refused.
    EXPECT_EQ(run({"shape"}), 2);
    EXPECT_EQ(run({"shape", "a", "b"}), 2);
}

}  // namespace
}  // namespace sahm
