// A test's own database client, read from and written to while the game runs:
// `until` steps the test's game instances until the answer is in.
#pragma once

#include "platform/db/Database.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sahm::test {

using StepUntil = std::function<bool(const std::function<bool()>&)>;

// The node as the database holds it now; an empty snapshot if no answer came.
inline db::Snapshot readStepping(db::Database& client, const std::string& path, const StepUntil& until) {
    auto result = std::make_shared<std::optional<db::ReadResult>>();
    client.at(path).get([result](const db::ReadResult& r) { *result = r; });
    until([&] { return result->has_value(); });
    return result->has_value() ? (*result)->snapshot : db::Snapshot{};
}

inline void writeStepping(db::Database& client, const std::string& path, const std::string& json, const StepUntil& until) {
    auto done = std::make_shared<bool>(false);
    client.at(path).setJson(json, [done](const db::WriteResult&) { *done = true; });
    until([&] { return *done; });
}

}  // namespace sahm::test
