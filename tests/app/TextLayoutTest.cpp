#include "app/TextLayout.h"
#include "app/TextureCache.h"
#include "platform/shaper/Shaper.h"

#include <gtest/gtest.h>

using namespace sahm;
using namespace sahm::app;

namespace {

// Ten pixels a character, as if every glyph were the same width.
int tenPerCharacter(std::string_view text) {
    int characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return characters * 10;
}

std::vector<std::string> linesOf(std::string_view text, int width, bool rightToLeft) {
    std::vector<std::string> out;
    for (const TextLine& line : wrapText(text, width, rightToLeft, tenPerCharacter)) out.push_back(line.text);
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TextLayout, lines_break_at_spaces_to_fit_the_width) {
    EXPECT_EQ(linesOf("aa bb cc", 50, false), (Lines{"aa bb", "cc"}));
    EXPECT_EQ(linesOf("aa bb cc", 80, false), (Lines{"aa bb cc"}));
    // A word wider than the line keeps a line of its own instead of being cut.
    EXPECT_EQ(linesOf("a verylongword b", 50, false), (Lines{"a", "verylongword", "b"}));
    // Explicit breaks always hold; an empty line stays.
    EXPECT_EQ(linesOf("one\n\ntwo\r\nthree", 500, false), (Lines{"one", "", "two", "three"}));
    EXPECT_EQ(linesOf("aa bb cc", 0, false), (Lines{"aa bb cc"}));
    // The blanks of an answer preview survive when the line fits.
    EXPECT_EQ(linesOf("_ _   _ ", 200, false), (Lines{"_ _   _ "}));
}

TEST(TextLayout, text_in_display_order_from_the_right_keeps_its_first_words_on_top) {
    // "w3 w2 w1" is how a shaped sentence arrives: its first word at the right end.
    EXPECT_EQ(linesOf("w3 w2 w1", 50, true), (Lines{"w2 w1", "w3"}));
    EXPECT_EQ(linesOf("w3 w2 w1", 50, false), (Lines{"w3 w2", "w1"}));

    const std::string shaped = shape("كلمة أولى ثم ثانية");
    ASSERT_TRUE(readsRightToLeft(shaped));
    const auto lines = wrapText(shaped, 100, true, tenPerCharacter);
    ASSERT_EQ(lines.size(), 2u);
    // The top line ends (at its right) with the sentence's first word.
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - shape("كلمة").size()), shape("كلمة"));
    EXPECT_FALSE(readsRightToLeft("Score: 12"));
}

TEST(FrameCache, entries_live_while_used_and_go_after_a_spell_unused) {
    FrameCache<std::string, int> cache(3);
    cache.insert("kept", 1);
    cache.insert("dropped", 2);
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_NE(cache.find("kept"), nullptr) << "frame " << frame;
        cache.endFrame();
    }
    EXPECT_EQ(cache.find("dropped"), nullptr);
    EXPECT_EQ(*cache.find("kept"), 1);
    cache.insert("kept", 5);
    EXPECT_EQ(*cache.find("kept"), 5);
    EXPECT_EQ(cache.size(), 1u);
}
