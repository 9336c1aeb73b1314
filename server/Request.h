// What sahm-db reads out of a request before it touches the tree: the node a
// target names, its query, and whether a written value may be stored there.
#pragma once

#include "platform/db/Path.h"
#include "platform/db/Tree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sahm::server {

struct Target {
    bool signIn = false;  // the local sign-in exchange
    std::optional<db::Path> path;
    std::string problem;  // a bad path: 400
    bool notFound = false;
    std::optional<std::string> auth;
    bool silent = false;
};

// "/a/b.json?auth=T&print=silent" and the like; a path deeper than the tree
// can go is a problem, as is a key the hosted database refuses.
Target parseTarget(std::string_view target);

// Percent-escapes only: '+' is a plus sign in a path. Nothing for a broken escape.
std::optional<std::string> percentDecode(std::string_view text);

// Whether `value` may be written at `path` (a PUT) or merged there (a PATCH):
// the problem for a 400, or "" when it may. A merge fills `targets` with the
// nodes it replaces. Keys and depth are checked as the hosted database does,
// so that no snapshot ever holds what the server could not load again.
std::string checkWrite(const db::Path& path, const db::Json& value, bool merge, std::vector<db::Path>& targets);

}  // namespace sahm::server
