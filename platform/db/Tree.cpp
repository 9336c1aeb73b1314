#include "platform/db/Tree.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace sahm::db {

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

std::string_view packedKey(const char* keys, const uint32_t* ends, size_t i) {
    uint32_t begin = i ? ends[i - 1] : 0;
    return std::string_view(keys + begin, ends[i] - begin);
}

}  // namespace

// The children of a parent: nodes in key order, and the keys packed end to
// end (ends[i] is where key i stops). As loaded, the nodes, the keys and the
// bytes of the long strings share one allocation with this header; nothing
// in it changes once filled, so the strings that point into it stay valid
// while their nodes stay here. The first change to the keys copies them out,
// the first insertion gives the nodes an array of their own.
struct Node::Children {
    Node* nodes = nullptr;
    uint32_t count = 0;
    // Room at `nodes` when they have an array of their own; 0 while they
    // lie in the loaded block (or there are none).
    uint32_t capacity = 0;
    // The shared table for a list without holes, the loaded block, or `owned`.
    const char* keyText = nullptr;
    const uint32_t* keyEnds = nullptr;
    struct Keys {
        std::string text;
        std::vector<uint32_t> ends;
    };
    std::unique_ptr<Keys> owned;

    // A header alone, or with `extra` bytes after it (see `tail`).
    static Children* make(size_t extra = 0) { return new (::operator new(sizeof(Children) + extra)) Children; }
    static void destroy(Children* c) {
        c->~Children();
        ::operator delete(c);
    }
    char* tail() { return reinterpret_cast<char*>(this + 1); }

    ~Children() {
        for (uint32_t i = 0; i < count; ++i) nodes[i].~Node();
        if (capacity) ::operator delete(nodes);
    }

    std::string_view key(size_t i) const { return packedKey(keyText, keyEnds, i); }

    void ownKeys() {
        if (!owned) {
            owned = std::make_unique<Keys>();
            owned->text.assign(keyText, count ? keyEnds[count - 1] : 0);
            owned->ends.assign(keyEnds, keyEnds + count);
        }
    }
    void pointAtOwnKeys() {
        keyText = owned->text.data();
        keyEnds = owned->ends.data();
    }

    void reserveOne();
    void insert(size_t at, std::string_view key, Node node);
    Node erase(size_t at);
};

static_assert(sizeof(Node::Children) % alignof(Node) == 0, "nodes follow the header");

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
    if (kind_ == Kind::Parent) Children::destroy(value_.children);
    kind_ = Kind::Empty;
    borrowed_ = false;
    size_ = 0;
}

// What the loader may do that nobody else should: gather a node's fields
// before the node has its place, and point a string into its siblings' block.
struct NodeBuilder {
    // A node's fields, moved about bit for bit: a string among them may still
    // point into the parser's buffer, and a parent owns its children.
    struct Bits {
        Node::Kind kind;
        bool borrowed;
        uint32_t size;
        uint64_t word;
    };

    static Bits take(Node&& node) {
        Bits bits{node.kind_, node.borrowed_, node.size_, 0};
        std::memcpy(&bits.word, &node.value_, sizeof bits.word);
        node.kind_ = Node::Kind::Empty;
        node.borrowed_ = false;
        node.size_ = 0;
        return bits;
    }

    // `to` must be empty; it owns what the bits own from now on.
    static void place(Node& to, const Bits& bits) {
        to.kind_ = bits.kind;
        to.borrowed_ = bits.borrowed;
        to.size_ = bits.size;
        std::memcpy(&to.value_, &bits.word, sizeof bits.word);
    }

    static Bits parent(Node::Children* children) {
        Bits bits{Node::Kind::Parent, false, 0, 0};
        std::memcpy(&bits.word, &children, sizeof children);
        return bits;
    }

    // Frees what the bits own, for a load given up half way.
    static void drop(const Bits& bits) {
        Node node;
        place(node, bits);
    }

    static Bits integer(int64_t value) {
        Bits bits{Node::Kind::Int, false, 0, 0};
        std::memcpy(&bits.word, &value, sizeof value);
        return bits;
    }

