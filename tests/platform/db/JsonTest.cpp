#include "platform/db/Tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sahm::db;

namespace {

// Bodies, events and journal lines were read by nlohmann's parser: the values
// must stay what it gave, kind of number and order and repeated keys included.
void expectSameAsNlohmann(const std::string& text) {
    auto ours = parseJson(text);
    Json theirs = Json::parse(text, nullptr, false);
    ASSERT_FALSE(theirs.is_discarded()) << text;
    ASSERT_TRUE(ours) << text;
    EXPECT_EQ(*ours, theirs) << text;
    EXPECT_EQ(dump(*ours), dump(theirs)) << text;
    auto kinds = [](const Json& value) {
        std::string out;
        std::function<void(const Json&)> walk = [&](const Json& v) {
            out += v.type_name();
            out += v.is_number_unsigned() ? "u" : v.is_number_integer() ? "i" : "";
            if (v.is_structured()) {
                for (const auto& item : v) walk(item);
            }
        };
        walk(value);
        return out;
    };
    EXPECT_EQ(kinds(*ours), kinds(theirs)) << text;
}

}  // namespace

TEST(ParseJson, reads_values_as_nlohmann_did) {
    const char* cases[] = {
        "null", "true", "0", "7", "-7", "1.0", "-0.0", "1.5e3", "1e-400", "18446744073709551615",
        "-9223372036854775808", R"("غرفة \u0000 \"q\" 😀")",
        R"({"b":1,"a":[1,{"z":null,"y":[]}],"10":{},"9":"x"})",
        // Repeated keys: the first place, the last value.
        R"({"a":1,"b":2,"a":3})", R"({"k":{"x":1},"k":{"y":2},"m":0})",
        // Beyond 64 bits nlohmann reads a double; so do we.
        "99999999999999999999", R"({"big":[18446744073709551616,-9223372036854775809],"a":1,"a":2})",
        " \n[1, 2 ,3]\t",
    };
    for (const char* c : cases) expectSameAsNlohmann(c);
    // simdjson does not tell "-0" from "0": the same zero, unsigned where nlohmann had it signed.
    EXPECT_EQ(dump(*parseJson("[-0]")), "[0]");

    // Many keys, one repeated, past the size where repeats are found by sorting.
    std::string many = "{";
    for (int i = 0; i < 300; ++i) many += "\"k" + std::to_string(299 - i) + "\":" + std::to_string(i) + ",";
    many += "\"k150\":\"last\",\"k7\":[true]}";
    expectSameAsNlohmann(many);
    EXPECT_EQ((*parseJson(many))["k150"], "last");
    EXPECT_EQ(parseJson(many)->size(), 300u);
}

TEST(ParseJson, refuses_what_is_not_json_or_too_deep_with_the_reason) {
    struct Case {
        std::string text;
        const char* reason;
    };
    std::string deepest = std::string(33, '[') + std::string(33, ']');
    std::string deeper = std::string(34, '[') + std::string(34, ']');
    std::string deeperWithBigNumber = std::string(34, '[') + "1e400" + std::string(34, ']');
    std::string bigNumberThenDeeper = "[99999999999999999999," + deeper + "]";
    const Case cases[] = {
        {"", "is not valid JSON"},
        {"{", "is not valid JSON"},
        {R"({"a":1,})", "is not valid JSON"},
        {"[1] [2]", "is not valid JSON"},
        {"\"\xff\"", "is not valid JSON"},
        {"1e400", "is not valid JSON"},
        {"nul", "is not valid JSON"},
        {deeper, "is nested deeper than 32 levels"},
        {deeperWithBigNumber, "is nested deeper than 32 levels"},
        {bigNumberThenDeeper, "is nested deeper than 32 levels"},
        {std::string(200000, '[') + std::string(200000, ']'), "is nested deeper than 32 levels"},
        {std::string(200000, '{'), "is nested deeper than 32 levels"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parseJson(c.text, &why)) << c.text.substr(0, 60);
        EXPECT_EQ(why, c.reason) << c.text.substr(0, 60);
    }
    EXPECT_TRUE(parseJson(deepest));
}

TEST(ParseJson, a_large_body_then_small_ones_on_the_same_thread) {
    // The thread's parser gives back a large text's buffers; later texts still read.
    std::string large = "[";
    for (int i = 0; i < 100000; ++i) large += "\"item " + std::to_string(i) + "\",";
    large += "0]";
    auto value = parseJson(large);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 100001u);
    EXPECT_EQ((*value)[99999], "item 99999");
    expectSameAsNlohmann(R"({"after":[1,2]})");
    std::string why;
    EXPECT_FALSE(parseJson(std::string(34, '[') + std::string(34, ']'), &why));
    EXPECT_EQ(why, "is nested deeper than 32 levels");
}
