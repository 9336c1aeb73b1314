#include "platform/db/Tree.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sahm::db {

// The children of a parent: nodes in key order, and the keys packed end to
// end in one buffer (ends[i] is where key i stops).
namespace {

// Lists up to this long whose keys are exactly their positions keep no keys:
// they read them from one table shared by all.
constexpr size_t denseLimit = 10000;

struct IndexKeys {
    std::string text;
    std::vector<uint32_t> ends;
};

const IndexKeys& indexKeys() {
    static const IndexKeys keys = [] {
        IndexKeys k;
        k.ends.reserve(denseLimit);
        for (size_t i = 0; i < denseLimit; ++i) {
            k.text += std::to_string(i);
            k.ends.push_back(static_cast<uint32_t>(k.text.size()));
        }
        return k;
    }();
    return keys;
}

std::string_view packedKey(const std::string& keys, const std::vector<uint32_t>& ends, size_t i) {
    uint32_t begin = i ? ends[i - 1] : 0;
    return std::string_view(keys.data() + begin, ends[i] - begin);
}

}  // namespace

struct Node::Children {
    std::vector<Node> nodes;
    std::vector<uint32_t> ends;
    std::string keys;
    // The bytes of the strings among `nodes` as loaded; never changed once
    // filled, so the nodes that point into it stay valid while they stay here.
    std::unique_ptr<char[]> strings;
    // The keys are "0", "1", ... in order and `keys`, `ends` are empty.
    bool dense = false;

    std::string_view key(size_t i) const {
        if (dense) return packedKey(indexKeys().text, indexKeys().ends, i);
        return packedKey(keys, ends, i);
    }

    // Writes the keys of a dense list out, before anything changes them.
    void materialize() {
        if (!dense) return;
        const IndexKeys& table = indexKeys();
        size_t count = nodes.size();
        keys.assign(table.text.data(), count ? table.ends[count - 1] : 0);
        ends.assign(table.ends.begin(), table.ends.begin() + static_cast<std::ptrdiff_t>(count));
        dense = false;
    }

    void insert(size_t at, std::string_view key, Node node) {
        materialize();
        uint32_t begin = at ? ends[at - 1] : 0;
        auto length = static_cast<uint32_t>(key.size());
        keys.insert(begin, key.data(), key.size());
        ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(at), begin + length);
        for (size_t i = at + 1; i < ends.size(); ++i) ends[i] += length;
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    }

    Node erase(size_t at) {
        materialize();
        uint32_t begin = at ? ends[at - 1] : 0;
        uint32_t length = ends[at] - begin;
        keys.erase(begin, length);
        ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t i = at; i < ends.size(); ++i) ends[i] -= length;
        Node out = std::move(nodes[at]);
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(at));
        return out;
    }
};

Node::Node(Node&& other) noexcept
    : kind_(other.kind_), borrowed_(other.borrowed_), size_(other.size_), value_(other.value_) {
    other.kind_ = Kind::Empty;
    other.borrowed_ = false;
    other.size_ = 0;
    own();
}

Node& Node::operator=(Node&& other) noexcept {
    if (this != &other) {
        release();
        kind_ = other.kind_;
        borrowed_ = other.borrowed_;
        size_ = other.size_;
        value_ = other.value_;
        other.kind_ = Kind::Empty;
        other.borrowed_ = false;
        other.size_ = 0;
        own();
    }
    return *this;
}

void Node::own() {
    if (!borrowed_) return;
    borrowed_ = false;
    const char* from = value_.heap;
    value_.heap = new char[size_];
    std::memcpy(value_.heap, from, size_);
}

void Node::release() {
    if (kind_ == Kind::String && size_ > sizeof value_.local && !borrowed_) delete[] value_.heap;
    if (kind_ == Kind::Parent) delete value_.children;
    kind_ = Kind::Empty;
    borrowed_ = false;
    size_ = 0;
}

// What the loader may do that nobody else should: point a string into its
// siblings' shared block.
struct NodeBuilder {
    // What was there goes first; the loader builds into empty nodes, where
    // this costs one test and no call.
    static void clear(Node& node) {
        if (node.kind_ >= Node::Kind::String) node.release();
    }

    // `bytes` must be readable for 8 bytes even when `size` is less, as in
    // the parser's padded string buffer: one fixed copy, no call.
    static void shortString(Node& node, const char* bytes, uint32_t size) {
        clear(node);
        node.kind_ = Node::Kind::String;
        node.borrowed_ = false;
        node.size_ = size;
        std::memcpy(node.value_.local, bytes, sizeof node.value_.local);
    }

