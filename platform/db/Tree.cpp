#include "platform/db/Tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sahm::db {

namespace {

// Integral doubles read back as integers, as the hosted database returns them.
Json leafValue(const Json& value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0) {
            return Json(static_cast<int64_t>(d));
        }
    }
    return value;
}

// Deepest bracket nesting of JSON text, strings skipped; stops counting past `limit`.
size_t nesting(std::string_view text, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

Json chainAround(const Path& rel, size_t start, Json inner) {
    for (size_t i = rel.size(); i > start; --i) {
        Json outer = Json::object();
        outer[rel[i - 1]] = std::move(inner);
        inner = std::move(outer);
    }
    return inner;
}

void diffChildren(const Node* before, const Node* after, std::vector<ChildChange>& out) {
    static const Node none;
    const Node& a = before ? *before : none;
    const Node& b = after ? *after : none;
    for (const auto& [key, child] : a.children) {
        if (!b.children.count(key)) out.push_back({key, false, text(child.get())});
    }
    for (const auto& [key, child] : b.children) {
        if (!a.children.count(key)) out.push_back({key, true, text(child.get())});
    }
}

}  // namespace

const Node* Node::child(std::string_view key) const {
    auto it = children.find(key);
    return it == children.end() ? nullptr : it->second.get();
}

Stored store(const Json& value, size_t depthLeft) {
    Stored out;
    if (value.is_null()) return out;
    if (value.is_primitive()) {
        if (value.is_binary()) {
            out.problem = "holds binary data";
            return out;
        }
        out.node = std::make_unique<Node>();
        out.node->leaf = leafValue(value);
        return out;
    }
    if (depthLeft == 0) {
        out.problem = "is nested deeper than 32 levels";
        return out;
    }
    auto node = std::make_unique<Node>();
    auto addChild = [&](std::string key, const Json& element) -> bool {
        Stored child = store(element, depthLeft - 1);
        if (!child.problem.empty()) {
            out.problem = std::move(child.problem);
            return false;
        }
        if (child.node) node->children[std::move(key)] = std::move(child.node);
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
    }
    if (!node->children.empty()) out.node = std::move(node);
    return out;
}

std::optional<Json> parseJson(std::string_view text, std::string* problem) {
    if (nesting(text, maxDepth + 1) > maxDepth + 1) {
        if (problem) *problem = "is nested deeper than 32 levels";
        return std::nullopt;
    }
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        if (problem) *problem = "is not valid JSON";
        return std::nullopt;
    }
    return value;
}

Json load(const Node* node) {
    if (!node || node->empty()) return nullptr;
    if (node->children.empty()) return node->leaf;
    bool list = true;
    uint64_t largest = 0;
    for (const auto& [key, child] : node->children) {
        auto index = listIndex(key);
        if (!index) {
            list = false;
            break;
        }
        largest = std::max<uint64_t>(largest, *index);
    }
    if (list && largest < 2 * node->children.size()) {
        Json array = Json::array();
        for (const auto& [key, child] : node->children) {
            size_t index = *listIndex(key);
            while (array.size() < index) array.push_back(nullptr);
            array.push_back(load(child.get()));
        }
        return array;
    }
    Json object = Json::object();
    for (const auto& [key, child] : node->children) object[key] = load(child.get());
    return object;
}

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string text(const Node* node) { return dump(load(node)); }

bool same(const Node* a, const Node* b) {
    bool aEmpty = !a || a->empty();
    bool bEmpty = !b || b->empty();
    if (aEmpty || bEmpty) return aEmpty == bEmpty;
    if (a->leaf != b->leaf || a->children.size() != b->children.size()) return false;
    auto ia = a->children.begin();
    auto ib = b->children.begin();
    for (; ia != a->children.end(); ++ia, ++ib) {
        if (ia->first != ib->first || !same(ia->second.get(), ib->second.get())) return false;
    }
    return true;
}

std::unique_ptr<Node> copy(const Node* node) {
    if (!node) return nullptr;
    auto out = std::make_unique<Node>();
    out->leaf = node->leaf;
    for (const auto& [key, child] : node->children) out->children[key] = copy(child.get());
    return out;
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
            auto it = chain.back()->children.find(path[i]);
            if (it == chain.back()->children.end()) return nullptr;
            chain.push_back(it->second.get());
        }
        auto it = chain.back()->children.find(path.keys().back());
        if (it == chain.back()->children.end()) return nullptr;
        std::unique_ptr<Node> old = std::move(it->second);
        chain.back()->children.erase(it);
        for (size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i) {
            chain[i - 1]->children.erase(path[i - 1]);
        }
        return old;
    }
    Node* node = root_.get();
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        node->leaf = nullptr;
        auto& slot = node->children[path[i]];
        if (!slot) slot = std::make_unique<Node>();
        node = slot.get();
    }
    node->leaf = nullptr;
    auto& slot = node->children[path.keys().back()];
    std::unique_ptr<Node> old = std::move(slot);
    slot = std::move(value);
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
            if (const Node* old = find(path.child(key))) change.before->children[key] = copy(old);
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

std::string version(const Node* node) {
    if (!node || node->empty()) return "null_etag";
    // Two FNV-1a passes with different offsets: 128 bits, so two values of one
    // node never share a version in practice.
    std::string value = text(node);
    unsigned long long a = 14695981039346656037ull, b = 1099511628211ull * 31ull;
    for (unsigned char c : value) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ c) * 1099511628211ull + 0x9E3779B97F4A7C15ull;
    }
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", a, b);
    return out;
}

}  // namespace sahm::db
