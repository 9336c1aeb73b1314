/*
 * Exercises the store for JSON values: which keys and paths it takes, how text becomes nodes and
 * back, how a tree changes under writes, and how access rules decide without tree data. Text
 * reaches nodes by two routes, straight through storeText or storeFile, and through parseJson
 * followed by store; many tests run both and demand the same result. Either route hands back a
 * node and a problem, which is empty on success. Tree writes take ownership of nodes and return a
 * Change, which childChanges, valueChanged and streamEvent read together with the tree as that
 * write left it, so they are called before the next write.
 */
#include "platform/db/Path.h"
#include "platform/db/Rules.h"
#include "platform/db/Tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace sahm::db;

namespace {

// For literals known to be valid: neither the parse nor the store is checked here, so a bad
// literal would break the test itself rather than report a refusal.
std::unique_ptr<Node> nodeOf(const char* json) { return store(*parseJson(json)).node; }

// Dereferences the parse unchecked, so it is meant for paths known to be good; the refusal of bad
// paths is tested on Path::parse directly.
Path at(const char* path) { return *Path::parse(path); }

}  // namespace

TEST(Keys, keys_the_hosted_database_refuses_are_refused_and_others_pass) {
    struct Case {
        std::string key;
        bool valid;
    };
    // The key with a zero byte is built with an explicit length of 5, since a plain literal would
    // end at the zero and leave the valid key "nul". In the UTF-8 case, C3 announces a second byte
    // that 28 cannot be. The two long keys pin the limit: 768 bytes pass and 769 do not.
    const Case cases[] = {
        {"Room", true},        {"Sara Lee_3_12_5", true}, {"غرفة", true},    {"-1", true},
        {"", false},           {"a.b", false},            {"a$", false},     {"#1", false},
        {"[0]", false},        {"a]", false},             {"a/b", false},    {"..", false},
        {"tab\there", false},  {std::string("nul\0x", 5), false},         {"del\x7f", false},
        {"\xC3\x28", false},   {std::string(769, 'k'), false},            {std::string(768, 'k'), true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidKey(c.key), c.valid) << "key \"" << c.key << "\"";
}

TEST(Keys, children_order_integer_keys_first_by_value_then_the_rest_by_code_point) {
    // "03" has the value of "3" and must still get a fixed place, right after it. "-1" comes first
    // by value, where a plain comparison of text would put "10" before "3".
    std::vector<std::string> keys{"b", "10", "A", "9", "-1", "03", "3", "a", "2147483648", "é", "Z"};
    std::sort(keys.begin(), keys.end(), KeyOrder{});
    // "é" ends the list because its code point lies above those of the ASCII letters, and capitals
    // come before small letters for the same reason.
    EXPECT_EQ(keys, (std::vector<std::string>{"-1", "3", "03", "9", "10", "2147483648", "A", "Z", "a", "b", "é"}));
}

// Slashes at either end are dropped, but an empty segment between two others is an error. The
// reason must quote the offending segment so that the caller can find it in a long path.
TEST(Keys, a_path_with_any_bad_segment_does_not_parse) {
    EXPECT_EQ(Path::parse("/Lobby5/Room/Game/")->str(), "/Lobby5/Room/Game");
    EXPECT_TRUE(Path::parse("")->isRoot());
    std::string why;
    EXPECT_FALSE(Path::parse("Lobby5//Game", &why));
    EXPECT_FALSE(Path::parse("Lobby5/a.b", &why));
    EXPECT_NE(why.find("a.b"), std::string::npos);
}

// Children are held by key, and whether they read back as a list or as an object is decided by the
// keys alone. A list results when the highest index is below twice the number of children.
TEST(StorageRules, values_read_back_as_the_hosted_database_returns_them) {
    struct Case {
        const char* written;
        const char* read;
    };
    // For the single key "1", the highest index 1 is below 2*1, so it reads as a list with null at
    // index 0. With "1" and "5" the highest index 5 is not below 4, so the object stays. Empty
    // containers vanish from the inside out: in {"d":{"e":{}}} the loss of e empties d, which then
    // goes as well.
    const Case cases[] = {
        {R"([1,null,3])", R"([1,null,3])"},
        {R"({"0":"x","2":"y"})", R"(["x",null,"y"])"},          // 2 < 2*2: a list with a hole
        {R"({"1":"x","5":"y"})", R"({"1":"x","5":"y"})"},       // 5 >= 2*2: stays an object
        {R"({"1":"x"})", R"([null,"x"])"},
        {R"({"03":1,"1":2})", R"({"1":2,"03":1})"},             // a leading zero is no index
        {R"({"b":1,"a":2,"10":3,"9":4})", R"({"9":4,"10":3,"a":2,"b":1})"},
        {R"({"a":[],"b":{},"c":null,"d":{"e":{}}})", "null"},  // nothing empty is stored
        {R"([[],[1]])", R"([null,[1]])"},
        {R"({"players":[],"n":0,"s":"","f":false})", R"({"f":false,"n":0,"s":""})"},
        {"1.0", "1"},
        {"1.5", "1.5"},
    };
    for (const auto& c : cases) {
        auto value = parseJson(c.written);
        ASSERT_TRUE(value) << c.written;
        Stored stored = store(*value);
        // Checked before the text, because a refused value has no node and would otherwise show up
        // as a confusing "null".
        EXPECT_EQ(stored.problem, "");
        EXPECT_EQ(text(stored.node.get()), c.read) << "written " << c.written;
    }
}

// Bad keys and excess depth are caught at different stages here: the key by store, after a
// successful parse, and the depth by parseJson itself.
TEST(StorageRules, values_with_bad_keys_or_too_deep_are_refused) {
    EXPECT_NE(store(*parseJson(R"({"ok":{"a/b":1}})")).problem, "");
    EXPECT_NE(store(*parseJson(R"({"x.y":1})")).problem, "");
    std::string deep(40, '[');
    deep += "1" + std::string(40, ']');
    std::string why;
    EXPECT_FALSE(parseJson(deep, &why));
    EXPECT_NE(why.find("deeper"), std::string::npos);
    // Hostile depth never reaches the recursive parts.
    std::string hostile(200000, '[');
    // Passing means more than a false result: a parser that recursed once per bracket could
    // exhaust the call stack on 200000 of them.
    EXPECT_FALSE(parseJson(hostile));
}

TEST(StorageRules, text_loaded_straight_reads_back_as_the_same_value_through_json) {
    // Each case goes both ways: parsed straight into nodes, and parsed into
    // Json then stored; both must give the same tree and the Json writer's text.
    const char* cases[] = {
        R"({"b":1,"a":2,"10":3,"9":4,"-1":5,"03":6,"3":7})",
        R"({"0":"x","2":"y"})",
        R"({"1":"x","5":"y"})",
        R"([[],[1],{},null,{"a":null}])",
        R"({"esc":"q\"b\\s\/ \b\f\n\r\t \u0001 \u001f \u007f é غرفة 😀","k\"ey":1,"back\\slash":2})",
        R"([1.0,1.5,-0,-0.0,1e20,1e-7,123456789012,18446744073709551615,-9223372036854775808,9007199254740993.0])",
        R"({"dup":1,"other":true,"dup":2})",
        R"({"t":true,"f":false,"s":"","long":"a string well over eight bytes","list":["short","a longer string here",3]})",
        R"("top")",
        "42",
        "null",
    };
    // Equal text alone could hide a difference in how the nodes are built, so same and version are
    // compared as well. Both must depend on the value and not on the route it came by.
    for (const char* c : cases) {
        Stored straight = storeText(c);
        ASSERT_EQ(straight.problem, "") << c;
        Stored viaJson = store(*parseJson(c));
        EXPECT_EQ(text(straight.node.get()), text(viaJson.node.get())) << c;
        EXPECT_EQ(text(straight.node.get()), dump(load(straight.node.get()))) << c;
        EXPECT_TRUE(same(straight.node.get(), viaJson.node.get())) << c;
        EXPECT_EQ(version(straight.node.get()), version(viaJson.node.get())) << c;
    }
    // The later of two repeated keys wins, as the Json route also has it.
    EXPECT_EQ(text(storeText(R"({"dup":1,"dup":2})").node.get()), R"({"dup":2})");
    // Long lists, with and without holes, and a write into a loaded one.
    for (size_t length : {9999u, 10000u, 10001u, 25000u}) {
        for (bool hole : {false, true}) {
            std::string list = "[";
            // The hole, when there is one, sits at length / 2; for 9999 entries that is index
            // 4999.
            for (size_t i = 0; i < length; ++i) list += (i ? "," : "") + (hole && i == length / 2 ? std::string("null") : "\"v" + std::to_string(i) + " of the list\"");
            list += "]";
            Tree tree;
            tree.set(Path(), storeText(list).node);
            EXPECT_EQ(text(&tree.root()), text(store(*parseJson(list)).node.get())) << length << (hole ? " with a hole" : "");
            // This fills the hole in the lists that have one and replaces an entry in the others,
            // so both kinds of write are covered by the same line.
            tree.set(at(std::to_string(length / 2).c_str()), nodeOf("\"middle\""));
            // Removing an entry must leave a gap and not shift its followers: index 3 still has to
            // hold "v3 of the list" afterwards.
            tree.set(at("2"), nullptr);
            const Node* middle = tree.find(at(std::to_string(length / 2).c_str()));
            ASSERT_NE(middle, nullptr);
            EXPECT_EQ(text(middle), "\"middle\"");
            EXPECT_EQ(text(tree.find(at("3"))), "\"v3 of the list\"");
            EXPECT_EQ(tree.find(at("2")), nullptr);
        }
    }
    // Text that is not UTF-8 can only come in through Json; it is written as the Json writer does.
    Stored odd = store(Json::parse("[\"ok\"]"));
    // The bad bytes are put into a Json string by hand and the resulting node is moved over the
    // first child, since parsing the same bytes as text would be refused.
    odd.node->childAt(0) = std::move(*store(Json(std::string("bad \xC3\x28 byte"))).node);
    EXPECT_EQ(text(odd.node.get()), dump(load(odd.node.get())));
}