    static void integer(Node& node, int64_t value) {
        clear(node);
        node.kind_ = Node::Kind::Int;
        node.borrowed_ = false;
        node.value_.i = value;
    }

    static void boolean(Node& node, bool value) {
        clear(node);
        node.kind_ = value ? Node::Kind::True : Node::Kind::False;
        node.borrowed_ = false;
    }

    // Moves a node without giving a borrowed string bytes of its own.
    static void relocate(Node& to, Node& from) {
        clear(to);
        to.kind_ = from.kind_;
        to.borrowed_ = from.borrowed_;
        to.size_ = from.size_;
        to.value_ = from.value_;
        from.kind_ = Node::Kind::Empty;
        from.borrowed_ = false;
        from.size_ = 0;
    }

    static void borrow(Node& node, const char* bytes, uint32_t size) {
        clear(node);
        node.kind_ = Node::Kind::String;
        node.borrowed_ = true;
        node.size_ = size;
        node.value_.heap = const_cast<char*>(bytes);
    }

    // A borrowed string's bytes copied to `to`, which it borrows from then on;
    // `to` moves past them. Other nodes are left as they are.
    static void rebase(Node& node, char*& to) {
        if (!node.borrowed_) return;
        std::memcpy(to, node.value_.heap, node.size_);
        node.value_.heap = to;
        to += node.size_;
    }
};

Node Node::boolean(bool value) {
    Node n;
    n.kind_ = value ? Kind::True : Kind::False;
    return n;
}

Node Node::integer(int64_t value) {
    Node n;
    n.kind_ = Kind::Int;
    n.value_.i = value;
    return n;
}

Node Node::unsignedInteger(uint64_t value) {
    if (value <= static_cast<uint64_t>(INT64_MAX)) return integer(static_cast<int64_t>(value));
    Node n;
    n.kind_ = Kind::Unsigned;
    n.value_.u = value;
    return n;
}

Node Node::number(double value) {
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9007199254740992.0) {
        return integer(static_cast<int64_t>(value));
    }
    Node n;
    n.kind_ = Kind::Double;
    n.value_.d = value;
    return n;
}

Node Node::string(std::string_view value) {
    Node n;
    n.kind_ = Kind::String;
    n.size_ = static_cast<uint32_t>(value.size());
    char* to = n.value_.local;
    if (value.size() > sizeof n.value_.local) to = n.value_.heap = new char[value.size()];
    if (!value.empty()) std::memcpy(to, value.data(), value.size());
    return n;
}

std::string_view Node::stringValue() const {
    if (kind_ != Kind::String) return {};
    return std::string_view(size_ > sizeof value_.local ? value_.heap : value_.local, size_);
}

size_t Node::childCount() const { return kind_ == Kind::Parent ? value_.children->nodes.size() : 0; }
std::string_view Node::keyAt(size_t index) const { return value_.children->key(index); }
const Node& Node::childAt(size_t index) const { return value_.children->nodes[index]; }
Node& Node::childAt(size_t index) { return value_.children->nodes[index]; }

size_t Node::find(std::string_view key, bool& found) const {
    found = false;
    if (kind_ != Kind::Parent) return 0;
    const Children& c = *value_.children;
    size_t low = 0, high = c.nodes.size();
    KeyOrder before;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (before(c.key(mid), key)) low = mid + 1;
        else high = mid;
    }
    found = low < c.nodes.size() && c.key(low) == key;
    return low;
}

const Node* Node::child(std::string_view key) const {
    bool found;
    size_t at = find(key, found);
    return found ? &value_.children->nodes[at] : nullptr;
}

Node* Node::child(std::string_view key) {
    bool found;
    size_t at = find(key, found);
    return found ? &value_.children->nodes[at] : nullptr;
}

Node& Node::slot(std::string_view key) {
    if (kind_ != Kind::Parent) {
        release();
        kind_ = Kind::Parent;
        value_.children = new Children;
    }
    bool found;
    size_t at = find(key, found);
    if (!found) value_.children->insert(at, key, Node());
    return value_.children->nodes[at];
}

Node Node::take(std::string_view key) {
    bool found;
    size_t at = find(key, found);
    if (!found) return Node();
    Node out = value_.children->erase(at);
    if (value_.children->nodes.empty()) release();
    return out;
}

void Node::adopt(Children* children) {
    release();
    if (children->nodes.empty()) {
        delete children;
        return;
    }
    kind_ = Kind::Parent;
    value_.children = children;
}

