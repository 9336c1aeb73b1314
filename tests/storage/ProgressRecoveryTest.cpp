/*
 * Feeds readableProgress the JSON of a known progress, whole or damaged at chosen places, along
 * with text that is no progress at all. For each input it checks how many levels and started grids
 * come back, then compares those grids with the original. Each started grid holds a different
 * letter, which doubles as a marker for finding the place to damage in the text.
 */
#include "storage/ProgressRecovery.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>

using namespace sahm;

namespace {

// One letter and one empty slot make a grid that isStarted accepts, unlike the untouched grids
// that resize adds.
ChabakaInfo started(const std::string& letter) {
    ChabakaInfo info;
    info.CharactersSaved = std::vector<std::string>{letter, ""};
    info.TotalCharacters = 2;
    info.TotalCorrectCharacters = 1;
    return info;
}

// Three levels of two grids; grids 0/0, 1/1 and 2/0 started.
PlayerData threeLevels() {
    PlayerData data;
    data.levelInfos.resize(3);
    for (LevelInfo& level : data.levelInfos) level.chabakaInfos.resize(2);
    data.levelInfos[0].chabakaInfos[0] = started("أ");
    data.levelInfos[1].chabakaInfos[1] = started("ب");
    data.levelInfos[2].chabakaInfos[0] = started("ج");
    return data;
}

}  // namespace

TEST(ProgressRecovery, a_damaged_progress_keeps_every_grid_written_before_the_damage) {
    const std::string whole = toJson(threeLevels());
    // These are byte offsets of the opening quotes. Cutting at the second one loses grid 1/1 but
    // leaves 1/0 complete before it, so two levels and one started grid remain. Cutting at third +
    // 2 splits the letter's two UTF-8 bytes inside the first grid of level 2, so that level is
    // dropped entirely.
    const size_t second = whole.find("\"ب\""), third = whole.find("\"ج\"");
    struct Case {
        const char* what;
        std::string text;
        size_t startedGrids;  // what can be read; 0 with no level means nothing
        size_t levels;
    } cases[] = {
        {"whole", whole, 3, 3},
        {"cut inside the third level", whole.substr(0, third + 2), 2, 2},
        {"cut inside the second level", whole.substr(0, second), 1, 2},
        {"garbage over the second level", whole.substr(0, second) + "\x01\x02garbage" + whole.substr(second + 5), 1, 2},
        {"a quote too many in the third", whole.substr(0, third) + "\"" + whole.substr(third), 2, 2},
        {"cut before the first grid ends", whole.substr(0, whole.find("\"أ\"")), 0, 0},
        {"not a progress at all", "[1, 2, 3]", 0, 0},
        {"empty", "", 0, 0},
        {"nested without end", "{\"levelInfos\":" + std::string(100000, '['), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const auto read = readableProgress(c.text);
        EXPECT_TRUE(log.lines().empty());  // the caller tells what was read
        // When no level can be read the answer is no value, not an empty progress. The 100000 open
        // brackets must end here too, without exhausting the stack.
        if (c.levels == 0) {
            EXPECT_FALSE(read.has_value());
            continue;
        }
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->levelInfos.size(), c.levels);
        EXPECT_EQ(startedGrids(*read), c.startedGrids);
        // What was read is exactly what the file held, grid for grid.
        const PlayerData original = threeLevels();
        for (size_t l = 0; l < read->levelInfos.size(); ++l)
            for (size_t g = 0; g < read->levelInfos[l].chabakaInfos.size(); ++g)
                if (isStarted(read->levelInfos[l].chabakaInfos[g]))
                    EXPECT_EQ(toJson(read->levelInfos[l].chabakaInfos[g]), toJson(original.levelInfos[l].chabakaInfos[g]));
    }
}
