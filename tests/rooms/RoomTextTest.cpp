/*
 * Checks the text rules behind room names, score rows, stars and chat lines by calling the helpers
 * directly, with no engine, scene or database. Tables pair an input with its exact result, and a
 * mismatch prints the input that caused it. The tests share no state, so they can run in any
 * order.
 */
#include "rooms/RoomText.h"

#include "chat/Chat_Manager.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"
#include "rooms/Scors_Controller.h"
#include "rooms/Scors_spawner.h"

#include <gtest/gtest.h>

namespace sahm {
namespace {

// The first character goes to upper case and the rest to lower, beyond ASCII too. Turkish rules
// are not followed: "istanbul" gets a plain I, and the second İ of "İZMİR" stays as it is. Arabic
// has no case and passes unchanged.
TEST(RoomNames, TypedNamesBecomeRoomNamesTheSameOnEveryMachine) {
    struct Case {
        std::string typed, room;
    };
    for (const Case& c : std::vector<Case>{{"aLGER", "Alger"},
                                           {"alger", "Alger"},
                                           {"ALGER", "Alger"},
                                           {"x", "X"},
                                           {"éCOLE", "École"},
                                           {"ΑΘΗΝΑ", "Αθηνα"},
                                           {"мОСКВА", "Москва"},
                                           {"istanbul", "Istanbul"},
                                           {"İZMİR", "İzmİr"},
                                           {"غرفة", "غرفة"},
                                           {"b2 Team", "B2 team"}})
        EXPECT_EQ(capitalizeRoomName(c.typed), c.room) << c.typed;
}

// A room name becomes one segment of a path such as Lobby5/Alger/Game, where a slash would start
// another. The limit is 20 characters, not bytes: the row of hamzas takes two bytes a letter and
// still passes. "\xC3\x28" is malformed UTF-8, a lead byte without its continuation.
TEST(RoomNames, NamesTheDatabaseCannotTakeAreRefused) {
    for (const std::string& bad : std::vector<std::string>{"", "   ", "\u200F\u200E", "\u3000", "a.b", "a/b", "a$", "#1",
                                                           "[x]", "tab\there", "new\nline", "a\u202Eb",
                                                           std::string(21, 'x'), "\xC3\x28"})
        EXPECT_NE(roomNameProblem(bad), "") << bad;
    for (const std::string& good : std::vector<std::string>{"Alger", "غرفة الأصدقاء", "Team 7", std::string(20, 'x'),
                                                            "ءءءءءءءءءءءءءءءءءءءء"})
        EXPECT_EQ(roomNameProblem(good), "") << good;
}

TEST(RoomNames, CutsCountCharactersNotBytes) {
    EXPECT_EQ(firstCharacters("ABCDEFGHIJKLMN", 10), "ABCDEFGHIJ");
    const std::string arabic = "عبدالرحمنالكبير";
    // These letters take two bytes each, so the 12 kept fill 24 bytes. A cut inside a letter would
    // leave a broken sequence, which U+FFFD stands for.
    EXPECT_EQ(utf8::length(firstCharacters(arabic, 12)), 12u);
    EXPECT_EQ(utf8::decode(firstCharacters(arabic, 12)).find(U'\uFFFD'), std::u32string::npos);
    // Shown names lose the direction controls and are shaped when Arabic.
    const std::u32string letters = U"ابتثجحخدذرزسشصضطظعغفقكلمنهوي";
    EXPECT_EQ(shownText("\u202EAmal", letters, 16), "Amal");
    EXPECT_EQ(shownText("سارة", letters, 16), shape("سارة"));
    EXPECT_TRUE(hasArabic(shape("مرحبا"), U""));
    EXPECT_FALSE(hasArabic("Salut", letters));
}

// The cases fit one star above 60 percent, two above 80 and three above 98, less one for each
// place below the first, counted from 0. So 90 at position 1 gives 2 - 1 = 1.
TEST(ScoreTable, StarsByPercentageAndPosition) {
    struct Case {
        int p, position, stars;
    };
    for (const Case& c : std::vector<Case>{{60, 0, 0}, {61, 0, 1}, {80, 1, 0}, {81, 0, 2}, {90, 1, 1}, {98, 2, 0},
                                           {99, 0, 3}, {100, 1, 2}, {100, 2, 1}, {100, 3, 0}})
        EXPECT_EQ(starsFor(c.p, c.position), c.stars) << c.p << " at " << c.position;
}

// The count follows the last slash, so earlier ones stay in the name.
TEST(ScoreTable, ANameHoldingASlashKeepsItsRow) {
    EXPECT_EQ(splitScore("Amal/12").name, "Amal");
    EXPECT_EQ(splitScore("Amal/12").count, "12");
    EXPECT_EQ(splitScore("A/B/7").name, "A/B");
    EXPECT_EQ(splitScore("A/B/7").count, "7");
}

// Known names are tried before a plain split, or "Sara_Lee_hi" would come out as Sara saying
// "Lee_hi". An unknown sender such as Zed ends at the first underscore, and a message without one
// is all sender.
TEST(ChatMessages, TheSenderIsTheLongestKnownNameBeforeAnUnderscore) {
    const std::vector<std::string> names = {"Sara_Lee", "Sara", "Omar"};
    struct Case {
        std::string message, sender, text;
    };
    for (const Case& c : std::vector<Case>{{"Sara_Lee_hi", "Sara_Lee", "hi"},
                                           {"Sara_hi_there", "Sara", "hi_there"},
                                           {"Omar_a_b_c", "Omar", "a_b_c"},
                                           {"Zed_hello", "Zed", "hello"},
                                           {"nounderscore", "nounderscore", ""}}) {
        const ChatLine line = splitMessage(c.message, names);
        EXPECT_EQ(line.sender, c.sender) << c.message;
        EXPECT_EQ(line.text, c.text) << c.message;
    }
}

}  // namespace
}  // namespace sahm