void Node::adopt(std::vector<std::pair<std::string, Node>>&& children) {
    release();
    if (children.empty()) return;
    auto* c = new Children;
    size_t bytes = 0;
    for (const auto& entry : children) bytes += entry.first.size();
    c->keys.reserve(bytes);
    c->ends.reserve(children.size());
    c->nodes.reserve(children.size());
    for (auto& [key, node] : children) {
        c->keys += key;
        c->ends.push_back(static_cast<uint32_t>(c->keys.size()));
        c->nodes.push_back(std::move(node));
    }
    kind_ = Kind::Parent;
    value_.children = c;
}

namespace {

Json chainAround(const Path& rel, size_t start, Json inner) {
    for (size_t i = rel.size(); i > start; --i) {
        Json outer = Json::object();
        outer[rel[i - 1]] = std::move(inner);
        inner = std::move(outer);
    }
    return inner;
}

// Children of `before` and `after` that only one of them has, in one walk of
// both sorted lists: removals first, then additions.
void diffChildren(const Node* before, const Node* after, std::vector<ChildChange>& out) {
    static const Node none;
    const Node& a = before ? *before : none;
    const Node& b = after ? *after : none;
    std::vector<ChildChange> added;
    KeyOrder order;
    size_t i = 0, j = 0, na = a.childCount(), nb = b.childCount();
    while (i < na || j < nb) {
        if (j == nb || (i < na && order(a.keyAt(i), b.keyAt(j)))) {
            out.push_back({std::string(a.keyAt(i)), false, text(&a.childAt(i))});
            ++i;
        } else if (i == na || order(b.keyAt(j), a.keyAt(i))) {
            added.push_back({std::string(b.keyAt(j)), true, text(&b.childAt(j))});
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    out.insert(out.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

// Sorts children by key and keeps the last of repeated keys, as an object
// written twice under one key keeps its last value.
void sortChildren(std::vector<std::pair<std::string, Node>>& children) {
    KeyOrder order;
    bool sorted = true;
    for (size_t i = 1; i < children.size() && sorted; ++i) sorted = order(children[i - 1].first, children[i].first);
    if (sorted) return;
    std::stable_sort(children.begin(), children.end(), [&](const auto& x, const auto& y) { return order(x.first, y.first); });
    size_t kept = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        if (kept > 0 && children[kept - 1].first == children[i].first) {
            children[kept - 1] = std::move(children[i]);
        } else {
            if (kept != i) children[kept] = std::move(children[i]);
            ++kept;
        }
    }
    children.resize(kept);
}

const char* nestedTooDeep = "is nested deeper than 32 levels";

// --- text --------------------------------------------------------------

void appendEscaped(std::string_view value, std::string& out) {
    // One branch-free look at every byte tells the common case: nothing to
    // escape and nothing past ASCII.
    unsigned high = 0, special = 0;
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        high |= c & 0x80u;
        special |= static_cast<unsigned>(c < 0x20) | static_cast<unsigned>(c == '"') | static_cast<unsigned>(c == '\\');
    }
    // Text that is not UTF-8 is written as the Json writer does, with
    // replacement characters.
    if (high && !simdjson::validate_utf8(value.data(), value.size())) {
        out += dump(Json(std::string(value)));
        return;
    }
    size_t at = out.size();
    if (!special) {
        out.resize(at + value.size() + 2);
        char* to = out.data() + at;
        to[0] = '"';
        if (!value.empty()) std::memcpy(to + 1, value.data(), value.size());
        to[value.size() + 1] = '"';
        return;
    }
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(value.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", c);
                out += code;
            }
        }
    }
    out.append(value.data() + start, value.size() - start);
    out += '"';
}

// Whether a parent reads back as a list: every key a list index, the
// largest below twice their count.
bool readsAsList(const Node& node) {
    size_t count = node.childCount();
    uint64_t largest = 0;
    for (size_t i = 0; i < count; ++i) {
        auto index = listIndex(node.keyAt(i));
        if (!index) return false;
        largest = std::max<uint64_t>(largest, *index);
    }
    return largest < 2 * count;
}

void write(const Node& node, std::string& out) {
    char digits[24];
    switch (node.kind()) {
        case Node::Kind::Empty: out += "null"; return;
        case Node::Kind::False: out += "false"; return;
        case Node::Kind::True: out += "true"; return;
        case Node::Kind::Int: out.append(digits, std::to_chars(digits, digits + sizeof digits, node.intValue()).ptr); return;
        case Node::Kind::Unsigned:
            out.append(digits, std::to_chars(digits, digits + sizeof digits, node.unsignedValue()).ptr);
            return;
        case Node::Kind::Double: out += dump(Json(node.doubleValue())); return;
        case Node::Kind::String: appendEscaped(node.stringValue(), out); return;
        case Node::Kind::Parent: break;
    }
    size_t count = node.childCount();
    if (readsAsList(node)) {
        out += '[';
        uint32_t next = 0;
        for (size_t i = 0; i < count; ++i) {
            uint32_t index = *listIndex(node.keyAt(i));
            for (; next < index; ++next) out += next ? ",null" : "null";
            if (next) out += ',';
            write(node.childAt(i), out);
            next = index + 1;
        }
        out += ']';
        return;
    }
    out += '{';
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        appendEscaped(node.keyAt(i), out);
        out += ':';
        write(node.childAt(i), out);
    }
    out += '}';
}