// Runs both routes over a large real document, where combinations of keys, lengths and nesting
// occur that the short cases do not spell out.
TEST(StorageRules, the_shipped_catalogue_reads_back_exactly_as_the_json_writer_gives_it) {
    auto file = std::string(SAHM_SOURCE_DIR) + "/assets/full/chabakaData.json";
    Stored straight = storeFile(file);
    ASSERT_EQ(straight.problem, "");
    std::ifstream in(file);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Stored viaJson = store(*parseJson(content));
    std::string written = text(straight.node.get());
    EXPECT_EQ(written, dump(load(viaJson.node.get())));
    EXPECT_EQ(written, text(viaJson.node.get()));
    // Without a lower bound on the size, two equally empty results would pass the comparisons
    // above.
    EXPECT_GT(written.size(), 900000u);
}

TEST(StorageRules, text_that_cannot_be_stored_is_refused_with_the_reason) {
    // 32 nested lists are the deepest that are stored and 33 are refused, so the pair fixes the
    // limit from both sides.
    std::string deepest(32, '['), tooDeep(33, '[');
    deepest += "1" + std::string(32, ']');
    tooDeep += "1" + std::string(33, ']');
    EXPECT_EQ(storeText(deepest).problem, "");
    struct Case {
        std::string text;
        const char* reason;
    };
    // 1e999 is beyond the range of a double, and the thirty-digit integer is refused as a number
    // too, although 1e20 written with an exponent is taken. Bad bytes and broken JSON are told
    // apart in the reason.
    const Case cases[] = {
        {tooDeep, "deeper"},
        {std::string(100000, '[') + std::string(100000, ']'), "deeper"},
        {R"({"n":1e999})", "number"},
        {R"([-1e999])", "number"},
        {R"({"n":123456789012345678901234567890})", "number"},
        {"[\"bad \xC3\x28 byte\"]", "UTF-8"},
        {R"({"a":[1,2)", "not valid JSON"},
        {"", "not valid JSON"},
        {R"({"a.b":1})", "'.'"},
        {R"({"ok":{"x/y":1}})", "'/'"},
    };
    for (const auto& c : cases) {
        Stored stored = storeText(c.text);
        // A refusal must leave no partial tree behind, even when the fault comes after good
        // content, as in the unclosed {"a":[1,2.
        EXPECT_EQ(stored.node, nullptr) << c.text.substr(0, 60);
        EXPECT_NE(stored.problem.find(c.reason), std::string::npos) << c.text.substr(0, 60) << ": " << stored.problem;
    }
    // A file that cannot be opened is reported through problem like any other refusal.
    EXPECT_NE(storeFile("/nonexistent/database.json").problem, "");
}

