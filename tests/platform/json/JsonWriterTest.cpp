/*
 * Holds the JSON writer to nlohmann's output as the reference, byte for byte, first for single
 * strings and then for a whole document in both layouts. The last test turns to the reader, which
 * is given values of the wrong type or size and must yield defaults in their place. The expected
 * values there are written out by hand.
 */
#include "platform/json/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json/JsonReader.h"

namespace sahm {
namespace {

// The replace handler turns ill-formed UTF-8 into U+FFFD; nlohmann's default, strict, would throw
// on those cases. The false leaves non-ASCII text unescaped.
std::string nlohmannString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonWriter, StringsAreEscapedExactlyAsNlohmannDumps) {
    // The string of control bytes is built with an explicit length of 4, since a plain literal
    // would end at its leading NUL.
    const std::vector<std::string> cases = {
        "",
        "plain ascii / with slash",
        "quote \" and backslash \\",
        "\b\f\n\r\t",
        std::string("\x00\x01\x1f\x7f", 4),
        "ما هي عاصمة مصر؟",
        "emoji \xF0\x9F\x98\x80 and \xE2\x82\xAC",
        "\xC3\xA9t\xC3\xA9",
        // Ill-formed UTF-8: lone continuation, overlong, surrogate, beyond U+10FFFF,
        // sequences cut short in the middle and at the very end.
        "a\x80z",
        "\xC0\xAF",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF5\xFF",
        "\xE2\x82z",
        "\xF0\x9F\x98",
        "ok\xD8",
        "\xC2",
    };
    for (const std::string& text : cases) {
        std::string out;
        appendJsonString(out, text);
        EXPECT_EQ(out, nlohmannString(text)) << "for input of " << text.size() << " bytes";
    }
}

TEST(JsonWriter, LayoutMatchesNlohmannCompactAndIndented) {
    // The ordered type keeps insertion order, which must match the order of the writer's calls
    // below. Plain nlohmann::json sorts its keys and would put "flag" before "numbers".
    nlohmann::ordered_json expected;
    expected["empty array"] = nlohmann::ordered_json::array();
    expected["empty object"] = nlohmann::ordered_json::object();
    expected["numbers"] = {0, -2147483648LL, 2147483647LL};
    expected["flag"] = true;
    expected["nested"] = nlohmann::ordered_json::array({nlohmann::ordered_json::object({{"a", "x"}, {"b", false}}),
                                                        nlohmann::ordered_json::array({"y"})});

    auto write = [](JsonStyle style) {
        std::string out;
        JsonWriter w(out, style);
        w.beginObject();
        w.key("empty array");
        w.beginArray();
        w.endArray();
        w.key("empty object");
        w.beginObject();
        w.endObject();
        w.key("numbers");
        w.beginArray();
        w.value(int64_t(0));
        w.value(int64_t(-2147483648LL));
        w.value(int64_t(2147483647LL));
        w.endArray();
        w.key("flag");
        w.value(true);
        w.key("nested");
        w.beginArray();
        w.beginObject();
        w.key("a");
        // The string_view is spelled out because the language prefers turning a bare literal into
        // bool, which is a value the writer also takes.
        w.value(std::string_view("x"));
        w.key("b");
        w.value(false);
        w.endObject();
        w.beginArray();
        w.value(std::string_view("y"));
        w.endArray();
        w.endArray();
        w.endObject();
        return out;
    };
    EXPECT_EQ(write(JsonStyle::Compact), expected.dump());
    EXPECT_EQ(write(JsonStyle::Indented), expected.dump(2));
}

TEST(JsonReader, WrongTypesAndOutOfRangeNumbersReadAsDefaults) {
    JsonValue root;
    ASSERT_TRUE(parseJsonObject(R"({"i":[7,-7,2147483648,-2147483649,1.5,"3",true,null,99999999999999999999],)"
                                R"("s":["a",1,null,{}],"b":[true,false,1,"true"]})",
                                "test", root));
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    std::vector<bool> flags;
    forEachMember(root, [&](std::string_view key, JsonValue value) {
        if (key == "i") readJson(value, ints);
        if (key == "s") readJson(value, texts);
        if (key == "b") {
            simdjson::dom::array items;
            // A failed ASSERT returns from this lambda alone, so the checks after the walk still
            // run.
            ASSERT_EQ(value.get_array().get(items), simdjson::SUCCESS);
            for (JsonValue item : items) {
                // Starts as true so that a failed read shows: the items 1 and "true" must actively
                // set it to false.
                bool flag = true;
                readJson(item, flag);
                flags.push_back(flag);
            }
        }
    });
    // Unusable items keep their position as 0, so nine go in and nine come out. 2147483648 is one
    // past the int32_t maximum and -2147483649 one below the minimum.
    EXPECT_EQ(ints, (std::vector<int32_t>{7, -7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "", ""}));
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace sahm
