// The database's tree of nodes, kept by the hosted database's storage rules.
#pragma once

#include "platform/db/Path.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sahm::db {

// Key order of objects is kept in the text we write, so it reads like the tree.
using Json = nlohmann::ordered_json;

// The hosted database keeps no node deeper than this, counting the keys of the
// path and the nesting of the value written there.
inline constexpr size_t maxDepth = 32;

// A leaf value, or children in key order. A stored node is never empty: the
// root alone may be, when the database holds nothing.
struct Node {
    Json leaf;  // a string, number or boolean; null while the node has children
    std::map<std::string, std::unique_ptr<Node>, KeyOrder> children;

    bool empty() const { return leaf.is_null() && children.empty(); }
    const Node* child(std::string_view key) const;
};

// A value made into a node by the storage rules: lists become children keyed
// "0", "1", ...; nulls, empty lists and empty objects are not stored.
struct Stored {
    std::unique_ptr<Node> node;  // nullptr when the value stores nothing
    std::string problem;         // why the value was refused (a bad key, too deep)
};
Stored store(const Json& value, size_t depthLeft = maxDepth);

// Parses JSON text without throwing; refuses text nested deeper than the tree
// may go before building it, so hostile input cannot exhaust the stack.
std::optional<Json> parseJson(std::string_view text, std::string* problem = nullptr);

// A node read back: children whose keys are all list indexes read as a list
// when the largest index is below twice their count (missing slots are null),
// every other node with children as an object in key order.
Json load(const Node* node);
// Compact JSON text of a node; "null" for none. Never throws, even for text
// that is not UTF-8.
std::string text(const Node* node);
std::string dump(const Json& value);

// The node's version for conditional writes: a digest of its value, so equal
// values name the same version on every backend and across restarts;
// "null_etag" for no node.
std::string version(const Node* node);

bool same(const Node* a, const Node* b);
std::unique_ptr<Node> copy(const Node* node);
// The node at keys rel[start..] below `from`, or nullptr.
const Node* descend(const Node* from, const Path& rel, size_t start = 0);

// What one write did, kept so that notices and stream events can be derived.
struct Change {
    Path base;
    // For a merge, the children of `base` it wrote, in key order; empty when
    // `base` was replaced whole.
    std::vector<std::string> keys;
    // `base` as it was; for a merge, a node holding the old values of `keys` only.
    std::unique_ptr<Node> before;
    // existed[i]: whether base.prefix(i) was in the tree before the write.
    std::vector<bool> existed;
    bool changed = false;

    bool merged() const { return !keys.empty(); }
};

class Tree {
public:
    Tree();

    const Node* find(const Path& path) const;
    const Node& root() const { return *root_; }

    // Replaces the node at `path`; nullptr removes it. Parents that end up
    // empty are removed too; a leaf on the way becomes a parent.
    Change set(const Path& path, std::unique_ptr<Node> value);
    // Replaces several nodes below `path` at once (paths relative to it; none
    // may lie under another).
    Change update(const Path& path, std::vector<std::pair<Path, std::unique_ptr<Node>>> writes);

private:
    std::unique_ptr<Node> place(const Path& path, std::unique_ptr<Node> value);
    std::vector<bool> existence(const Path& path) const;

    std::unique_ptr<Node> root_;
};

// Whether the value of the node at `at` differs after `change`.
bool valueChanged(const Change& change, const Tree& tree, const Path& at);

struct ChildChange {
    std::string key;
    bool added = false;  // false: removed
    std::string json;    // the child's value (its old value when removed)
};
// The children of `at` that appeared or vanished: removals, then additions,
// each in key order.
std::vector<ChildChange> childChanges(const Change& change, const Tree& tree, const Path& at);

// The event a stream of the node at `at` receives for `change`, if any:
// "put" or "patch" with data {"path": ..., "data": ...} relative to `at`.
struct StreamEvent {
    std::string type;
    Json data;
};
std::optional<StreamEvent> streamEvent(const Change& change, const Tree& tree, const Path& at);

}  // namespace sahm::db