TEST(StorageRules, documents_walked_straight_from_the_text_store_what_their_json_stores) {
    // Builds a list of small numbers with null at the index given by hole. A hole equal to length
    // is never reached, so it asks for a list without one.
    auto longList = [](size_t length, size_t hole) {
        std::string list = "[";
        for (size_t i = 0; i < length; ++i) list += (i ? "," : "") + (i == hole ? std::string("null") : std::to_string(i % 7));
        return list + "]";
    };
    struct Case {
        std::string text;
        // With nullptr, the two routes are only compared with each other, which suits values whose
        // text would be long or tedious to spell out.
        const char* stored;  // when given, the text it reads back as
    };
    // The lists around 10000 also move the hole about: with 10001 entries and the hole at index
    // 10000, the null is the last entry, so only 10000 values remain to be stored. Among repeated
    // keys, the earlier value must be dropped even when the later one is empty, or
    // {"dup":1,"dup":null} would wrongly read as 1.
    const Case cases[] = {
        {R"([null,"a",[],"b"])", R"([null,"a",null,"b"])"},  // holes at the start and in the middle
        {R"(["a","b",{}])", R"(["a","b"])"},                  // and at the end
        {R"([null,[],{},{"a":null},[[{}]]])", "null"},
        {R"({"a":{"b":{"c":[],"d":null}},"e":{"f":[[]]},"g":1})", R"({"g":1})"},  // parents left empty store nothing
        {R"([{"x":[]},{"y":"a string well over eight bytes"}])", R"([null,{"y":"a string well over eight bytes"}])"},
        {R"({"k":"first value, long enough","z":2,"k":"second value, long enough"})", R"({"k":"second value, long enough","z":2})"},
        {R"({"k":{"deep":1},"k":{"other":"x"}})", R"({"k":{"other":"x"}})"},
        // The last of repeated keys wins even when it stores nothing.
        {R"({"dup":1,"dup":null})", "null"},
        {R"({"a":1,"b":"kept","a":[]})", R"({"b":"kept"})"},
        {R"({"z":1,"a":{"q":2,"b":3},"10":4,"9":5,"-3":6,"07":7,"é":8,"A":9})", R"({"-3":6,"07":7,"9":5,"10":4,"A":9,"a":{"b":3,"q":2},"z":1,"é":8})"},
        {R"(["","12345678","123456789","غرفة","غرفة طويلة",true,false])", nullptr},
        {R"([9223372036854775807,-9223372036854775808,9223372036854775808,18446744073709551615])", nullptr},
        {R"([9007199254740991.0,9007199254740992.0,-0.0,1e300,-2.5,0.1])", nullptr},
        {longList(10000, 10000), nullptr},  // the longest list kept without keys
        {longList(10001, 10001), nullptr},
        {longList(10001, 0), nullptr},
        {longList(10001, 10000), nullptr},
        {longList(3, 1), "[0,null,2]"},
        {"[" + longList(50, 49) + "," + longList(20, 0) + "]", nullptr},
    };
    for (const auto& c : cases) {
        std::string shown = c.text.substr(0, 60);
        Stored straight = storeText(c.text);
        ASSERT_EQ(straight.problem, "") << shown;
        Stored viaJson = store(*parseJson(c.text));
        EXPECT_EQ(text(straight.node.get()), text(viaJson.node.get())) << shown;
        EXPECT_TRUE(same(straight.node.get(), viaJson.node.get())) << shown;
        if (c.stored) {
            EXPECT_EQ(text(straight.node.get()), c.stored) << shown;
        }
    }
}

