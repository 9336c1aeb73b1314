/*
 * Feeds small tab-separated word lists to WordList and checks what is kept, merged or skipped,
 * then checks the letter-at-position lookups of a WordIndex built from such a list. Most texts go
 * straight to addText with a made-up file name, which reappears in the log messages; one test goes
 * through real files in a temporary folder. Where messages matter, a LogCapture is declared before
 * the parsing it has to observe.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Utf8.h"
#include "tools/generate/WordIndex.h"
#include "tools/generate/WordList.h"

namespace sahm::generate {
namespace {

TEST(GenerateWordList, ReadsAnswersGradesAndCluesAndSkipsBadLinesWithTheirPlace) {
    const char* text =
        "# comment line\n"
        "\n"
        "بيت\t1\tمسكن|دار\r\n"
        "بيت لحم\t2\tمدينة فلسطينية\n"
        "كتاب\t4\tمؤلف\n"           // grade out of range
        "قلم\t1\n"                  // no clue field
        "book\t1\tكتاب\n"           // off the keyboard
        "كَتب\t1\tخط\n"             // vowel mark
        "بيت  لحم\t2\tمدينة\n"      // doubled blank
        "ب\t1\tحرف\n"               // one letter
        "نهر\t2\t|\n"               // no clue at all
        "دار\t3\tمنزل\n";
    LogCapture log;
    WordList list;
    list.addText(text, "fixture.tsv");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.words()[0].answer, "بيت");
    EXPECT_EQ(list.words()[0].grade, 1);
    EXPECT_EQ(list.words()[0].clues, (std::vector<std::string>{"مسكن", "دار"}));
    // The blank stays in the answer text but takes no cell.
    EXPECT_EQ(list.words()[1].answer, "بيت لحم");
    EXPECT_EQ(list.words()[1].letters.size(), 6u);
    EXPECT_EQ(list.words()[2].answer, "دار");
    for (int line : {5, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(log.contains("fixture.tsv:" + std::to_string(line) + ":")) << "line " << line;
    // Seven and no more: the comment line and the blank line are passed over without a message.
    EXPECT_EQ(log.count("line skipped"), 7u);
}

TEST(GenerateWordList, SameLettersMergeIntoOneAnswerWithTheEasierGrade) {
    WordList list;
    list.addText("عين\t2\tعضو البصر\n", "a.tsv");
    list.addText("عين\t1\tنبع ماء|عضو البصر\n", "b.tsv");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.words()[0].grade, 1);
    // Clues stay in the order first seen, and the one repeated by the second text is dropped.
    EXPECT_EQ(list.words()[0].clues, (std::vector<std::string>{"عضو البصر", "نبع ماء"}));
}

TEST(GenerateWordList, FolderIsReadInNameOrderWithoutTheReviewFile) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("sahm-words-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // b.tsv is written before a.tsv, so the order checked below cannot come from the order of
    // creation.
    std::ofstream(folder / "b.tsv") << "نهر\t1\tمجرى ماء\n";
    std::ofstream(folder / "a.tsv") << "بحر\t1\tماء مالح\n";
    std::ofstream(folder / "notes.txt") << "ليس\t1\tكلمة\n";
    // "kept" is no grade, so reading this file would log a skipped line, which the test rules out
    // below.
    std::ofstream(folder / "hunspell-review.tsv") << "كلمة\tkept\tسبب\n";
    LogCapture log;
    const auto list = WordList::loadFolder(folder.string());
    // Removed before the assertions, since a failing ASSERT leaves the test at once.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->words()[0].answer, "بحر");
    EXPECT_EQ(list->words()[1].answer, "نهر");
    EXPECT_FALSE(log.contains("line skipped"));

    EXPECT_FALSE(WordList::loadFolder((folder / "gone").string()));
    EXPECT_TRUE(log.contains("cannot read the folder"));
}

TEST(GenerateWordList, KeyboardLettersAreTheGameKeyboard) {
    const auto keys =
        Settings::load(files::assetsFolder() + "/settings.json").getStringList("keyboard.letters");
    ASSERT_EQ(keys.size(), static_cast<size_t>(kLetterCount));
    for (const auto& key : keys) {
        const auto letters = utf8::decode(key);
        ASSERT_EQ(letters.size(), 1u) << key;
        EXPECT_GE(letterIndex(letters[0]), 0) << key;
    }
}

TEST(GenerateWordIndex, FindsTheWordsWithALetterAtAPositionWithinTheGrade) {
    WordList list;
    list.addText("باب\t1\tمدخل\nبات\t1\tنام\nتاب\t3\tرجع\nنار\t1\tلهب\n", "x.tsv");
    const WordIndex easy(list, 1);
    // Grade 1 leaves out the third word, so the bits are 0 and 1 for the two words starting with
    // baa and 2 for the last one: 0b011 and 0b100.
    ASSERT_EQ(easy.count(3), 3);
    const auto* bucket = easy.bucket(3);
    const uint64_t startsWithBaa = bucket->wordsWith(0, letterIndex(U'ب'))[0];
    EXPECT_EQ(startsWithBaa, 0b011u);
    EXPECT_EQ(bucket->wordsWith(2, letterIndex(U'ر'))[0], 0b100u);
    EXPECT_EQ(WordIndex(list, 3).count(3), 4);
    EXPECT_EQ(easy.bucket(4), nullptr);
}

}  // namespace
}  // namespace sahm::generate