    static Bits boolean(bool value) { return {value ? Node::Kind::True : Node::Kind::False, false, 0, 0}; }

    // `bytes` must be readable for 8 bytes even when `size` is less, as in
    // the parser's padded string buffer: one fixed copy, no call.
    static Bits shortString(const char* bytes, uint32_t size) {
        Bits bits{Node::Kind::String, false, size, 0};
        std::memcpy(&bits.word, bytes, sizeof bits.word);
        return bits;
    }

    static Bits borrow(const char* bytes, uint32_t size) {
        Bits bits{Node::Kind::String, true, size, 0};
        std::memcpy(&bits.word, &bytes, sizeof bytes);
        return bits;
    }

    // Moves a node without giving a borrowed string bytes of its own; `to`
    // must be empty.
    static void relocate(Node& to, Node& from) {
        to.kind_ = from.kind_;
        to.borrowed_ = from.borrowed_;
        to.size_ = from.size_;
        to.value_ = from.value_;
        from.kind_ = Node::Kind::Empty;
        from.borrowed_ = false;
        from.size_ = 0;
    }

    // A short string's bytes, or a longer one borrowed, chosen without a branch.
    static Bits anyString(const char* bytes, uint32_t size) {
        uint64_t local, pointer;
        std::memcpy(&local, bytes, sizeof local);
        std::memcpy(&pointer, &bytes, sizeof pointer);
        bool borrowed = size > sizeof local;
        return {Node::Kind::String, borrowed, size, borrowed ? pointer : local};
    }

    // Strings are copied 16 bytes at a time, up to 15 bytes past their end:
    // the parser's buffer is padded for that, and a block of strings ends
    // with this much room.
    static constexpr size_t copySlack = 16;

    // Builds a node in the raw memory at `to` from `bits` in one store; a
    // borrowed string gets its bytes copied to `block`, which it borrows from
    // then on, and `block` moves past them.
    static void settle(Node* to, Bits bits, char*& block) {
        if (bits.borrowed) {
            const char* from;
            std::memcpy(&from, &bits.word, sizeof from);
            for (uint32_t done = 0; done < bits.size; done += 16) std::memcpy(block + done, from + done, 16);
            std::memcpy(&bits.word, &block, sizeof block);
            block += bits.size;
        }
        static_assert(sizeof(Bits) == sizeof(Node));
        static_assert(offsetof(Node, kind_) == offsetof(Bits, kind) && offsetof(Node, borrowed_) == offsetof(Bits, borrowed) &&
                      offsetof(Node, size_) == offsetof(Bits, size) && offsetof(Node, value_) == offsetof(Bits, word));
        std::memcpy(static_cast<void*>(new (to) Node), &bits, sizeof bits);
    }
};

void Node::Children::reserveOne() {
    if (count < capacity) return;
    uint32_t more = std::max<uint32_t>(4, count * 2);
    auto* bigger = static_cast<Node*>(::operator new(more * sizeof(Node)));
    // Bit for bit: a borrowed string still points into this parent's block.
    for (uint32_t i = 0; i < count; ++i) NodeBuilder::relocate(*new (bigger + i) Node, nodes[i]);
    if (capacity) ::operator delete(nodes);
    nodes = bigger;
    capacity = more;
}

void Node::Children::insert(size_t at, std::string_view key, Node node) {
    ownKeys();
    std::string& text = owned->text;
    std::vector<uint32_t>& ends = owned->ends;
    uint32_t begin = at ? ends[at - 1] : 0;
    auto length = static_cast<uint32_t>(key.size());
    text.insert(begin, key.data(), key.size());
    ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(at), begin + length);
    for (size_t i = at + 1; i < ends.size(); ++i) ends[i] += length;
    pointAtOwnKeys();
    reserveOne();
    new (nodes + count) Node;
    for (size_t i = count; i > at; --i) NodeBuilder::relocate(nodes[i], nodes[i - 1]);
    nodes[at] = std::move(node);
    ++count;
}