TEST(StorageRules, the_first_problem_in_the_text_is_the_one_reported) {
    // Wraps inner in the given number of objects, each under the key "a", so nested(2, "1") is
    // {"a":{"a":1}}.
    auto nested = [](size_t depth, const std::string& inner) {
        std::string out;
        for (size_t i = 0; i < depth; ++i) out += R"({"a":)";
        return out + inner + std::string(depth, '}');
    };
    struct Case {
        std::string text;
        // Counts the containers still allowed from here down. A plain value uses none, so "7"
        // passes with 0 left, while "[]" needs one and is refused.
        size_t depthLeft;
        const char* reason;  // nullptr: stored
    };
    // The order of keys in the text decides between two faults. With "x" first, its 32 nested
    // objects make 33 with the outer one, and depth is reported before "a/b" is met; with the two
    // swapped, the slash is reported instead.
    const Case cases[] = {
        {nested(32, "1"), maxDepth, nullptr},
        {nested(33, "1"), maxDepth, "deeper"},
        {nested(32, "[]"), maxDepth, "deeper"},  // too deep even though it would store nothing
        {"[[1]]", 2, nullptr},
        {"[[[1]]]", 2, "deeper"},
        {"7", 0, nullptr},
        {"[]", 0, "deeper"},
        // Within what the parser takes, the walk reports what it meets first.
        {R"({"x":)" + nested(32, "1") + R"(,"a/b":1})", maxDepth, "deeper"},
        {R"({"a/b":1,"x":)" + nested(32, "1") + "}", maxDepth, "'/'"},
        {R"({"ok":[1,{"a.b":2}],"n":)" + nested(32, "1") + "}", maxDepth, "'.'"},
        {R"({"ok":[1,{"ab":2}],"b#":[]})", maxDepth, "'#'"},  // a bad key is refused whatever it holds
        {R"({"ctl\u0001":1})", maxDepth, "control"},
        {"{\"" + std::string(769, 'k') + "\":1}", maxDepth, "768"},
    };
    for (const auto& c : cases) {
        std::string shown = c.text.substr(0, 60);
        Stored stored = storeText(c.text, c.depthLeft);
        if (!c.reason) {
            EXPECT_EQ(stored.problem, "") << shown;
            EXPECT_NE(stored.node, nullptr) << shown;
            // A stored case has no reason to look for, and the checks below would dereference a
            // null one.
            continue;
        }
        EXPECT_EQ(stored.node, nullptr) << shown;
        EXPECT_NE(stored.problem.find(c.reason), std::string::npos) << shown << ": " << stored.problem;
    }
}

// Any JSON file added under assets is picked up without a change here. The parse is dereferenced
// unchecked, so such a file has to be valid JSON.
TEST(StorageRules, every_shipped_json_file_reads_back_as_its_json_stores_it) {
    // Counted so that a wrong directory or an emptied one fails instead of passing with nothing
    // compared.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(SAHM_SOURCE_DIR) + "/assets")) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::string file = entry.path().string();
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Stored straight = storeFile(file);
        Stored viaJson = store(*parseJson(content));
        // The problems are compared instead of being required empty: a file that one route refuses
        // must be refused by the other in the same words.
        EXPECT_EQ(straight.problem, viaJson.problem) << file;
        EXPECT_EQ(text(straight.node.get()), text(viaJson.node.get())) << file;
    }
    EXPECT_GT(files, 0u);
}