// --- loading straight from text ------------------------------------------

struct Loader {
    using Type = simdjson::dom::element_type;

    std::string problem;

    bool fail(std::string why) {
        if (problem.empty()) problem = std::move(why);
        return false;
    }

    static bool container(Type type) { return type == Type::ARRAY || type == Type::OBJECT; }

    // A leaf, built in place among its siblings. A long string first points
    // into the parser's buffer and counts in `pending`; its parent gives it a
    // place in the siblings' block once all of them are built (see settle).
    // With no `pending` it gets bytes of its own.
    [[gnu::always_inline]] inline bool scalar(simdjson::dom::element element, Type type, Node& out, size_t* pending) {
        switch (type) {
            case Type::NULL_VALUE: return true;
            case Type::BOOL: NodeBuilder::boolean(out, element.get_bool().value_unsafe()); return true;
            case Type::INT64: NodeBuilder::integer(out, element.get_int64().value_unsafe()); return true;
            case Type::UINT64: out = Node::unsignedInteger(element.get_uint64().value_unsafe()); return true;
            case Type::DOUBLE: {
                double d = element.get_double().value_unsafe();
                if (!std::isfinite(d)) return fail("holds a number out of range");
                out = Node::number(d);
                return true;
            }
            case Type::STRING: {
                std::string_view text = element.get_string().value_unsafe();
                if (text.size() <= 8) {
                    // simdjson keeps strings in a buffer padded well past the last one.
                    NodeBuilder::shortString(out, text.data(), static_cast<uint32_t>(text.size()));
                } else if (pending) {
                    NodeBuilder::borrow(out, text.data(), static_cast<uint32_t>(text.size()));
                    *pending += text.size();
                } else {
                    out = Node::string(text);
                }
                return true;
            }
            case Type::ARRAY:
            case Type::OBJECT: break;
        }
        return true;
    }

    // Copies the long strings of these children out of the parser's buffer
    // into one block the children own.
    static void settle(Node::Children& c, size_t pending) {
        if (pending == 0) return;
        c.strings = std::make_unique_for_overwrite<char[]>(pending);
        char* to = c.strings.get();
        for (Node& node : c.nodes) NodeBuilder::rebase(node, to);
    }

    // Puts object children in key order, keeping the last of repeated keys.
    // Nodes are moved bit for bit, so borrowed strings stay borrowed; the
    // order is worked out in buffers kept for the whole load, and the parent
    // keeps its own arrays (they only shrink).
    std::vector<uint32_t> rank;
    std::vector<Node> sortedNodes;
    std::string sortedKeys;
    std::vector<uint32_t> sortedEnds;

