#include <gtest/gtest.h>


#include "platform/engine/Log.h"
#include "records/RecordSamples.h"

namespace sahm {
namespace {

// Every number outside a string replaced by `number`.
std::string withNumbersReplaced(const std::string& text, std::string_view number) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\') out += text[++i];
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
            out += number;
        } else {
            out += c;
        }
    }
    return out;
}

// Feeds broken copies of a real record's text to its reader. A read that fails must
// log exactly one line and leave the record untouched; a read that succeeds (a flip
// inside a string can leave valid JSON) must still give a record that writes cleanly.
template <class T>
void expectReaderSurvives(const T& sample, const T& sentinel) {
    LogCapture log;
    const std::string sentinelText = toJson(sentinel);
    auto read = [&](std::string_view text) -> bool {
        T out = sentinel;
        log.clear();
        if (!fromJson(text, out)) {
            EXPECT_EQ(log.lines().size(), 1u) << "one line per failed read";
            EXPECT_EQ(toJson(out), sentinelText) << "a failed read changed the record";
            return false;
        }
        toJson(out, JsonStyle::Indented);
        return true;
    };

    for (JsonStyle style : {JsonStyle::Compact, JsonStyle::Indented}) {
        const std::string text = toJson(sample, style);
        ASSERT_TRUE(read(text));
        // No proper prefix of an object's text is a whole object.
        for (size_t cut = 0; cut < text.size(); ++cut) EXPECT_FALSE(read(text.substr(0, cut))) << "cut at " << cut;
        // Numbers far beyond any range stay readable: the field falls back to 0.
        for (std::string_view huge : {"1e400", "-1e400", "99999999999", "99999999999999999999999", "1.5e-400"})
            EXPECT_TRUE(read(withNumbersReplaced(text, huge))) << withNumbersReplaced(text, huge);
        if (style == JsonStyle::Indented) continue;  // flipping blanks teaches nothing new
        for (size_t at = 0; at < text.size(); ++at) {
            for (char flip : {'"', '{', ']', ',', ':', '\\', '\0', '\xff', '\x80', '9', '-', 'e'}) {
                std::string mutated = text;
                mutated[at] = flip;
                read(mutated);
            }
        }
    }
    for (std::string_view notAnObject : {"", "   ", "null", "[]", "[{}]", "5", "\"text\"", "true", "{}{}", "{} x"})
        EXPECT_FALSE(read(notAnObject)) << notAnObject;
    EXPECT_TRUE(read(std::string(100000, ' ') + "{}"));
    EXPECT_FALSE(read(std::string(100000, '[') + std::string(100000, ']')));
}

Chabaka numbered(int32_t number) {
    Chabaka grid;
    grid.Number = number;
    return grid;
}

TEST(BadInput, EveryReaderSurvivesTruncatedMutatedAndWrongKindText) {
    expectReaderSurvives(samples::grid(), numbered(5));
    expectReaderSurvives(samples::catalogue().level[0], Levels{{numbered(5)}});
    expectReaderSurvives(samples::catalogue(), ChabakaData{{Levels{}}});
    expectReaderSurvives(samples::started(), ChabakaInfo{std::nullopt, 9, 1});
    expectReaderSurvives(samples::progress().levelInfos[0], LevelInfo{{ChabakaInfo{std::nullopt, 9, 1}}});
    expectReaderSurvives(samples::progress(), PlayerData{{LevelInfo{}}});
    expectReaderSurvives(samples::played(), Room_Played{"keep", "01", {}});
    expectReaderSurvives(samples::history(), Rooms_Historic{{Room_Played{"keep", "01", {}}}});
    expectReaderSurvives(samples::account(), Account{"keep", "me", "", ""});
    expectReaderSurvives(samples::config(), Firebase_Controller{1, 2, 3, false});
    expectReaderSurvives(samples::room().roomInfo, RoomInfo{"keep", "", 1, 1});
    expectReaderSurvives(samples::room().chabaka_Proposed, Chabaka_proposed{1, 1, 1});
    expectReaderSurvives(samples::room().players[0], Players{"keep", "", 1, 1});
    expectReaderSurvives(samples::room().player_Winer, Player_Winer{true, "keep", 1, ""});
    expectReaderSurvives(samples::room(), Room{{"keep", "", 1, 1}, {}, {}, {}});
    expectReaderSurvives(samples::chat(), Chat{{"keep"}});
}

}  // namespace
}  // namespace sahm