// A Change owns the value it displaced in before. Values cut out of a loaded parent therefore have
// to stay readable after the parent is changed, removed and finally freed.
TEST(TreeChanges, loaded_values_stay_whole_through_writes_around_them_and_after_their_parent_goes) {
    Tree tree;
    tree.set(Path(), storeText(R"({"Chat":{"Messages":["amina_a first long message","omar_a second long message",)"
                               R"("amina_a third long message"]},"Game":{"players":[{"Name":"a player with a long name"}]}})")
                         .node);
    // Inserting before loaded siblings moves them within their parent.
    tree.set(at("Chat/Messages/-1"), nodeOf(R"("x_inserted first")"));
    Change removed = tree.set(at("Chat/Messages/1"), nullptr);
    // An empty players list stores nothing, so this write in effect removes Game, while before
    // still holds the old value.
    Change replaced = tree.set(at("Game"), nodeOf(R"({"players":[]})"));
    Change gone = tree.set(at("Chat"), nullptr);
    EXPECT_EQ(text(removed.before.get()), R"("omar_a second long message")");
    EXPECT_EQ(text(replaced.before.get()), R"({"players":[{"Name":"a player with a long name"}]})");
    // Messages now has the keys -1, 0 and 2. The negative key is no list index, so what was loaded
    // as a list reads back as an object.
    EXPECT_EQ(text(gone.before.get()), R"({"Messages":{"-1":"x_inserted first","0":"amina_a first long message","2":"amina_a third long message"}})");
    // Frees the old Chat, the parent of the message removed earlier, before that message is read
    // once more.
    gone.before.reset();
    EXPECT_EQ(text(removed.before.get()), R"("omar_a second long message")");
    // With Game and Chat both gone, the root has nothing left and reads as null.
    EXPECT_EQ(text(&tree.root()), "null");
}