    void sortPacked(Node::Children& c) {
        KeyOrder order;
        size_t count = c.nodes.size();
        bool sorted = true;
        for (size_t i = 1; i < count && sorted; ++i) sorted = order(c.key(i - 1), c.key(i));
        if (sorted) return;
        rank.resize(count);
        for (uint32_t i = 0; i < count; ++i) rank[i] = i;
        std::stable_sort(rank.begin(), rank.end(), [&](uint32_t x, uint32_t y) { return order(c.key(x), c.key(y)); });
        if (sortedNodes.size() < count) sortedNodes.resize(count);
        sortedKeys.clear();
        sortedEnds.clear();
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            std::string_view key = c.key(rank[i]);
            if (i + 1 < count && c.key(rank[i + 1]) == key) continue;  // a later one of the same key follows
            sortedKeys += key;
            sortedEnds.push_back(static_cast<uint32_t>(sortedKeys.size()));
            NodeBuilder::relocate(sortedNodes[kept++], c.nodes[rank[i]]);
        }
        for (size_t i = 0; i < kept; ++i) NodeBuilder::relocate(c.nodes[i], sortedNodes[i]);
        c.nodes.resize(kept);
        c.keys.assign(sortedKeys);
        c.ends.assign(sortedEnds.begin(), sortedEnds.end());
    }

    bool build(simdjson::dom::element element, size_t depthLeft, Node& out) {
        Type type = element.type();
        if (!container(type)) return scalar(element, type, out, nullptr);
        if (depthLeft == 0) return fail(nestedTooDeep);
        // An empty list or object stores nothing (the catalogue has three a grid).
        if (type == Type::ARRAY ? element.get_array().value_unsafe().size() == 0
                                : element.get_object().value_unsafe().size() == 0)
            return true;
        auto children = std::make_unique<Node::Children>();
        Node::Children& c = *children;
        size_t pending = 0;
        // Builds the next child in place (the nodes are reserved whole, so they
        // never move meanwhile); a value that stores nothing leaves no child.
        auto add = [&](simdjson::dom::element value) -> bool {
            Node& child = c.nodes.emplace_back();
            Type childType = value.type();
            if (!(container(childType) ? build(value, depthLeft - 1, child) : scalar(value, childType, child, &pending))) {
                return false;
            }
            if (child.empty()) c.nodes.pop_back();
            return true;
        };
        if (type == Type::ARRAY) {
            simdjson::dom::array items = element.get_array().value_unsafe();
            size_t count = items.size();
            c.nodes.reserve(count);
            // A list without holes keeps no keys; at the first hole the keys
            // so far are written out and the rest follow one by one, in room
            // made for every index's digits and cut to size after.
            bool dense = count <= denseLimit;
            char* keyAt = nullptr;
            char* keyEnd = nullptr;
            auto spell = [&] {
                size_t digits = 0;
                for (size_t width = 1, from = 0, to = 10; from < count; ++width, from = to, to *= 10) {
                    digits += (std::min(count, to) - from) * width;
                }
                c.keys.resize(digits);
                c.ends.reserve(count);
                keyAt = c.keys.data();
                keyEnd = keyAt + digits;
            };
            if (!dense) spell();
            size_t index = 0;
            for (simdjson::dom::element item : items) {
                size_t before = c.nodes.size();
                if (!add(item)) return false;
                bool kept = c.nodes.size() != before;
                if (dense && !kept) {
                    dense = false;
                    spell();
                    for (size_t i = 0; i < c.nodes.size(); ++i) {
                        keyAt = std::to_chars(keyAt, keyEnd, i).ptr;
                        c.ends.push_back(static_cast<uint32_t>(keyAt - c.keys.data()));
                    }
                }
                if (!dense && kept) {
                    keyAt = std::to_chars(keyAt, keyEnd, index).ptr;
                    c.ends.push_back(static_cast<uint32_t>(keyAt - c.keys.data()));
                }
                ++index;
            }
            if (dense) {
                c.dense = true;
            } else {
                c.keys.resize(static_cast<size_t>(keyAt - c.keys.data()));
            }
        } else {
            simdjson::dom::object fields = element.get_object().value_unsafe();
            size_t count = fields.size();
            c.nodes.reserve(count);
            c.ends.reserve(count);
            for (auto field : fields) {
                if (!isValidKey(field.key)) return fail("key \"" + std::string(field.key) + "\" " + keyProblem(field.key));
                size_t before = c.nodes.size();
                if (!add(field.value)) return false;
                if (c.nodes.size() != before) {
                    c.keys += field.key;
                    c.ends.push_back(static_cast<uint32_t>(c.keys.size()));
                }
            }
            sortPacked(c);
        }
        settle(c, pending);
        out.adopt(children.release());
        return true;
    }
};

const char* parseProblem(simdjson::error_code error) {
    switch (error) {
        case simdjson::DEPTH_ERROR: return nestedTooDeep;
        case simdjson::UTF8_ERROR: return "is not valid UTF-8";
        case simdjson::NUMBER_ERROR:
        case simdjson::NUMBER_OUT_OF_RANGE: return "holds a number out of range";
        default: return "is not valid JSON";
    }
}

}  // namespace

