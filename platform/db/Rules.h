// Access rules in the hosted database's rules form: who may read and write which node, and what may be stored.
#pragma once

#include "platform/db/Path.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sahm::db {

class Node;

// What a rule may look at: the tree as it is and, for a write, the nodes the
// write replaces (a nullptr value removes; no path lies under another).
struct RuleData {
    const Node* root = nullptr;
    struct Replaced {
        Path path;
        const Node* value = nullptr;
    };
    std::vector<Replaced> writes;
};

// {"rules": {".read": ..., ".write": ..., ".validate": ..., "key": {...}, "$var": {...}}}.
// A grant at a node covers everything under it; nothing is granted that no
// rule on the way down grants. A write must also pass every ".validate" on
// the way to the written node and inside the written value, wherever the new
// data is not null. Expressions may use true, false, null, numbers, quoted
// strings, auth, auth.uid, now, $variables of the path, data, newData and
// root with child(), parent(), exists(), val(), hasChild(), hasChildren(),
// isString(), isNumber(), isBoolean(); strings' length, contains(),
// beginsWith(), endsWith(); === !== == != < <= > >= ! && || and parentheses.
// ".indexOn" is accepted and not enforced.
class Rules {
public:
    struct Rule;

    // Nothing when the text is not such a rules object; `problem` says why.
    static std::optional<Rules> parse(std::string_view text, std::string* problem = nullptr);
    // Every node readable and writable by anyone: an in-process tree of one player.
    static Rules openAccess();

    // `uid` is the signed-in user, or nothing for a visitor; `root` the tree.
    bool canRead(const Path& path, const std::optional<std::string>& uid, const Node* root) const;
    // `path` is one of the nodes `data.writes` replaces.
    bool canWrite(const Path& path, const std::optional<std::string>& uid, const RuleData& data) const;

    // For callers without the tree at hand: the node is taken to be absent,
    // and a write to create it (a new value there, nothing else changed).
    bool canRead(const Path& path, const std::optional<std::string>& uid) const;
    bool canWrite(const Path& path, const std::optional<std::string>& uid) const;

private:
    std::shared_ptr<const Rule> root_;
};

}  // namespace sahm::db