TEST(TreeChanges, writes_into_loaded_parents_match_the_same_writes_on_built_ones) {
    // A loaded tree keeps each parent's children, keys and long strings in one
    // block; writes must leave it reading exactly like a tree built by hand.
    std::string json = R"({"list":[)";
    for (int i = 0; i < 40; ++i) json += (i ? "," : "") + std::string("\"loaded entry number ") + std::to_string(i) + "\"";
    json += R"(],"room":{)";
    for (int i = 0; i < 20; ++i) json += (i ? "," : "") + std::string("\"key") + std::to_string(i) + "\":\"value of key " + std::to_string(i) + "\"";
    json += "}}";
    Tree loaded, built;
    loaded.set(Path(), storeText(json).node);
    built.set(Path(), store(*parseJson(json)).node);
    ASSERT_EQ(text(&loaded.root()), text(&built.root()));
    // Makes the value twice because each tree takes ownership of its node; a null value stands for
    // a removal. The whole trees are compared after each write, so a mismatch names the path that
    // caused it. The ASSERT leaves only this lambda, so later writes still run after a failure.
    auto both = [&](const std::string& path, const char* value) {
        loaded.set(at(path.c_str()), value ? nodeOf(value) : nullptr);
        built.set(at(path.c_str()), value ? nodeOf(value) : nullptr);
        ASSERT_EQ(text(&loaded.root()), text(&built.root())) << path;
    };
    // Thirty additions to a parent loaded with twenty children make it outgrow what it was loaded
    // with.
    for (int i = 0; i < 30; ++i) both("room/added" + std::to_string(i), R"("an added value, long enough")");
    // Removes the keys 0, 3, 6 and so on up to 18. key2 is touched by none of the writes, which
    // makes it the witness at the end.
    for (int i = 0; i < 20; i += 3) both("room/key" + std::to_string(i), nullptr);
    both("room/key1", R"({"now":"a parent"})");
    both("list/3", nullptr);
    // A negative key and then a distant index force the loaded list out of its plain shape, after
    // which the loop below replaces entries from 0 to 35 in steps of five.
    both("list/-1", R"("before the first")");
    both("list/100", "5");
    for (int i = 0; i < 40; i += 5) both("list/" + std::to_string(i), R"("replaced entry")");
    both("list", nullptr);
    EXPECT_EQ(text(loaded.find(at("room/key2"))), R"("value of key 2")");
}

