// Access rules in the hosted database's rules form: who may read and write which node.
#pragma once

#include "platform/db/Path.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sahm::db {

// {"rules": {".read": ..., ".write": ..., "key": {...}, "$var": {...}}}.
// A grant at a node covers everything under it; nothing is granted that no
// rule on the way down grants. Expressions may use true, false, null, quoted
// strings, auth, auth.uid, $variables of the path, === !== == != ! && || and
// parentheses; ".validate" and ".indexOn" are accepted and not enforced.
class Rules {
public:
    struct Rule;

    // Nothing when the text is not such a rules object; `problem` says why.
    static std::optional<Rules> parse(std::string_view text, std::string* problem = nullptr);
    // Every node readable and writable by anyone: an in-process tree of one player.
    static Rules openAccess();

    // `uid` is the signed-in user, or nothing for a visitor.
    bool canRead(const Path& path, const std::optional<std::string>& uid) const;
    bool canWrite(const Path& path, const std::optional<std::string>& uid) const;

private:
    bool allows(const Path& path, const std::optional<std::string>& uid, bool write) const;

    std::shared_ptr<const Rule> root_;
};

}  // namespace sahm::db
