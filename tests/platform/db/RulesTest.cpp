// The rules engine with the tree: data, newData, root, .validate and the expression forms they need.
#include "platform/db/Rules.h"
#include "platform/db/Tree.h"

#include <gtest/gtest.h>

using namespace sahm::db;

namespace {

// The parse result is dereferenced unchecked, so each literal handed in has to be valid JSON. Text
// such as null or {} is valid but stores nothing, which is how the cases below express a removal
// or an empty value.
std::unique_ptr<Node> nodeOf(const char* json) { return store(*parseJson(json)).node; }

// One attempted write and the verdict expected for it. Several entries in writes make up a single
// merge, judged together, rather than writes made one after another.
struct WriteCase {
    const char* label;
    // Each written path with its new value ("null" removes); the first is the one judged.
    std::vector<std::pair<const char*, const char*>> writes;
    // Left empty for a visitor who is not signed in, in which case auth is null inside the rules.
    std::optional<std::string> uid;
    bool allowed;
};

}  // namespace

// Every case runs against the same starting tree, which is never modified: the writes are handed
// over as proposals, and newData has to be worked out by laying them over the tree.
TEST(RulesWithData, writes_are_judged_on_the_tree_before_and_after_them) {
    std::string why;
    // Each top-level name isolates one ability: existence before and after, ownership, validation
    // of a single value, validation of a parent together with its child, a look from the root, and
    // a look at the parent.
    auto rules = Rules::parse(R"json({"rules": {
        "reports": {"$id": {".write": "auth != null && !data.exists() && newData.exists()"}},
        "owned": {"$key": {".write": "!data.exists() || data.child('owner').val() === auth.uid"}},
        "names": {"$n": {".write": true, ".validate": "newData.isString() && newData.val().length <= 5"}},
        "rooms": {"$room": {".write": true,
                            ".validate": "newData.hasChild('Name') && newData.child('Name').val() === $room",
                            "Count": {".validate": "newData.isNumber() && newData.val() >= 0 && newData.val() < 31"}}},
        "admins": {".read": "root.child('staff').hasChild(auth.uid)"},
        "odd": {".read": "newData.exists()", ".write": "data.parent().child('flag').val() == true"}
      }})json", &why);
    ASSERT_TRUE(rules) << why;
    auto tree = nodeOf(R"({"reports":{"old":{"Email":"o"}},"owned":{"a":{"owner":"amina","v":1}},)"
                       R"("rooms":{"Rome":{"Name":"Rome","Count":3}},"staff":{"amina":true},"flag":true})");
    const std::optional<std::string> amina = "amina", omar = "omar", visitor;
    // Two traces: writing 31 as Count inside a whole Oslo room fails the child's own rule, since
    // 31 < 31 is false, although the room's rule passes. Writing 4 to rooms/Rome/Count passes that
    // rule, and the room above still has Name equal to its key.
    const WriteCase cases[] = {
        {"a new report", {{"reports/new", R"({"Email":"a"})"}}, amina, true},
        {"a report by a visitor", {{"reports/new", R"({"Email":"a"})"}}, visitor, false},
        {"over another report", {{"reports/old", R"({"Email":"x"})"}}, amina, false},
        {"inside another report", {{"reports/old/Email", R"("x")"}}, amina, false},
        {"a report removed", {{"reports/old", "null"}}, amina, false},
        {"an empty report", {{"reports/new", "{}"}}, amina, false},
        {"one's own entry changed", {{"owned/a/v", "2"}}, amina, true},
        {"another's entry changed", {{"owned/a/v", "2"}}, omar, false},
        {"a fresh entry", {{"owned/b", R"({"owner":"omar"})"}}, omar, true},
        {"a short name", {{"names/x", R"("abc")"}}, visitor, true},
        {"a long name", {{"names/x", R"("abcdef")"}}, visitor, false},
        {"a name that is no string", {{"names/x", "12"}}, visitor, false},
        {"a name removed (validation skips removals)", {{"names/x", "null"}}, visitor, true},
        {"a room whole", {{"rooms/Oslo", R"({"Name":"Oslo","Count":0})"}}, visitor, true},
        {"a room misnamed", {{"rooms/Oslo", R"({"Name":"Rome"})"}}, visitor, false},
        {"a room's count inside the value", {{"rooms/Oslo", R"({"Name":"Oslo","Count":31})"}}, visitor, false},
        {"a count alone checks its room too", {{"rooms/Rome/Count", "4"}}, visitor, true},
        {"a count out of range", {{"rooms/Rome/Count", "-1"}}, visitor, false},
        {"a room's name removed leaves it invalid", {{"rooms/Rome/Name", "null"}}, visitor, false},
        {"a merge judged on the merged room",
         {{"rooms/Rome/Name", R"("Oslo")"}, {"rooms/Rome/Count", "5"}}, visitor, false},
        {"a merge that keeps the room valid", {{"rooms/Rome/Count", "5"}, {"rooms/Rome/Extra", "1"}}, visitor, true},
        {"a parent's flag consulted", {{"odd", "1"}}, visitor, true},
    };
    for (const auto& c : cases) {
        // Owns the new values for as long as they are judged, because RuleData holds raw pointers
        // to them. Growth of the vector moves the owning pointers but leaves the nodes where they
        // are.
        std::vector<std::unique_ptr<Node>> values;
        RuleData data{tree.get(), {}};
        for (const auto& [path, json] : c.writes) {
            values.push_back(nodeOf(json));
            data.writes.push_back({*Path::parse(path), values.back().get()});
        }
        // Only the first path is judged, yet all the writes are visible to it. That is why a valid
        // Count is refused when the same merge renames Rome to Oslo.
        EXPECT_EQ(rules->canWrite(data.writes.front().path, c.uid, data), c.allowed) << c.label;
    }
    EXPECT_TRUE(rules->canRead(*Path::parse("admins"), amina, tree.get()));
    EXPECT_FALSE(rules->canRead(*Path::parse("admins"), omar, tree.get()));
    // newData means nothing to a read: the rule errs and grants nothing.
    EXPECT_FALSE(rules->canRead(*Path::parse("odd"), amina, tree.get()));
    // Without the tree, a write is taken for the creation of its node.
    EXPECT_TRUE(rules->canWrite(*Path::parse("reports/old"), amina));
}

// A refusal at parse time means a bad expression never becomes a rule that has to be decided
// during a request.
TEST(RulesWithData, expressions_the_engine_cannot_judge_are_refused_when_read) {
    std::string deep = "true";
    for (int i = 0; i < 200; ++i) deep = "(" + deep + ")";
    // An even run of negations before true is well formed and would come out true, so it is the
    // length of the run that must get it refused.
    std::string negated(200, '!');
    const std::string bad[] = {
        R"({"rules": {".read": ")" + deep + R"("}})",
        R"({"rules": {".read": ")" + negated + R"(true"}})",
        R"({"rules": {".read": "data.numChildren() > 0"}})",
        R"({"rules": {".read": "data.child("}})",
        R"({"rules": {".read": "data."}})",
        R"({"rules": {".read": "1. > 0"}})",
    };
    for (const auto& text : bad) {
        std::string why;
        EXPECT_FALSE(Rules::parse(text, &why)) << text;
        // Callers pass the reason on, so a refusal with an empty reason counts as a failure too.
        EXPECT_NE(why, "") << text;
    }
}