// A node exists only while something is stored below it, so removing Game also takes away A, its
// parent, which had no other child.
TEST(TreeChanges, writing_below_a_node_and_removing_its_last_child_prunes_it) {
    Tree tree;
    tree.set(at("Lobby5/A/Game"), nodeOf(R"({"roomInfo":{"Name":"A"}})"));
    tree.set(at("Lobby5/B/Game"), nodeOf(R"({"roomInfo":{"Name":"B"}})"));

    Change removal = tree.set(at("Lobby5/A/Game"), nullptr);
    EXPECT_TRUE(removal.changed);
    EXPECT_EQ(tree.find(at("Lobby5/A")), nullptr);
    // Asked about Lobby5, two levels above the write, the change must be reported in terms of that
    // node's own child: A went away, and json carries the value it had.
    auto children = childChanges(removal, tree, at("Lobby5"));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].key, "A");
    EXPECT_FALSE(children[0].added);
    EXPECT_EQ(children[0].json, R"({"Game":{"roomInfo":{"Name":"A"}}})");
    // The watched path lies below the removed node, so the old value has to be searched to see
    // that something was lost there.
    EXPECT_TRUE(valueChanged(removal, tree, at("Lobby5/A/Game/roomInfo")));
    EXPECT_FALSE(valueChanged(removal, tree, at("Lobby5/B")));

    // Writing an equal value is no change, so listeners have nothing to be told.
    Change again = tree.set(at("Lobby5/B/Game"), nodeOf(R"({"roomInfo":{"Name":"B"}})"));
    EXPECT_FALSE(again.changed);
}

// A node holds either a value or children. Writing x/y therefore discards the 5 at x, which counts
// as a change of x as well as the arrival of its child y.
TEST(TreeChanges, a_leaf_on_the_way_becomes_a_parent) {
    Tree tree;
    tree.set(at("x"), nodeOf("5"));
    Change change = tree.set(at("x/y"), nodeOf("7"));
    EXPECT_EQ(text(tree.find(at("x"))), R"({"y":7})");
    EXPECT_TRUE(valueChanged(change, tree, at("x")));
    auto children = childChanges(change, tree, at("x"));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0].added);
}