Stored store(const Json& value, size_t depthLeft) {
    Stored out;
    if (value.is_null()) return out;
    if (value.is_primitive()) {
        Node leaf;
        if (value.is_binary()) {
            out.problem = "holds binary data";
            return out;
        } else if (value.is_boolean()) {
            leaf = Node::boolean(value.get<bool>());
        } else if (value.is_number_unsigned()) {
            leaf = Node::unsignedInteger(value.get<uint64_t>());
        } else if (value.is_number_integer()) {
            leaf = Node::integer(value.get<int64_t>());
        } else if (value.is_number_float()) {
            leaf = Node::number(value.get<double>());
        } else {
            leaf = Node::string(value.get_ref<const std::string&>());
        }
        out.node = std::make_unique<Node>(std::move(leaf));
        return out;
    }
    if (depthLeft == 0) {
        out.problem = nestedTooDeep;
        return out;
    }
    std::vector<std::pair<std::string, Node>> children;
    auto addChild = [&](std::string key, const Json& element) -> bool {
        Stored child = store(element, depthLeft - 1);
        if (!child.problem.empty()) {
            out.problem = std::move(child.problem);
            return false;
        }
        if (child.node) children.emplace_back(std::move(key), std::move(*child.node));
        return true;
    };
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            if (!addChild(std::to_string(i), value[i])) return out;
        }
    } else {
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string why = keyProblem(it.key());
            if (!why.empty()) {
                out.problem = "key \"" + it.key() + "\" " + why;
                return out;
            }
            if (!addChild(it.key(), it.value())) return out;
        }
        sortChildren(children);
    }
    if (!children.empty()) {
        out.node = std::make_unique<Node>();
        out.node->adopt(std::move(children));
    }
    return out;
}

namespace {

Stored storeParsed(simdjson::dom::parser& parser, const simdjson::padded_string& text, size_t depthLeft) {
    Stored out;
    simdjson::dom::element root;
    auto error = parser.parse(text).get(root);
    if (error) {
        out.problem = parseProblem(error);
        return out;
    }
    Loader loader;
    Node node;
    if (!loader.build(root, depthLeft, node)) {
        out.problem = loader.problem;
        return out;
    }
    if (!node.empty()) out.node = std::make_unique<Node>(std::move(node));
    return out;
}

// The parser's own limit only guards its stack; the tree's is checked on the way.
constexpr size_t parserDepth = maxDepth + 2;

}  // namespace

std::string storeProblem(const Json& value, size_t depthLeft) {
    if (value.is_null()) return {};
    if (value.is_primitive()) return value.is_binary() ? "holds binary data" : "";
    if (depthLeft == 0) return nestedTooDeep;
    if (value.is_array()) {
        for (const auto& element : value) {
            std::string why = storeProblem(element, depthLeft - 1);
            if (!why.empty()) return why;
        }
        return {};
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string why = keyProblem(it.key());
        if (!why.empty()) return "key \"" + it.key() + "\" " + why;
        why = storeProblem(it.value(), depthLeft - 1);
        if (!why.empty()) return why;
    }
    return {};
}

Stored storeText(std::string_view text, size_t depthLeft) {
    simdjson::dom::parser parser;
    if (parser.allocate(text.size() + 1, parserDepth) != simdjson::SUCCESS) return Stored{nullptr, "cannot be read"};
    return storeParsed(parser, simdjson::padded_string(text), depthLeft);
}

Stored storeFile(const std::string& file, size_t depthLeft) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(file).get(text) != simdjson::SUCCESS) return Stored{nullptr, "cannot be read"};
    simdjson::dom::parser parser;
    if (parser.allocate(text.size() + 1, parserDepth) != simdjson::SUCCESS) return Stored{nullptr, "cannot be read"};
    return storeParsed(parser, text, depthLeft);
}

Json load(const Node* node) {
    if (!node || node->empty()) return nullptr;
    switch (node->kind()) {
        case Node::Kind::Empty: return nullptr;
        case Node::Kind::False: return false;
        case Node::Kind::True: return true;
        case Node::Kind::Int: return node->intValue();
        case Node::Kind::Unsigned: return node->unsignedValue();
        case Node::Kind::Double: return node->doubleValue();
        case Node::Kind::String: return std::string(node->stringValue());
        case Node::Kind::Parent: break;
    }
    size_t count = node->childCount();
    if (readsAsList(*node)) {
        Json array = Json::array();
        for (size_t i = 0; i < count; ++i) {
            size_t index = *listIndex(node->keyAt(i));
            while (array.size() < index) array.push_back(nullptr);
            array.push_back(load(&node->childAt(i)));
        }
        return array;
    }
    // Keys are already unique and in order: appended straight, not looked up first.
    Json object = Json::object();
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(object.get_ref<Json::object_t&>());
    members.reserve(count);
    for (size_t i = 0; i < count; ++i) members.emplace_back(std::string(node->keyAt(i)), load(&node->childAt(i)));
    return object;
}

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendText(const Node* node, std::string& out) {
    if (!node) {
        out += "null";
        return;
    }
    write(*node, out);
}

std::string text(const Node* node) {
    std::string out;
    appendText(node, out);
    return out;
}

