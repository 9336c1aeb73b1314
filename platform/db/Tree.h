// The database's tree of nodes, kept by the hosted database's storage rules.
#pragma once

#include "platform/db/Path.h"

#include <cstdint>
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
//
// Sixteen bytes: a kind, a length and one word. Short strings live in the word,
// longer ones in a block of their own (or, as loaded, in one block shared by
// their siblings); a parent's children sit side by side in one sorted array
// with their keys packed in one buffer, so a list of a thousand short texts
// costs a few allocations, not thousands.
class Node {
public:
    enum class Kind : uint8_t { Empty, False, True, Int, Unsigned, Double, String, Parent };

    Node() = default;
    ~Node() {
        if (kind_ >= Kind::String) release();
    }
    Node(Node&& other) noexcept;
    Node& operator=(Node&& other) noexcept;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static Node boolean(bool value);
    static Node integer(int64_t value);
    static Node unsignedInteger(uint64_t value);
    // Integral values below 2^53 become integers, as the hosted database returns them.
    static Node number(double value);
    static Node string(std::string_view value);

    Kind kind() const { return kind_; }
    bool empty() const { return kind_ == Kind::Empty; }
    bool isParent() const { return kind_ == Kind::Parent; }
    bool boolValue() const { return kind_ == Kind::True; }
    int64_t intValue() const { return value_.i; }
    uint64_t unsignedValue() const { return value_.u; }
    double doubleValue() const { return value_.d; }
    std::string_view stringValue() const;

    size_t childCount() const;
    std::string_view keyAt(size_t index) const;
    const Node& childAt(size_t index) const;
    Node& childAt(size_t index);
    const Node* child(std::string_view key) const;
    Node* child(std::string_view key);

    // The child under `key`, made (empty) when absent; a leaf becomes a parent.
    Node& slot(std::string_view key);
    // Takes the child under `key` out (an empty node when there is none); a
    // parent left without children becomes empty.
    Node take(std::string_view key);

    // Makes this node the parent of `children` (keys already checked, in key
    // order, no repeats, no empty node among them).
    void adopt(std::vector<std::pair<std::string, Node>>&& children);

    struct Children;

private:
    friend struct NodeBuilder;
    size_t find(std::string_view key, bool& found) const;
    void release();
    void own();

    Kind kind_ = Kind::Empty;
    // A string loaded from a file may point into a block its parent's children
    // own; it gets bytes of its own the moment it moves anywhere.
    bool borrowed_ = false;
    uint32_t size_ = 0;  // string bytes
    union Value {
        int64_t i;
        uint64_t u;
        double d;
        char* heap;
        char local[8];
        Children* children;
    } value_{0};
};

// A value made into a node by the storage rules: lists become children keyed
// "0", "1", ...; nulls, empty lists and empty objects are not stored.
struct Stored {
    std::unique_ptr<Node> node;  // nullptr when the value stores nothing
    std::string problem;         // why the value was refused (a bad key, too deep)
};
Stored store(const Json& value, size_t depthLeft = maxDepth);
// Why store() would refuse the value, found without building anything; empty
// when it would take it.
std::string storeProblem(const Json& value, size_t depthLeft = maxDepth);
// JSON text parsed straight into nodes by the same rules, without building a
// Json first. Refuses text nested too deep, numbers out of range, text that is
// not UTF-8 and text that is not JSON, with the reason.
Stored storeText(std::string_view text, size_t depthLeft = maxDepth);
// The same for a whole file, read straight into the parser's buffer;
// "cannot be read" when it cannot.
Stored storeFile(const std::string& file, size_t depthLeft = maxDepth);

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
// Appends the text of a node; one pass, linear in its size.
void appendText(const Node* node, std::string& out);

// The node's version for conditional writes: a digest of its value, so equal
// values name the same version on every backend and across restarts;
// "null_etag" for no node.
std::string version(const Node* node);
// The same version from the node's text, for a caller that already has it.
std::string versionOfText(std::string_view json);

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
