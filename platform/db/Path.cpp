/*
 * Checks, orders and cuts database paths. A slash-separated text is split into keys, each key
 * passes one check of its length, forbidden bytes and UTF-8 form, and the path keeps the keys in a
 * vector from the root down. The other path operations copy or compare that vector without
 * checking it again, so a key handed in directly has to be valid beforehand. Sorting works on the
 * key text alone and treats 32-bit integers as numbers.
 */
#include "platform/db/Path.h"

#include <algorithm>
#include <charconv>

namespace sahm::db {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
size_t utf8SequenceLength(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t length = 0;
    uint32_t value = 0;
    if ((c & 0xE0) == 0xC0) { length = 2; value = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { length = 3; value = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { length = 4; value = c & 0x07; }
    else return 0;
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by sequence length: the smallest value that needs that many bytes. C0 AF decodes to
    // 0x2F with length 2, which is below 0x80, so this second spelling of '/' is refused.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// The value of a key that reads as a 32-bit integer: an optional minus sign
// and digits, as the hosted database's clients sort them.
std::optional<int64_t> integerKey(std::string_view key) {
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // Ten digits fit an int64_t, so the parse below cannot overflow. The 32-bit range is tested
    // after the sign is applied: "-2147483648" counts as an integer, while "2147483648" sorts as
    // text.
    if (digits.size() > 10) return std::nullopt;
    int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return value;
}

}  // namespace

std::string keyProblem(std::string_view key) {
    if (key.empty()) return "is empty";
    if (key.size() > maxKeyBytes) return "is longer than 768 bytes";
    // The index moves by whole UTF-8 sequences, so each test here sees a first byte; continuation
    // bytes are examined by utf8SequenceLength alone.
    for (size_t i = 0; i < key.size();) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        switch (c) {
            case '.': return "holds '.'";
            case '$': return "holds '$'";
            case '#': return "holds '#'";
            case '[': return "holds '['";
            case ']': return "holds ']'";
            case '/': return "holds '/'";
            default: break;
        }
        if (c < 0x20 || c == 0x7F) return "holds a control character";
        size_t length = utf8SequenceLength(key, i);
        if (length == 0) return "is not valid UTF-8";
        i += length;
    }
    return {};
}

// Gives "-1", "2", "10", "a": numbers by value, then text. Equal values such as "3" and "03" still
// need a fixed order, or a sorted container would take them for one key; length decides, then
// bytes, as for "-0" and "00".
bool KeyOrder::operator()(std::string_view a, std::string_view b) const {
    auto ia = integerKey(a);
    auto ib = integerKey(b);
    if (ia && ib) {
        if (*ia != *ib) return *ia < *ib;
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    }
    if (ia) return true;
    if (ib) return false;
    // Byte order of UTF-8 is code point order.
    return a < b;
}

// Ten characters are enough for 4294967295, the largest index. "0" is an index, but "01" and "-1"
// are not.
std::optional<uint32_t> listIndex(std::string_view key) {
    if (key.empty() || key.size() > 10) return std::nullopt;
    if (key.size() > 1 && key.front() == '0') return std::nullopt;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    uint64_t value = 0;
    std::from_chars(key.data(), key.data() + key.size(), value);
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<Path> Path::parse(std::string_view slashPath, std::string* problem) {
    Path path;
    size_t start = 0;
    // The bound is inclusive so that the empty text after a trailing slash gets its turn. For ""
    // that single empty segment is an edge, which leaves the root; in "a//b" the segment at 2
    // touches neither end and fails.
    while (start <= slashPath.size()) {
        size_t end = slashPath.find('/', start);
        if (end == std::string_view::npos) end = slashPath.size();
        std::string_view segment = slashPath.substr(start, end - start);
        bool edge = (start == 0 || end == slashPath.size());
        // A leading or trailing slash is allowed; an empty key in the middle is not.
        if (!(segment.empty() && edge)) {
            std::string why = keyProblem(segment);
            if (!why.empty()) {
                if (problem) *problem = "key \"" + std::string(segment) + "\" " + why;
                return std::nullopt;
            }
            path.keys_.emplace_back(segment);
        }
        start = end + 1;
    }
    return path;
}

Path Path::child(std::string key) const {
    Path out = *this;
    out.keys_.push_back(std::move(key));
    return out;
}

// A count past the end is clamped, so the whole path comes back.
Path Path::prefix(size_t count) const {
    Path out;
    out.keys_.assign(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(std::min(count, keys_.size())));
    return out;
}

// Compares whole keys, so /a contains /a/b but not /ab. The root contains every path.
bool Path::contains(const Path& other) const {
    if (other.keys_.size() < keys_.size()) return false;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] != other.keys_[i]) return false;
    }
    return true;
}

// For /a and /a/b/c this gives /b/c; for two equal paths it gives the root. The iterator
// arithmetic relies on `inner` being at least as long as this path.
Path Path::below(const Path& inner) const {
    Path out;
    out.keys_.assign(inner.keys_.begin() + static_cast<std::ptrdiff_t>(keys_.size()), inner.keys_.end());
    return out;
}

Path Path::joined(const Path& tail) const {
    Path out = *this;
    out.keys_.insert(out.keys_.end(), tail.keys_.begin(), tail.keys_.end());
    return out;
}

std::string Path::str() const {
    if (keys_.empty()) return "/";
    std::string out;
    for (const auto& key : keys_) {
        out += '/';
        out += key;
    }
    return out;
}

}  // namespace sahm::db
