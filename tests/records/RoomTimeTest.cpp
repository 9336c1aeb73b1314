/*
 * Checks the time stamps, database paths and small score rules that rooms rely on. Stamps read
 * day/month/year/hour:minute in UTC, and the parser takes a list of candidate separators from its
 * caller. elapsedMinutes and delayPassed build on those stamps to decide whether a delay has run
 * out. The fixture installs a fixed clock for the stamp tests, while the path, name, score and
 * sign-in tests work from their arguments alone.
 */
#include "records/RoomTime.h"

#include <gtest/gtest.h>

#include "platform/engine/Clock.h"
#include "records/Progress.h"
#include "records/RoomPaths.h"

namespace sahm {
namespace {

using std::chrono::system_clock;

// Builds an expected time through the clock's own calendar conversion. A date it refuses is
// reported as a failure, but the test goes on with the epoch value.
system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s = 0) {
    system_clock::time_point t;
    EXPECT_TRUE(clock::fromCivilUtc(y, mo, d, h, mi, s, t));
    return t;
}

// The wall clock is shared by the whole process, so it is replaced before each test and the fixed
// one taken out again afterwards, or it would carry over into other tests.
class RoomTime : public ::testing::Test {
protected:
    void SetUp() override { clock::setWall(fixed); }
    void TearDown() override { clock::setWall(nullptr); }
    // gtest builds a new fixture for each test, so no test sees a time or offset set by another.
    std::shared_ptr<FixedClock> fixed = std::make_shared<FixedClock>();
};

TEST_F(RoomTime, StampIsWrittenInUniversalTime) {
    // The 59 seconds are dropped, not rounded up, which gives 14:07. If the offset of 180 minutes
    // were applied, the stamp would read 17:07.
    fixed->setUtc(2025, 3, 5, 14, 7, 59);
    fixed->setOffset(std::chrono::minutes(180));  // local time must not leak in
    EXPECT_EQ(roomTimeStamp(), "05/03/2025/14:07");
    // The overload with an argument ignores the installed clock. Midnight is written as 00:00,
    // with every part padded.
    EXPECT_EQ(roomTimeStamp(utc(2024, 12, 31, 0, 0)), "31/12/2024/00:00");
    // The day a grid was played is the two-digit day of the month alone.
    EXPECT_EQ(roomPlayedDay(), "05");
}

TEST_F(RoomTime, EverySeparatorReadsTheSameStamp) {
    const auto expected = utc(2025, 3, 5, 14, 7);
    // The last text shows that leading zeros may be missing when reading, although the writer puts
    // them in.
    for (std::string_view text : {"05/03/2025/14:07", "05-03-2025-14:07", "05.03.2025.14:07", "5/3/2025/14:7"}) {
        EXPECT_EQ(parseRoomTimeStamp(text, kWinnerTimeSeparators), expected) << text;
        EXPECT_EQ(parseRoomTimeStamp(text, kPlayerTimeSeparators), expected) << text;
    }
    // The round trip is exact because the expected time has no seconds to lose.
    EXPECT_EQ(parseRoomTimeStamp(roomTimeStamp(expected), kPlayerTimeSeparators), expected);
}

TEST_F(RoomTime, TheFirstCandidateFoundDecidesTheSplit) {
    // "-" comes first for the winner, "/" first for players: a stamp mixing both
    // reads for one and not the other.
    EXPECT_EQ(parseRoomTimeStamp("05-03-2025-14:07/x", kWinnerTimeSeparators), std::nullopt);
    // "-" is found, so the text splits into "05/03/2025/14:07" and "x": two parts where four are
    // needed.
    EXPECT_EQ(parseRoomTimeStamp("05/03/2025/14:07-x", kWinnerTimeSeparators), std::nullopt);
    // Here "/" gives the right four parts, but the last one ends in "07-x", which is not a number
    // of minutes.
    EXPECT_EQ(parseRoomTimeStamp("05/03/2025/14:07-x", kPlayerTimeSeparators), std::nullopt);
    EXPECT_EQ(parseRoomTimeStamp("05-03-2025-14:07/x", kPlayerTimeSeparators), std::nullopt);
    // With "-" as the sole candidate, a stamp written with "/" does not split.
    EXPECT_EQ(parseRoomTimeStamp("05/03/2025/14:07", "-"), std::nullopt);
}

TEST_F(RoomTime, StampsThatNameNoTimeReadAsNothing) {
    // The list covers too few and too many parts, letters, days and times that do not exist,
    // signs, a leading space, numbers too big to hold and empty parts.
    for (std::string_view text :
         {"", "garbage", "05/03/2025", "05/03/2025/14", "05/03/2025/14:07/00", "05/03/2025/14:07:00", "aa/03/2025/14:07",
          "05/03/2025/14:0x", "31/02/2025/10:00", "00/03/2025/10:00", "05/13/2025/10:00", "05/03/2025/24:00",
          "05/03/2025/23:60", "-5/03/2025/10:00", "05/+3/2025/10:00", " 05/03/2025/10:00", "05/03/99999999999/10:00",
          "05//2025/10:00", "05/03/2025/:07",
          // Years beyond the clock's reach, which once overflowed it (found by fuzzing).
          "4/4/7/4:4", "01/01/1677/00:00", "01/01/2263/00:00", "31/12/32767/23:59"}) {
        EXPECT_EQ(parseRoomTimeStamp(text, kPlayerTimeSeparators), std::nullopt) << text;
        // A stamp that cannot be read must not count as expired. The delay is 1 because a delay of
        // 0 gives false for every stamp and would prove nothing.
        EXPECT_FALSE(delayPassed(text, kPlayerTimeSeparators, 1)) << text;
    }
    // 2024 is a leap year, so 29 February exists. A 64-bit count of nanoseconds reaches about 292
    // years either side of 1970, which takes in 1700 and the end of 2261 but not the start of 1677
    // or of 2263.
    EXPECT_TRUE(parseRoomTimeStamp("29/02/2024/23:59", kPlayerTimeSeparators).has_value());
    EXPECT_TRUE(parseRoomTimeStamp("01/01/1700/00:00", kPlayerTimeSeparators).has_value());
    EXPECT_TRUE(parseRoomTimeStamp("31/12/2261/23:59", kPlayerTimeSeparators).has_value());
}

TEST_F(RoomTime, ElapsedMinutesDropTheSecondsOfNow) {
    const auto stamp = utc(2025, 3, 5, 14, 7);
    // Now is cut to its whole minute before subtracting: 14:17:59 counts as 14:17, giving 10, and
    // the next second gives 11.
    EXPECT_EQ(elapsedMinutes(stamp, utc(2025, 3, 5, 14, 17, 59)), 10);
    EXPECT_EQ(elapsedMinutes(stamp, utc(2025, 3, 5, 14, 18, 0)), 11);
    EXPECT_EQ(elapsedMinutes(stamp, utc(2025, 3, 6, 14, 7, 30)), 24 * 60);
    // A stamp in the future gives a negative count: 14:05:10 is cut to 14:05, two minutes before
    // 14:07.
    EXPECT_EQ(elapsedMinutes(stamp, utc(2025, 3, 5, 14, 5, 10)), -2);
    // Without a second argument the installed clock supplies now, and 14:08:45 counts as 14:08.
    fixed->setUtc(2025, 3, 5, 14, 8, 45);
    EXPECT_EQ(elapsedMinutes(stamp), 1);
}

TEST_F(RoomTime, DelayHoldsOnlyWhenStrictlyExceeded) {
    fixed->setUtc(2025, 3, 5, 14, 17, 30);
    struct Case {
        std::string_view stamp;
        int32_t delay;
        bool passed;
    };
    // Now counts as 14:17, so the 14:06 stamp is 11 minutes old and exceeds 10. The last row is 13
    // minutes in the future; -13 is greater than -30, so only the rule that the delay must be
    // positive makes it false.
    const Case cases[] = {
        {"05/03/2025/14:07", 10, false},  // exactly 10 minutes
        {"05/03/2025/14:06", 10, true},   // 11 minutes
        {"05-03-2025-14:06", 10, true},
        {"05/03/2025/14:06", 0, false},   // 0 switches the test off
        {"01/01/2000/00:00", 0, false},
        {"01/01/2000/00:00", -5, false},  // so does a negative delay
        {"05/03/2025/14:30", 1, false},   // in the future
        {"05/03/2025/14:30", -30, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delayPassed(c.stamp, kPlayerTimeSeparators, c.delay), c.passed) << c.stamp << " / " << c.delay;
    // This overload takes the elapsed minutes directly and applies the same strict comparison.
    EXPECT_FALSE(delayPassed(int64_t(10), 10));
    EXPECT_TRUE(delayPassed(int64_t(11), 10));
}

TEST(RoomPaths, NodesOfARoom) {
    EXPECT_EQ(lobbyPath().str(), "/Lobby5");
    // The builders that take a room name may yield no path, hence the arrow. lobbyPath takes no
    // name and gives its path directly.
    EXPECT_EQ(roomGamePath("Alpha")->keys(), (std::vector<std::string>{"Lobby5", "Alpha", "Game"}));
    EXPECT_EQ(roomChatPath("Alpha")->str(), "/Lobby5/Alpha/Chat");
    EXPECT_EQ(roomMessagePath("Alpha", 3)->str(), "/Lobby5/Alpha/Chat/Messages/3");
    EXPECT_EQ(roomPlayerPath("Alpha", 10)->str(), "/Lobby5/Alpha/Game/players/10");
    EXPECT_EQ(roomPlayerTimePath("Alpha", 0)->str(), "/Lobby5/Alpha/Game/players/0/Time");
    // This leaf lies under chabakaInfo inside the player's entry, apart from the
    // TotalCorrectCharacters that the player record holds itself.
    EXPECT_EQ(roomPlayerCorrectPath("Alpha", 2)->str(),
              "/Lobby5/Alpha/Game/players/2/chabakaInfo/TotalCorrectCharacters");
    EXPECT_EQ(roomWinnerPath("Alpha")->str(), "/Lobby5/Alpha/Game/player_Winer");
}

TEST(RoomPaths, NoNameAddressesTheLobbyOrAnotherRoom) {
    // An empty name would leave out the room's key and "a/b" would add one, so either would point
    // at a different node. The text of 769 characters shows that length is limited too.
    for (const std::string& name : std::vector<std::string>{"", "a/b", "a.b", "#", "$x", "[", "]", "\n", std::string(769, 'x')}) {
        EXPECT_FALSE(roomPath(name)) << name;
        EXPECT_FALSE(roomGamePath(name)) << name;
        EXPECT_FALSE(roomPlayerPath(name, 0)) << name;
        EXPECT_FALSE(roomMessagePath(name, 0)) << name;
    }
    // A valid name does not help when the player index is negative.
    EXPECT_FALSE(roomPlayerPath("Alpha", -1));
}

TEST(RoomPlayed, NameJoinsRoomLevelAndGrid) {
    // The name is used as given, without changing its case, and a grid number of 0 is still
    // written out.
    EXPECT_EQ(roomPlayedName("alpha", 3, 12), "alpha_3_12");
    EXPECT_EQ(roomPlayedName("R", 6, 0), "R_6_0");
}

TEST(ChabakaInfoScore, SolvedAndPercent) {
    struct Case {
        int32_t total, correct;
        bool solved;
        int32_t percent;
    };
    // Percentages are cut to whole numbers and not capped: 2 of 3 gives 66, 1 of 7 gives 14 and 4
    // of 3 gives 133. A total of 0 gives 0 and is not solved, so nothing is divided by zero. The
    // largest row needs arithmetic wider than int32, since multiplying by 100 would overflow.
    const Case cases[] = {
        {0, 0, false, 0},   {0, 5, false, 0},   {10, 0, false, 0},  {3, 2, false, 66},
        {3, 3, true, 100},  {3, 4, true, 133},  {7, 1, false, 14},  {2147483647, 2147483647, true, 100},
    };
    for (const Case& c : cases) {
        const ChabakaInfo info{std::nullopt, c.total, c.correct};
        EXPECT_EQ(isSolved(info), c.solved) << c.correct << "/" << c.total;
        EXPECT_EQ(scorePercent(info), c.percent) << c.correct << "/" << c.total;
    }
    EXPECT_FALSE(isStarted(ChabakaInfo{}));
    // An absent list and an empty one both read as not started, while a list holding one blank
    // entry with a total of 1 counts as started.
    EXPECT_FALSE(isStarted(ChabakaInfo{std::vector<std::string>{}, 0, 0}));
    EXPECT_TRUE(isStarted(ChabakaInfo{std::vector<std::string>{""}, 1, 0}));
}

TEST(AccountSignIn, NeedsNameAndEmail) {
    // The user id plays no part: its absence does not prevent sign-in here, and in the next two
    // lines its presence does not make up for a missing name or email.
    EXPECT_TRUE(isSignedIn(Account{"Sara", "s@x", "", ""}));
    EXPECT_FALSE(isSignedIn(Account{"Sara", "", "id", ""}));
    EXPECT_FALSE(isSignedIn(Account{"", "s@x", "id", ""}));
}

}  // namespace
}  // namespace sahm
