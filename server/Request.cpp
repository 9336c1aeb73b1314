/*
 * Turns a request target into a node path with its query fields, and judges a value before it is
 * written. parseTarget() cuts off the query, picks out the sign-in path, then decodes and checks
 * the rest key by key. checkWrite() takes such a path and runs the value, or each child of a
 * merge, through db::store with the depth that remains, using only its verdict. Neither keeps
 * state between calls.
 */
#include "server/Request.h"

#include "platform/net/Encoding.h"

#include <algorithm>

namespace sahm::server {

using db::Json;
using db::Path;

namespace {

// Where a value of this many keys' depth may still nest, or nothing when even a leaf is too deep.
std::optional<size_t> depthLeft(size_t keys) {
    // Tested before subtracting, since size_t would wrap to a huge allowance. At exactly maxDepth
    // keys the answer is 0, which still differs from nothing.
    if (keys > db::maxDepth) return std::nullopt;
    return db::maxDepth - keys;
}

const std::string tooDeep = "is deeper than " + std::to_string(db::maxDepth) + " levels";

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist: in "a%2" the '%' is at 1 and 1 + 2 reaches the size 3, so it is
        // refused, while "%2F" passes and gives 2 * 16 + 15 = 47, a '/'.
        if (i + 2 >= text.size()) return std::nullopt;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

Target parseTarget(std::string_view target) {
    Target out;
    size_t question = target.find('?');
    // Without a '?' the position is npos, and substr then takes the whole target.
    std::string_view rawPath = target.substr(0, question);
    if (question != std::string_view::npos) {
        auto fields = net::formDecode(target.substr(question + 1));
        out.auth = net::formValue(fields, "auth");
        out.silent = net::formValue(fields, "print") == std::optional<std::string>("silent");
    }
    if (rawPath == "/auth/local") {
        out.signIn = true;
        return out;
    }
    constexpr std::string_view suffix = ".json";
    // The size test comes before the subtraction, which would otherwise wrap for a target shorter
    // than ".json".
    if (rawPath.empty() || rawPath.front() != '/' || rawPath.size() < suffix.size() ||
        rawPath.substr(rawPath.size() - suffix.size()) != suffix) {
        out.notFound = true;
        return out;
    }
    rawPath.remove_suffix(suffix.size());
    Path path;
    // Split before decoding: an escaped '/' stays inside its key and makes it invalid.
    size_t start = 1;
    // "/a/b.json" is now "/a/b" and yields the keys a and b. "/.json" leaves "/", whose single
    // empty last segment is skipped, so the path stays the root; a trailing slash is skipped the
    // same way. An empty segment elsewhere goes to db::keyProblem like any key.
    while (start <= rawPath.size()) {
        size_t end = rawPath.find('/', start);
        if (end == std::string_view::npos) end = rawPath.size();
        std::string_view segment = rawPath.substr(start, end - start);
        bool last = end == rawPath.size();
        if (!(segment.empty() && last)) {
            // Tested before the key is added, so a path of exactly maxDepth keys is still
            // accepted.
            if (path.size() == db::maxDepth) {
                out.problem = "Invalid path: " + tooDeep;
                return out;
            }
            auto key = percentDecode(segment);
            std::string why = key ? db::keyProblem(*key) : "has a broken escape";
            if (!why.empty()) {
                out.problem = "Invalid path: key " + why;
                return out;
            }
            path = path.child(std::move(*key));
        }
        start = end + 1;
    }
    out.path = std::move(path);
    return out;
}

// `targets` is left alone for a PUT. A merge that fails may leave it partly filled, so use it only
// after an empty answer.
std::string checkWrite(const Path& path, const Json& value, bool merge, std::vector<Path>& targets) {
    if (!merge) {
        auto left = depthLeft(path.size());
        if (!left) return "Invalid data; the path " + tooDeep;
        auto stored = db::store(value, *left);
        return stored.problem.empty() ? std::string() : "Invalid data; the value " + stored.problem;
    }
    if (!value.is_object()) return "Invalid data; a PATCH needs a JSON object";
    targets.clear();
    std::vector<Path> relatives;
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string why;
        // A merge key may itself be a path: "a/b" replaces the grandchild b and leaves its
        // siblings. Its keys count towards the depth along with those of `path`.
        auto rel = Path::parse(it.key(), &why);
        if (!rel || rel->isRoot()) return "Invalid data; " + (rel ? std::string("an empty child path") : why);
        auto left = depthLeft(path.size() + rel->size());
        if (!left) return "Invalid data; the path \"" + it.key() + "\" " + tooDeep;
        auto stored = db::store(it.value(), *left);
        if (!stored.problem.empty()) return "Invalid data; the value of \"" + it.key() + "\" " + stored.problem;
        relatives.push_back(*rel);
        targets.push_back(path.joined(*rel));
    }
    // Sorted, a path lies under another only if it lies under the one just
    // before it: one pass instead of comparing every pair.
    std::sort(relatives.begin(), relatives.end(), [](const Path& a, const Path& b) { return a.keys() < b.keys(); });
    // Children "a", "a/b" and "c" fail at i = 1, because replacing both a and a/b would make the
    // result depend on their order. An empty object has no pairs and passes with no targets.
    for (size_t i = 1; i < relatives.size(); ++i) {
        if (relatives[i - 1].contains(relatives[i])) {
            return "Invalid data; \"" + relatives[i].str().substr(1) + "\" overlaps another path";
        }
    }
    return {};
}

}  // namespace sahm::server