bool same(const Node* a, const Node* b) {
    bool aEmpty = !a || a->empty();
    bool bEmpty = !b || b->empty();
    if (aEmpty || bEmpty) return aEmpty == bEmpty;
    if (a->kind() != b->kind()) return false;
    switch (a->kind()) {
        case Node::Kind::Empty:
        case Node::Kind::False:
        case Node::Kind::True: return true;
        case Node::Kind::Int: return a->intValue() == b->intValue();
        case Node::Kind::Unsigned: return a->unsignedValue() == b->unsignedValue();
        case Node::Kind::Double: return a->doubleValue() == b->doubleValue();
        case Node::Kind::String: return a->stringValue() == b->stringValue();
        case Node::Kind::Parent: break;
    }
    size_t count = a->childCount();
    if (count != b->childCount()) return false;
    for (size_t i = 0; i < count; ++i) {
        if (a->keyAt(i) != b->keyAt(i) || !same(&a->childAt(i), &b->childAt(i))) return false;
    }
    return true;
}

namespace {

Node copied(const Node& node) {
    switch (node.kind()) {
        case Node::Kind::Empty: return Node();
        case Node::Kind::False:
        case Node::Kind::True: return Node::boolean(node.boolValue());
        case Node::Kind::Int: return Node::integer(node.intValue());
        case Node::Kind::Unsigned: return Node::unsignedInteger(node.unsignedValue());
        case Node::Kind::Double: return Node::number(node.doubleValue());
        case Node::Kind::String: return Node::string(node.stringValue());
        case Node::Kind::Parent: break;
    }
    std::vector<std::pair<std::string, Node>> children;
    children.reserve(node.childCount());
    for (size_t i = 0; i < node.childCount(); ++i) children.emplace_back(std::string(node.keyAt(i)), copied(node.childAt(i)));
    Node out;
    out.adopt(std::move(children));
    return out;
}

}  // namespace

std::unique_ptr<Node> copy(const Node* node) {
    if (!node) return nullptr;
    return std::make_unique<Node>(copied(*node));
}

const Node* descend(const Node* from, const Path& rel, size_t start) {
    for (size_t i = start; from && i < rel.size(); ++i) from = from->child(rel[i]);
    return from;
}

Tree::Tree() : root_(std::make_unique<Node>()) {}

const Node* Tree::find(const Path& path) const {
    const Node* node = descend(root_.get(), path);
    return node && !node->empty() ? node : nullptr;
}

std::vector<bool> Tree::existence(const Path& path) const {
    std::vector<bool> existed(path.size() + 1, false);
    const Node* node = root_.get();
    for (size_t i = 0; i <= path.size() && node && !node->empty(); ++i) {
        existed[i] = true;
        if (i < path.size()) node = node->child(path[i]);
    }
    return existed;
}

std::unique_ptr<Node> Tree::place(const Path& path, std::unique_ptr<Node> value) {
    if (path.isRoot()) {
        std::unique_ptr<Node> old = std::move(root_);
        root_ = value ? std::move(value) : std::make_unique<Node>();
        return old && !old->empty() ? std::move(old) : nullptr;
    }
    if (!value) {
        // Walk down without creating anything; then drop the node and every
        // parent it leaves empty.
        std::vector<Node*> chain{root_.get()};
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            Node* next = chain.back()->child(path[i]);
            if (!next) return nullptr;
            chain.push_back(next);
        }
        if (!chain.back()->child(path.keys().back())) return nullptr;
        auto old = std::make_unique<Node>(chain.back()->take(path.keys().back()));
        for (size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i) chain[i - 1]->take(path[i - 1]);
        return old;
    }
    Node* node = root_.get();
    for (size_t i = 0; i + 1 < path.size(); ++i) node = &node->slot(path[i]);
    Node& slot = node->slot(path.keys().back());
    std::unique_ptr<Node> old = slot.empty() ? nullptr : std::make_unique<Node>(std::move(slot));
    slot = std::move(*value);
    return old;
}

Change Tree::set(const Path& path, std::unique_ptr<Node> value) {
    Change change;
    change.base = path;
    change.existed = existence(path);
    if (value && value->empty()) value.reset();
    if (!value && !find(path)) return change;
    change.before = place(path, std::move(value));
    change.changed = !same(change.before.get(), find(path));
    return change;
}

