// Database paths made of checked keys, and the order in which children are listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sahm::db {

// The longest key the hosted database stores, in bytes.
inline constexpr size_t maxKeyBytes = 768;

// Why the hosted database would refuse `key`, or an empty text when it takes it:
// empty, longer than 768 bytes, not UTF-8, or holding . $ # [ ] / or an ASCII
// control character.
std::string keyProblem(std::string_view key);
inline bool isValidKey(std::string_view key) { return keyProblem(key).empty(); }

// Keys that read as 32-bit integers come first, by value (a shorter spelling
// first when two are equal, "3" before "03"); then every other key by code point.
struct KeyOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// The index a list entry is stored under: a non-negative integer written
// without leading zeros.
std::optional<uint32_t> listIndex(std::string_view key);

// A node's place in the tree: the keys from the root down, each one checked.
class Path {
public:
    Path() = default;

    // "a/b", "/a/b/" and "" (the root) all parse; any segment that is not a
    // valid key makes the whole path fail, with the reason in `problem`.
    static std::optional<Path> parse(std::string_view slashPath, std::string* problem = nullptr);

    // The key must already be valid (see keyProblem).
    Path child(std::string key) const;
    Path prefix(size_t count) const;
    Path parent() const { return prefix(keys_.empty() ? 0 : keys_.size() - 1); }

    const std::vector<std::string>& keys() const { return keys_; }
    size_t size() const { return keys_.size(); }
    bool isRoot() const { return keys_.empty(); }
    const std::string& operator[](size_t i) const { return keys_[i]; }
    // The last key, or "" for the root.
    std::string key() const { return keys_.empty() ? std::string() : keys_.back(); }

    // True when `other` is this node or lies under it.
    bool contains(const Path& other) const;
    // The keys of `inner` below this path; `inner` must lie at or under it.
    Path below(const Path& inner) const;
    Path joined(const Path& tail) const;

    // "/a/b", and "/" for the root.
    std::string str() const;

    bool operator==(const Path& other) const = default;

private:
    std::vector<std::string> keys_;
};

}  // namespace sahm::db
