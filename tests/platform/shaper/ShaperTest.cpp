#include "platform/shaper/Shaper.h"

#include <gtest/gtest.h>

#include "platform/shaper/Utf8.h"

namespace sahm {
namespace {

// The game's own stored texts were shaped from these plain sentences; none holds a
// vowel mark or a digit, so every combination of options must give the same bytes.
struct StoredText {
    const char* plain;
    const char* shaped;
};

const StoredText storedTexts[] = {
    {"المراد تغييره", "ﻩﺮﻴﻴﻐﺗ ﺩﺍﺮﻤﻟﺍ"},
    {"المراد الاجابة عنه", "ﻪﻨﻋ ﺔﺑﺎﺟﻻﺍ ﺩﺍﺮﻤﻟﺍ"},
    {"تم إضافة شبكات جديدة للتو، قم بتحميلها !!", "!! ﺎﻬﻠﻴﻤﺤﺘﺑ ﻢﻗ ،ﻮﺘﻠﻟ ﺓﺪﻳﺪﺟ ﺕﺎﻜﺒﺷ ﺔﻓﺎﺿﺇ ﻢﺗ"},
    {"جاري تحميل الشبكات...", "...ﺕﺎﻜﺒﺸﻟﺍ ﻞﻴﻤﺤﺗ ﻱﺭﺎﺟ"},
    {"جاري التحميل...", "...ﻞﻴﻤﺤﺘﻟﺍ ﻱﺭﺎﺟ"},
    {"تم استرجاع المراحل بنجاح", "ﺡﺎﺠﻨﺑ ﻞﺣﺍﺮﻤﻟﺍ ﻉﺎﺟﺮﺘﺳﺍ ﻢﺗ"},
    {"مرحبا           ", "           ﺎﺒﺣﺮﻣ"},
};

TEST(Shaper, stored_game_texts_are_the_shaped_form_of_their_plain_arabic) {
    for (const auto& text : storedTexts) {
        for (bool tashkeel : {true, false}) {
            for (bool hindu : {true, false}) {
                EXPECT_EQ(shape(text.plain, tashkeel, hindu), text.shaped)
                    << text.plain << " tashkeel=" << tashkeel << " hindu=" << hindu;
            }
        }
    }
}

TEST(Shaper, lam_alef_becomes_one_glyph_and_leaves_no_filler) {
    struct Case {
        const char* plain;
        std::u32string visual;
    };
    const Case cases[] = {
        {"لا", U"\uFEFB"},                      // isolated ligature
        {"سلا", U"\uFEFC\uFEB3"},                // joined to the letter before it
        {"لأ", U"\uFEF7"},                      // hamza above
        {"لإ", U"\uFEF9"},                      // hamza below
        {"لآ", U"\uFEF5"},                      // madda
        {"الا", U"\uFEFB\uFE8D"},               // the alef before it does not join
        {"\uFEFFلا\u200D", U"\uFEFB"},           // a byte-order mark and a joiner vanish too
    };
    for (const auto& c : cases) {
        const std::u32string shaped = utf8::decode(shape(c.plain, true, false));
        EXPECT_EQ(shaped, c.visual) << c.plain;
        EXPECT_EQ(shaped.find(U'\uFEFF'), std::u32string::npos) << c.plain;
    }
}

TEST(Shaper, vowel_marks_follow_their_letter_or_are_dropped) {
    const std::string marked = "مَرْحَبًا";
    EXPECT_EQ(utf8::decode(shape(marked, true, false)),
              U"\uFE8E\uFE92\u064B\uFEA3\u064E\uFEAE\u0652\uFEE3\u064E");
    // Marks are transparent to joining: dropping them gives the unmarked word exactly.
    EXPECT_EQ(shape(marked, false, false), shape("مرحبا", true, false));
    EXPECT_EQ(shape("اللّٰه", false, false), shape("الله", false, false));
}

TEST(Shaper, digits_become_arabic_indic_only_when_asked) {
    EXPECT_EQ(utf8::decode(shape("عدد 2024", true, true)), U"\u0662\u0660\u0662\u0664 \uFEA9\uFEAA\uFECB");
    EXPECT_EQ(utf8::decode(shape("عدد 2024", true, false)), U"2024 \uFEA9\uFEAA\uFECB");
}

TEST(Shaper, text_without_arabic_letters_passes_through_byte_for_byte) {
    const std::string cases[] = {
        "",
        "Hello (world) 123",
        "Internet Not Exist!!!",
        std::string("\xff\xfe broken \xc3", 12),
        std::string("a\0b", 3),
        "ﻩﺮﻴﻴﻐﺗ ﺩﺍﺮﻤﻟﺍ",  // already shaped: shaping it again must not reverse it back
        "\n\n",
    };
    for (const auto& text : cases) {
        for (bool tashkeel : {true, false}) {
            for (bool hindu : {true, false}) {
                EXPECT_EQ(shape(text, tashkeel, hindu), text);
            }
        }
    }
}

TEST(Shaper, each_line_is_shaped_on_its_own_and_keeps_its_place) {
    EXPECT_EQ(shape("جاري التحميل...\nLoading 1\r\nتم استرجاع المراحل بنجاح", true, false),
              "...ﻞﻴﻤﺤﺘﻟﺍ ﻱﺭﺎﺟ\nLoading 1\r\nﺡﺎﺠﻨﺑ ﻞﺣﺍﺮﻤﻟﺍ ﻉﺎﺟﺮﺘﺳﺍ ﻢﺗ");
}

TEST(Shaper, mixed_text_reads_from_the_right_with_latin_runs_kept_in_order) {
    // A name that starts in Latin still reads from the right, as the game aligns it.
    EXPECT_EQ(shape("Ali علي", true, false), "ﻲﻠﻋ Ali");
    // Brackets are mirrored so they still open towards their content.
    EXPECT_EQ(shape("(علي) 12", true, false), "12 (ﻲﻠﻋ)");
}

TEST(Shaper, broken_bytes_inside_arabic_text_become_replacement_characters) {
    const std::string text = std::string("علي\xff") + "\xe2\x82";
    EXPECT_EQ(utf8::decode(shape(text, true, false)), U"\uFFFD\uFFFD\uFEF2\uFEE0\uFECB");
}

TEST(ArabicDetection, a_text_is_arabic_when_one_character_is_in_the_letter_list) {
    const std::u32string letters = U"ابتثجحخدذرزسشصضطظعغفقكلمنهويةىأإآءؤئ";
    EXPECT_TRUE(containsArabic("Player ب", letters));
    EXPECT_TRUE(containsArabic("ئ", letters));
    EXPECT_FALSE(containsArabic("Player 1", letters));
    EXPECT_FALSE(containsArabic("١٢٣ ،", letters));  // Arabic digits and comma are not letters
    EXPECT_FALSE(containsArabic("ﺏ", letters));      // a presentation form is not in the list
    EXPECT_FALSE(containsArabic("", letters));
    EXPECT_FALSE(containsArabic("بيت", U""));
    EXPECT_FALSE(containsArabic("\xff\xd8", letters));
}

TEST(Utf8, malformed_sequences_each_become_one_replacement_character) {
    struct Case {
        std::string bytes;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"a\xc3\xa9", U"a\u00E9"},
        {"\xc0\xafz", U"\uFFFDz"},             // overlong slash
        {"\xed\xa0\x80", U"\uFFFD"},            // surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD"},        // past U+10FFFF
        {"\xe2\x82", U"\uFFFD"},                // truncated at the end
        {"\xe2\x82x", U"\uFFFDx"},              // truncated before an ASCII letter
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::decode(c.bytes), c.decoded);
        EXPECT_EQ(utf8::length(c.bytes), c.decoded.size());
    }
    EXPECT_EQ(utf8::encode(U"ب\U0001F600"), "ب\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace sahm