TEST(TreeChanges, stream_events_are_relative_to_the_streamed_node) {
    Tree tree;
    tree.set(at("Lobby5/A/Game/players"), nodeOf(R"([{"Name":"a"}])"));

    // The write lies below the streamed node, so the event carries just the written value, under
    // its path counted from Lobby5.
    Change push = tree.set(at("Lobby5/A/Game/players/1"), nodeOf(R"({"Name":"b"})"));
    auto above = streamEvent(push, tree, at("Lobby5"));
    ASSERT_TRUE(above);
    EXPECT_EQ(above->type, "put");
    EXPECT_EQ(dump(above->data), R"({"path":"/A/Game/players/1","data":{"Name":"b"}})");

    // Here the write lies above the streamed node. The event then has the path "/" and the value
    // now found at that node, not the whole value that was written.
    Change reset = tree.set(at("Lobby5/A"), nodeOf(R"({"Game":{"players":[{"Name":"c"}]}})"));
    auto below = streamEvent(reset, tree, at("Lobby5/A/Game/players"));
    ASSERT_TRUE(below);
    EXPECT_EQ(dump(below->data), R"({"path":"/","data":[{"Name":"c"}]})");
    // B is a sibling of the written A, so its stream gets no event.
    EXPECT_FALSE(streamEvent(reset, tree, at("Lobby5/B")));

    // Keys are relative to the node handed to update, and a null node removes. Both entries form
    // one Change and so reach the stream as a single patch, where the removal shows as null.
    std::vector<std::pair<Path, std::unique_ptr<Node>>> writes;
    writes.emplace_back(at("Chat/Messages"), nodeOf(R"(["a_hi"])"));
    writes.emplace_back(at("Game"), nullptr);
    Change merge = tree.update(at("Lobby5/A"), std::move(writes));
    auto patch = streamEvent(merge, tree, at("Lobby5"));
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->type, "patch");
    EXPECT_EQ(dump(patch->data), R"({"path":"/A","data":{"Chat":{"Messages":["a_hi"]},"Game":null}})");
}

TEST(AccessRules, grants_cascade_down_and_variables_bind_path_keys) {
    std::string why;
    // The raw string needs the json delimiter because the rule for members contains a parenthesis
    // followed by a quote, which would end a plain raw literal.
    auto rules = Rules::parse(R"json({
      // comments are allowed, as in the hosted console
      "rules": {
        ".read": false,
        "open": {".read": true, "deep": {".read": false}},
        "users": {"$uid": {".read": "auth != null && auth.uid === $uid", ".write": "auth.uid == $uid"}},
        "members": {".write": "!(auth == null)"}
      }})json", &why);
    ASSERT_TRUE(rules) << why;
    const std::optional<std::string> amina = "amina", visitor;
    struct Case {
        const char* path;
        bool write;
        // A reference to one of the two locals above, which therefore have to outlive the table.
        const std::optional<std::string>& uid;
        bool allowed;
    };
    // $uid takes the key found at its place in the path: for users/amina/levelInfos/3 it is amina,
    // and the grant made there reaches the levels below. The path users stops short of that key,
    // so no rule grants it.
    const Case cases[] = {
        {"open/deep/x", false, visitor, true},  // a grant above is not taken back below
        {"/", false, amina, false},
        {"users/amina/levelInfos/3", false, amina, true},
        {"users/amina", true, amina, true},
        {"users/omar", false, amina, false},
        {"users/omar", true, amina, false},
        {"users/amina", true, visitor, false},  // auth.uid of nobody is an error, never a grant
        {"users", false, amina, false},
        {"members/x", true, amina, true},
        {"members/x", true, visitor, false},
        {"members/x", false, amina, false},
        {"elsewhere", true, amina, false},
    };
    for (const auto& c : cases) {
        Path path = *Path::parse(c.path);
        bool allowed = c.write ? rules->canWrite(path, c.uid) : rules->canRead(path, c.uid);
        EXPECT_EQ(allowed, c.allowed) << (c.write ? "write " : "read ") << c.path << " as "
                                      << c.uid.value_or("visitor");
    }
}

TEST(AccessRules, malformed_rules_are_refused_with_the_reason) {
    // In order: no "rules" at the top, a string left open, a method the engine does not know, a
    // rule that is a number, and two variables competing for the same level.
    const char* bad[] = {
        R"({"nope": {}})",
        R"({"rules": {".read": "auth.uid === "}})",
        R"json({"rules": {".read": "data.getPriority() === null"}})json",
        R"({"rules": {".read": 1}})",
        R"({"rules": {"$a": {}, "$b": {}}})",
    };
    for (const char* text : bad) {
        std::string why;
        EXPECT_FALSE(Rules::parse(text, &why)) << text;
        EXPECT_NE(why, "") << text;
    }
}
