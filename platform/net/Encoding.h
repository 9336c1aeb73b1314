// Text encodings for requests: percent-encoding, form bodies, base64url, and masking secrets in URLs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sahm::net {

// RFC 3986 percent-encoding: everything but unreserved characters is escaped.
std::string urlEncode(std::string_view text);
// Reverses urlEncode; '+' becomes a space as in form bodies. Nothing on a broken escape.
std::optional<std::string> urlDecode(std::string_view text);

using FormFields = std::vector<std::pair<std::string, std::string>>;
// application/x-www-form-urlencoded, in the order given.
std::string formEncode(const FormFields& fields);
// Splits "a=1&b=2" (the query of a URL or a form body); fields that do not decode are skipped.
FormFields formDecode(std::string_view text);
// The first value of `name` in a decoded form or query.
std::optional<std::string> formValue(const FormFields& fields, std::string_view name);

// Base64 with the URL alphabet and no padding (JWT segments, PKCE).
std::string base64UrlEncode(std::string_view bytes);
// Accepts padding or none; nothing on a character outside the alphabet.
std::optional<std::string> base64UrlDecode(std::string_view text);

std::string hexEncode(std::string_view bytes);
std::optional<std::string> hexDecode(std::string_view text);

// The URL with the values of query parameters that carry credentials (auth, key,
// token, access_token, id_token, refresh_token, code) and any fragment replaced by
// "***", and control characters by "?", for logs.
std::string maskSecrets(std::string_view url);

}  // namespace sahm::net