Change Tree::update(const Path& path, std::vector<std::pair<Path, std::unique_ptr<Node>>> writes) {
    Change change;
    change.base = path;
    change.existed = existence(path);
    change.before = std::make_unique<Node>();
    for (const auto& [rel, value] : writes) {
        if (rel.isRoot()) continue;
        const std::string& key = rel[0];
        if (std::find(change.keys.begin(), change.keys.end(), key) == change.keys.end()) {
            change.keys.push_back(key);
            if (const Node* old = find(path.child(key))) change.before->slot(key) = copied(*old);
        }
    }
    std::sort(change.keys.begin(), change.keys.end(), KeyOrder{});
    for (auto& [rel, value] : writes) {
        if (rel.isRoot()) continue;
        if (value && value->empty()) value.reset();
        Path target = path.joined(rel);
        if (!value && !find(target)) continue;
        place(target, std::move(value));
    }
    for (const auto& key : change.keys) {
        if (!same(change.before->child(key), find(path.child(key)))) change.changed = true;
    }
    return change;
}

namespace {

// The node at `at` (strictly under change.base) as it was, or nullptr; `known`
// is false when a merge did not touch that branch, so it did not change.
const Node* beforeBelow(const Change& change, const Path& at, bool& known) {
    Path rel = change.base.below(at);
    known = true;
    if (!change.merged()) return descend(change.before.get(), rel);
    if (std::find(change.keys.begin(), change.keys.end(), rel[0]) == change.keys.end()) {
        known = false;
        return nullptr;
    }
    return descend(change.before ? change.before->child(rel[0]) : nullptr, rel, 1);
}

}  // namespace

bool valueChanged(const Change& change, const Tree& tree, const Path& at) {
    if (!change.changed) return false;
    if (at.contains(change.base)) return true;
    if (!change.base.contains(at)) return false;
    bool known = false;
    const Node* old = beforeBelow(change, at, known);
    return known && !same(old, tree.find(at));
}

std::vector<ChildChange> childChanges(const Change& change, const Tree& tree, const Path& at) {
    std::vector<ChildChange> out;
    if (!change.changed) return out;
    const Path& base = change.base;
    if (at.contains(base) && at.size() < base.size()) {
        const std::string& key = base[at.size()];
        bool had = change.existed[at.size() + 1];
        const Node* now = tree.find(at.child(key));
        if (had && !now) {
            // The child only vanished because everything it held lay on the
            // way to the node that was removed.
            Json old = base.size() == at.size() + 1 ? load(change.before.get())
                                                    : chainAround(base, at.size() + 1, load(change.before.get()));
            out.push_back({key, false, dump(old)});
        } else if (!had && now) {
            out.push_back({key, true, text(now)});
        }
        return out;
    }
    if (at == base) {
        const Node* now = tree.find(at);
        if (!change.merged()) {
            diffChildren(change.before.get(), now, out);
            return out;
        }
        std::vector<ChildChange> added;
        for (const auto& key : change.keys) {
            const Node* old = change.before->child(key);
            const Node* fresh = now ? now->child(key) : nullptr;
            if (old && !fresh) out.push_back({key, false, text(old)});
            if (!old && fresh) added.push_back({key, true, text(fresh)});
        }
        out.insert(out.end(), added.begin(), added.end());
        return out;
    }
    if (base.contains(at)) {
        bool known = false;
        const Node* old = beforeBelow(change, at, known);
        if (known) diffChildren(old, tree.find(at), out);
    }
    return out;
}

std::optional<StreamEvent> streamEvent(const Change& change, const Tree& tree, const Path& at) {
    if (!change.changed) return std::nullopt;
    if (at.contains(change.base)) {
        Json body = Json::object();
        body["path"] = at.below(change.base).str();
        if (!change.merged()) {
            body["data"] = load(tree.find(change.base));
            return StreamEvent{"put", std::move(body)};
        }
        Json data = Json::object();
        for (const auto& key : change.keys) data[key] = load(tree.find(change.base.child(key)));
        body["data"] = std::move(data);
        return StreamEvent{"patch", std::move(body)};
    }
    if (valueChanged(change, tree, at)) {
        Json body = Json::object();
        body["path"] = "/";
        body["data"] = load(tree.find(at));
        return StreamEvent{"put", std::move(body)};
    }
    return std::nullopt;
}

std::string versionOfText(std::string_view value) {
    if (value == "null") return "null_etag";
    // Two FNV-1a passes with different offsets: 128 bits, so two values of one
    // node never share a version in practice.
    unsigned long long a = 14695981039346656037ull, b = 1099511628211ull * 31ull;
    for (unsigned char c : value) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ c) * 1099511628211ull + 0x9E3779B97F4A7C15ull;
    }
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", a, b);
    return out;
}

std::string version(const Node* node) {
    if (!node || node->empty()) return "null_etag";
    return versionOfText(text(node));
}

}  // namespace sahm::db
