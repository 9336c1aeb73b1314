/*
 * Converts text and bytes to and from the forms used in addresses: percent-encoding, form fields,
 * base64url and hex, and hides secrets in addresses meant for the log. The functions keep no
 * state. Single-value decoders return nullopt for malformed input, while the form decoder drops
 * just the bad pair.
 */
#include "platform/net/Encoding.h"

#include <array>
#include <cctype>

namespace sahm::net {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr char lowerHexDigits[] = "0123456789abcdef";
constexpr char base64UrlAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes unsigned char because isalnum is undefined for negative values, which a plain char above
// 0x7F can be.
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSecretName(std::string_view name) {
    // Names are compared whole and in lower case, so entries must be lower case; the array's size
    // has to grow with the list.
    static constexpr std::array<std::string_view, 7> secrets = {
        "auth", "key", "token", "access_token", "id_token", "refresh_token", "code"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view s : secrets)
        if (lower == s) return true;
    return false;
}

}  // namespace

std::string urlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // As a signed char, a byte above 0x7F would give a negative index into the digits. The two
        // bytes C3 A9 come out as %C3%A9.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A plus sign means a space, as in form data; a real plus arrives as %2B, which is how
        // urlEncode writes it. urlEncode itself writes a space as %20, and both forms decode
        // alike.
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must exist: "%41" passes with i = 0 and size 3, "%4" is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string formEncode(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Works even if the first field is empty, since its equals sign is already in the output.
        if (!out.empty()) out += '&';
        out += urlEncode(name);
        out += '=';
        out += urlEncode(value);
    }
    return out;
}

FormFields formDecode(std::string_view text) {
    FormFields fields;
    size_t start = 0;
    // The loop also runs with start equal to the size, where substr is still valid and gives an
    // empty pair. "a=1&&b" yields a with "1" and b with an empty value; the empty pair between
    // them is skipped.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Splitting comes before decoding, so an encoded & or = stays part of its name or
            // value. Only the first equals sign splits.
            auto name = urlDecode(pair.substr(0, eq));
            auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                                      : urlDecode(pair.substr(eq + 1));
            if (name && value) fields.emplace_back(std::move(*name), std::move(*value));
        }
        start = end + 1;
    }
    return fields;
}

std::optional<std::string> formValue(const FormFields& fields, std::string_view name) {
    // With duplicate names the first one wins.
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return std::nullopt;
}

std::string base64UrlEncode(std::string_view bytes) {
    std::string out;
    // This is the length with padding, so it is enough for the unpadded output too.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Going through unsigned char keeps a high byte from sign-extending over its neighbours when
    // the three are joined.
    auto byte = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += base64UrlAlphabet[(v >> 18) & 63];
        out += base64UrlAlphabet[(v >> 12) & 63];
        out += base64UrlAlphabet[(v >> 6) & 63];
        out += base64UrlAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    // One byte fills two characters and two bytes fill three, with zero bits at the end and no
    // padding. The single byte FF gives "_w".
    if (rest == 1) {
        unsigned v = byte(i) << 16;
        out += base64UrlAlphabet[(v >> 18) & 63];
        out += base64UrlAlphabet[(v >> 12) & 63];
    } else if (rest == 2) {
        unsigned v = byte(i) << 16 | byte(i + 1) << 8;
        out += base64UrlAlphabet[(v >> 18) & 63];
        out += base64UrlAlphabet[(v >> 12) & 63];
        out += base64UrlAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // One character left over carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-') v = 62;
        else if (c == '_') v = 63;
        else return std::nullopt;
        // Older bits may shift out at the top harmlessly: at most 12 are still wanted at this
        // point. For "_w" the 12 bits are FF0; the upper eight give FF and the last four are
        // dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string hexEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        out += lowerHexDigits[c >> 4];
        out += lowerHexDigits[c & 0xF];
    }
    return out;
}

std::optional<std::string> hexDecode(std::string_view text) {
    // Each byte needs two digits; empty text decodes to an empty string, not to a failure.
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hexValue(text[i]);
        int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string maskSecrets(std::string_view url) {
    // The fragment is cut off first, because a question mark after the # does not start a query.
    // "/cb?code=7&x=1#t" becomes "/cb?code=***&x=1#***".
    size_t fragment = url.find('#');
    std::string_view beforeFragment = url.substr(0, fragment);
    size_t query = beforeFragment.find('?');
    // Keeps the question mark when there is a query; otherwise npos takes everything before the
    // fragment.
    std::string out(beforeFragment.substr(0, query == std::string_view::npos ? query : query + 1));
    if (query != std::string_view::npos) {
        std::string_view params = beforeFragment.substr(query + 1);
        size_t start = 0;
        while (start <= params.size()) {
            size_t end = params.find('&', start);
            if (end == std::string_view::npos) end = params.size();
            std::string_view pair = params.substr(start, end - start);
            size_t eq = pair.find('=');
            std::string_view rawName = pair.substr(0, eq);
            // The name is decoded for the comparison only, so "%6Bey=1" is recognised as key. One
            // that cannot be decoded is compared as it stands.
            auto name = urlDecode(rawName);
            if (eq != std::string_view::npos && isSecretName(name ? *name : std::string(rawName))) {
                out += rawName;
                out += "=***";
            } else {
                out += pair;
            }
            // Separators are copied just where they stood, so empty pairs and a trailing &
            // survive.
            if (end < params.size()) out += '&';
            start = end + 1;
        }
    }
    // A fragment can carry tokens too (implicit grants), so it is never shown.
    if (fragment != std::string_view::npos) out += "#***";
    // Control characters would let an address forge lines of its own in the log.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace sahm::net