Node Node::Children::erase(size_t at) {
    ownKeys();
    std::string& text = owned->text;
    std::vector<uint32_t>& ends = owned->ends;
    uint32_t begin = at ? ends[at - 1] : 0;
    uint32_t length = ends[at] - begin;
    text.erase(begin, length);
    ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(at));
    for (size_t i = at; i < ends.size(); ++i) ends[i] -= length;
    pointAtOwnKeys();
    Node out = std::move(nodes[at]);
    for (size_t i = at; i + 1 < count; ++i) NodeBuilder::relocate(nodes[i], nodes[i + 1]);
    nodes[--count].~Node();
    return out;
}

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

size_t Node::childCount() const { return kind_ == Kind::Parent ? value_.children->count : 0; }
std::string_view Node::keyAt(size_t index) const { return value_.children->key(index); }
const Node& Node::childAt(size_t index) const { return value_.children->nodes[index]; }
Node& Node::childAt(size_t index) { return value_.children->nodes[index]; }

size_t Node::find(std::string_view key, bool& found) const {
    found = false;
    if (kind_ != Kind::Parent) return 0;
    const Children& c = *value_.children;
    size_t low = 0, high = c.count;
    KeyOrder before;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (before(c.key(mid), key)) low = mid + 1;
        else high = mid;
    }
    found = low < c.count && c.key(low) == key;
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
        value_.children = Children::make();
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
    if (value_.children->count == 0) release();
    return out;
}

void Node::adopt(std::vector<std::pair<std::string, Node>>&& children) {
    release();
    if (children.empty()) return;
    Children* c = Children::make();
    c->owned = std::make_unique<Children::Keys>();
    size_t bytes = 0;
    for (const auto& entry : children) bytes += entry.first.size();
    c->owned->text.reserve(bytes);
    c->owned->ends.reserve(children.size());
    c->capacity = static_cast<uint32_t>(children.size());
    c->nodes = static_cast<Node*>(::operator new(c->capacity * sizeof(Node)));
    for (auto& [key, node] : children) {
        c->owned->text += key;
        c->owned->ends.push_back(static_cast<uint32_t>(c->owned->text.size()));
        new (c->nodes + c->count++) Node(std::move(node));
    }
    c->pointAtOwnKeys();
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

// KeyOrder, without reading either key as an integer when neither can be one
// (no sign and no digit first), as with nearly every key of an object.
inline bool keyBefore(std::string_view a, std::string_view b) {
    auto word = [](std::string_view k) {
        auto c = static_cast<unsigned char>(k.front());
        return c != '-' && (c < '0' || c > '9');
    };
    if (word(a) && word(b)) return a < b;
    return KeyOrder{}(a, b);
}

// isValidKey, telling the common key (printable ASCII without . $ # [ ] /)
// in one look per byte; anything else gets the full check.
bool validKey(std::string_view key) {
    static constexpr auto plain = [] {
        std::array<bool, 256> table{};
        for (int c = 0x20; c < 0x7F; ++c) table[c] = true;
        for (char c : std::string_view(".$#[]/")) table[static_cast<unsigned char>(c)] = false;
        return table;
    }();
    if (key.empty() || key.size() > maxKeyBytes) return false;
    for (char c : key) {
        if (!plain[static_cast<unsigned char>(c)]) return isValidKey(key);
    }
    return true;
}

// Builds nodes from simdjson's parsed document in one pass over its tape, the
// open lists and objects on a stack of its own. Each tape word has its type
// in the top byte: '[' and '{' hold the index just past their closing word in
// the low 32 bits, a string the offset of its 4-byte length and bytes in the
// document's string buffer, a 64-bit number its value in the next word.
struct Loader {
    using Bits = NodeBuilder::Bits;

    // A value built but not yet placed in its parent, with where it goes
    // there: its key, or its place in the list.
    struct Entry {
        Bits bits;
        const char* key;
        uint32_t keySize;
        uint32_t index;

        std::string_view name() const { return {key, keySize}; }
    };

    // A list or object whose children are being gathered; its own entry is
    // the one just before its first child.
    struct Open {
        size_t first;
        bool object;
        bool holes;       // list: an entry stored nothing
        uint32_t items;   // list: entries so far, stored or not
        size_t pending;   // bytes of its children's long strings
        size_t keyBytes;  // object: bytes of the keys of its children that store something
    };

    std::string problem;
    // The values of every open parent, innermost last. An object's child that
    // stores nothing stays as an empty entry: it still overrides an earlier
    // child of the same key.
    std::unique_ptr<Entry[]> entries;
    size_t used = 0;
    size_t capacity = 0;
    std::vector<Open> opens;
    Open* top = nullptr;  // the innermost open parent, or none at the root
    std::vector<uint32_t> rank;

    ~Loader() {
        for (size_t i = 0; i < used; ++i) NodeBuilder::drop(entries[i].bits);
    }

    bool fail(std::string why) {
        if (problem.empty()) problem = std::move(why);
        return false;
    }

    [[gnu::noinline]] void grow() {
        size_t more = capacity ? capacity * 2 : 1024;
        auto bigger = std::make_unique_for_overwrite<Entry[]>(more);
        if (used) std::memcpy(bigger.get(), entries.get(), used * sizeof(Entry));
        entries = std::move(bigger);
        capacity = more;
    }

    // `entry` (the last) stores nothing.
    void nothing(Entry& entry) {
        entry.bits = Bits{};
        if (top && !top->object) {
            top->holes = true;
            --used;
        }
    }

    // `entry` (the last) stores something.
    void stored(const Entry& entry) {
        if (top && top->object) top->keyBytes += entry.keySize;
    }

    // The children of an object in key order, the last of repeated keys
    // kept, those that store nothing left out: their places from `first`,
    // or nullptr when they stand in order already.
    const uint32_t* order(const Open& open, size_t count, size_t& kept, size_t& keyBytes) {
        const Entry* e = entries.get() + open.first;
        bool sorted = true;
        kept = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i && !keyBefore(e[i - 1].name(), e[i].name())) {
                sorted = false;
                break;
            }
            kept += e[i].bits.kind != Node::Kind::Empty;
        }
        if (sorted) return nullptr;
        rank.resize(count);
        for (uint32_t i = 0; i < count; ++i) rank[i] = i;
        std::stable_sort(rank.begin(), rank.end(), [&](uint32_t x, uint32_t y) { return keyBefore(e[x].name(), e[y].name()); });
        kept = 0;
        keyBytes = 0;
        for (size_t i = 0; i < count; ++i) {
            uint32_t at = rank[i];
            if (i + 1 < count && e[rank[i + 1]].name() == e[at].name()) {
                // A later child of the same key follows and wins.
                NodeBuilder::drop(e[at].bits);
                continue;
            }
            if (e[at].bits.kind == Node::Kind::Empty) continue;
            keyBytes += e[at].keySize;
            rank[kept++] = at;
        }
        return rank.data();
    }

    // Makes the innermost open parent a node: its children, their keys
    // (unless a list has no hole) and their long strings in one block.
    void close() {
        Open open = opens.back();
        opens.pop_back();
        top = opens.empty() ? nullptr : &opens.back();
        const Entry* e = entries.get() + open.first;
        size_t count = used - open.first;
        size_t kept = count;
        size_t keyBytes = open.keyBytes;
        const uint32_t* ranks = open.object ? order(open, count, kept, keyBytes) : nullptr;
        used = open.first;
        Entry& self = entries[open.first - 1];
        if (kept == 0) {
            nothing(self);
            return;
        }
        bool dense = !open.object && !open.holes && open.items <= denseLimit;
        if (!dense && !open.object) {
            // Room for the digits of every index up to the last.
            uint64_t last = e[count - 1].index;
            keyBytes = 0;
            for (uint64_t width = 1, from = 0, to = 10; from <= last; ++width, from = to, to *= 10) {
                keyBytes += (std::min(last + 1, to) - from) * width;
            }
        }
        size_t endBytes = dense ? 0 : kept * sizeof(uint32_t);
        size_t stringBytes = open.pending ? open.pending + NodeBuilder::copySlack : 0;
        Node::Children* c = Node::Children::make(kept * sizeof(Node) + endBytes + keyBytes + stringBytes);
        Node* nodes = reinterpret_cast<Node*>(c->tail());
        auto* ends = reinterpret_cast<uint32_t*>(nodes + kept);
        char* keyStart = reinterpret_cast<char*>(ends) + endBytes;
        char* key = keyStart;
        char* block = keyStart + keyBytes;
        c->nodes = nodes;
        c->count = static_cast<uint32_t>(kept);
        if (dense) {
            c->keyText = indexKeys().text.data();
            c->keyEnds = indexKeys().ends.data();
            for (size_t k = 0; k < kept; ++k) NodeBuilder::settle(nodes + k, e[k].bits, block);
        } else if (!open.object) {
            c->keyText = keyStart;
            c->keyEnds = ends;
            for (size_t k = 0; k < kept; ++k) {
                NodeBuilder::settle(nodes + k, e[k].bits, block);
                key = std::to_chars(key, keyStart + keyBytes, e[k].index).ptr;
                ends[k] = static_cast<uint32_t>(key - keyStart);
            }
        } else {
            c->keyText = keyStart;
            c->keyEnds = ends;
            for (size_t i = 0, k = 0; k < kept; ++i) {
                const Entry& child = e[ranks ? ranks[i] : i];
                if (child.bits.kind == Node::Kind::Empty) continue;
                NodeBuilder::settle(nodes + k, child.bits, block);
                std::memcpy(key, child.key, child.keySize);
                key += child.keySize;
                ends[k++] = static_cast<uint32_t>(key - keyStart);
            }
        }
        self.bits = NodeBuilder::parent(c);
        stored(self);
    }

    const uint64_t* tape = nullptr;
    const uint8_t* strings = nullptr;

    static char type(uint64_t word) { return static_cast<char>(word >> 56); }
    std::string_view string(uint64_t word) const {
        const uint8_t* at = strings + (word & 0x00FFFFFFFFFFFFFFull);
        uint32_t size;
        std::memcpy(&size, at, sizeof size);
        return std::string_view(reinterpret_cast<const char*>(at + sizeof size), size);
    }

    // A list of leaves only, without holes and short enough to keep no keys
    // (nearly every list of the catalogue), from its '[' at `start` to just
    // before `end`: built straight into its block, the tape read twice (once
    // to size the block) rather than its entries waiting on the stack.
    // False, having built nothing, for any other list.
    bool flatList(size_t start, size_t end, Bits& out) {
        size_t count = 0;
        size_t pending = 0;
        for (size_t j = start + 1; j + 1 < end; ++count) {
            uint64_t word = tape[j];
            switch (type(word)) {
                case '"': {
                    size_t size = string(word).size();
                    pending += size > 8 ? size : 0;
                    ++j;
                    break;
                }
                case 'l':
                case 'u': j += 2; break;
                case 'd': {
                    double number;
                    std::memcpy(&number, &tape[j + 1], sizeof number);
                    if (!std::isfinite(number)) return false;
                    j += 2;
                    break;
                }
                case 't':
                case 'f': ++j; break;
                default: return false;  // a hole, or a list or an object inside
            }
        }
        if (count > denseLimit) return false;
        size_t stringBytes = pending ? pending + NodeBuilder::copySlack : 0;
        Node::Children* c = Node::Children::make(count * sizeof(Node) + stringBytes);
        Node* nodes = reinterpret_cast<Node*>(c->tail());
        char* block = reinterpret_cast<char*>(nodes + count);
        c->nodes = nodes;
        c->count = static_cast<uint32_t>(count);
        c->keyText = indexKeys().text.data();
        c->keyEnds = indexKeys().ends.data();
        Node* node = nodes;
        for (size_t j = start + 1; j + 1 < end; ++node) {
            uint64_t word = tape[j];
            switch (type(word)) {
                case '"': {
                    std::string_view text = string(word);
                    NodeBuilder::settle(node, NodeBuilder::anyString(text.data(), static_cast<uint32_t>(text.size())), block);
                    ++j;
                    break;
                }
                case 'l': {
                    int64_t number;
                    std::memcpy(&number, &tape[j + 1], sizeof number);
                    NodeBuilder::settle(node, NodeBuilder::integer(number), block);
                    j += 2;
                    break;
                }
                case 'u':
                    NodeBuilder::settle(node, NodeBuilder::take(Node::unsignedInteger(tape[j + 1])), block);
                    j += 2;
                    break;
                case 'd': {
                    double number;
                    std::memcpy(&number, &tape[j + 1], sizeof number);
                    NodeBuilder::settle(node, NodeBuilder::take(Node::number(number)), block);
                    j += 2;
                    break;
                }
                default:
                    NodeBuilder::settle(node, NodeBuilder::boolean(type(word) == 't'), block);
                    ++j;
                    break;
            }
        }
        out = NodeBuilder::parent(c);
        return true;
    }

    bool load(const simdjson::dom::document& document, size_t depthLeft, Node& out) {
        tape = document.tape.get();
        strings = document.string_buf.get();
        // The root value sits after the root word; the walk ends where it does.
        size_t i = 1;
        do {
            uint64_t word = tape[i];
            char kind = type(word);
            if (kind == ']' || kind == '}') {
                close();
                ++i;
                continue;
            }
            if (used == capacity) grow();
            Entry& entry = entries[used++];
            entry = Entry{};
            if (top && top->object) {
                std::string_view key = string(word);
                if (!validKey(key)) return fail("key \"" + std::string(key) + "\" " + keyProblem(key));
                entry.key = key.data();
                entry.keySize = static_cast<uint32_t>(key.size());
                word = tape[++i];
                kind = type(word);
            } else if (top) {
                entry.index = top->items++;
            }
            switch (kind) {
                case '[':
                case '{':
                    if (opens.size() >= depthLeft) return fail(nestedTooDeep);
                    if (static_cast<uint32_t>(word) == i + 2) {
                        // An empty list or object stores nothing (the catalogue has three a grid).
                        nothing(entry);
                        i += 2;
                    } else if (kind == '[' && flatList(i, static_cast<uint32_t>(word), entry.bits)) {
                        stored(entry);
                        i = static_cast<uint32_t>(word);
                    } else {
                        opens.push_back(Open{used, kind == '{', false, 0, 0, 0});
                        top = &opens.back();
                        ++i;
                    }
                    continue;
                case '"': {
                    std::string_view text = string(word);
                    auto size = static_cast<uint32_t>(text.size());
                    if (size <= 8) {
                        entry.bits = NodeBuilder::shortString(text.data(), size);
                    } else if (top) {
                        entry.bits = NodeBuilder::borrow(text.data(), size);
                        top->pending += size;
                    } else {
                        entry.bits = NodeBuilder::take(Node::string(text));
                    }
                    ++i;
                    break;
                }
                case 'l': {
                    int64_t value;
                    std::memcpy(&value, &tape[i + 1], sizeof value);
                    entry.bits = NodeBuilder::integer(value);
                    i += 2;
                    break;
                }
                case 'u':
                    entry.bits = NodeBuilder::take(Node::unsignedInteger(tape[i + 1]));
                    i += 2;
                    break;
                case 'd': {
                    double value;
                    std::memcpy(&value, &tape[i + 1], sizeof value);
                    if (!std::isfinite(value)) return fail("holds a number out of range");
                    entry.bits = NodeBuilder::take(Node::number(value));
                    i += 2;
                    break;
                }
                case 't':
                case 'f':
                    entry.bits = NodeBuilder::boolean(kind == 't');
                    ++i;
                    break;
                default:  // null
                    nothing(entry);
                    ++i;
                    continue;
            }
            stored(entry);
        } while (top);
        NodeBuilder::place(out, entries[0].bits);
        used = 0;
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
    auto error = parser.parse(text).error();
    if (error) {
        out.problem = parseProblem(error);
        return out;
    }
    Loader loader;
    Node node;
    if (!loader.load(parser.doc, depthLeft, node)) {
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
