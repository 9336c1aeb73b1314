/*
 * Issues and checks signed profile tokens made of three base64url parts: header, claims and an
 * HMAC-SHA256 over the first two. One secret keys both the player ids and the token signatures. On
 * sign-in the e-mail is normalized and hashed into an id, which goes into the claims; verify
 * recomputes the signature before it parses those claims. signIn does not run profileProblem
 * itself, so checking the input is left to its callers.
 */
#include "platform/auth/LocalProfile.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>

namespace sahm::auth {

namespace {

constexpr size_t secretBytes = 32;
// Shorter secrets are refused when read back: they would make tokens guessable.
constexpr size_t minimumSecretBytes = 16;
// Hex digits kept of the 64 that an HMAC-SHA256 gives, so an id carries 112 bits. Another length
// would change the ids of existing players.
constexpr size_t idLength = 28;

// The result is a view into the caller's text and must not outlive it. The casts are needed
// because std::isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

const std::string& tokenHeader() {
    static const std::string header = net::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

}  // namespace

std::string normalizeEmail(std::string_view email) {
    std::string out;
    for (char c : trim(email)) {
        auto u = static_cast<unsigned char>(c);
        out += u < 0x80 ? static_cast<char>(std::tolower(u)) : c;
    }
    return out;
}

std::string_view profileProblem(std::string_view displayName, std::string_view email) {
    auto hasControl = [](std::string_view text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
        return false;
    };
    std::string_view mail = trim(email);
    size_t at = mail.find('@');
    // The tests run left to right, so a missing '@' is ruled out before at + 1 is used. "@b.c"
    // fails on at == 0, "ann@" on at + 1 == size (4 == 4), and "a@b@c" on the second search, which
    // finds another '@' at index 3.
    if (mail.empty() || mail.size() > 254 || hasControl(mail) || at == 0 || at == std::string_view::npos ||
        at + 1 == mail.size() || mail.find('@', at + 1) != std::string_view::npos ||
        mail.find(' ') != std::string_view::npos)
        return "INVALID_EMAIL";
    std::string_view name = trim(displayName);
    // An empty name passes because signIn has a fallback for it. The limit counts bytes, so 51
    // two-byte letters (102 bytes) are too long.
    if (name.size() > 100 || hasControl(name)) return "INVALID_DISPLAY_NAME";
    return {};
}

std::string_view profileProblemText(std::string_view problem) {
    if (problem == "INVALID_EMAIL")
        return "the e-mail needs one @ with a name before it and a domain after it, no blanks or control "
               "characters, and at most 254 bytes";
    if (problem == "INVALID_DISPLAY_NAME") return "the name may hold no control characters and at most 100 bytes";
    return {};
}

std::optional<std::string> randomBytes(size_t count) {
    std::string bytes(count, '\0');
    // On failure the zero-filled buffer is dropped, so it cannot pass for random data.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    return bytes;
}

LocalProfileAuthority::LocalProfileAuthority(std::string secret) : secret_(std::move(secret)) {}

std::optional<LocalProfileAuthority> LocalProfileAuthority::loadOrCreate(const std::string& secretPath) {
    if (files::exists(secretPath)) {
        auto text = files::readFile(secretPath);
        if (!text) {
            Log::error("cannot read the local profile secret " + secretPath);
            return std::nullopt;
        }
        // The stored hex ends with a newline, which trim removes before decoding.
        auto secret = net::hexDecode(trim(*text));
        if (!secret || secret->size() < minimumSecretBytes) {
            Log::error("the local profile secret " + secretPath +
                       " is damaged; local profiles stay off until it is restored or removed");
            return std::nullopt;
        }
        return LocalProfileAuthority(std::move(*secret));
    }

    auto secret = randomBytes(secretBytes);
    if (!secret) {
        Log::error("no random source for a new local profile secret");
        return std::nullopt;
    }
    // The secret is stored before an authority is built from it; otherwise ids and tokens could be
    // issued that no later run could reproduce.
    if (!files::atomicWritePrivate(secretPath, net::hexEncode(*secret) + "\n")) {
        Log::error("cannot store a new local profile secret in " + secretPath);
        return std::nullopt;
    }
    Log::info("made a new local profile secret in " + secretPath);
    return LocalProfileAuthority(std::move(*secret));
}

std::string LocalProfileAuthority::sign(std::string_view data) const {
    return hmacSha256(secret_, data);
}

std::string LocalProfileAuthority::idFor(std::string_view email) const {
    // The "uid:" prefix keeps ids apart from token signatures made with the same secret: the
    // signed part of a token is base64url text and a dot, so it contains no colon.
    return net::hexEncode(sign("uid:" + normalizeEmail(email))).substr(0, idLength);
}

User LocalProfileAuthority::signIn(std::string_view displayName, std::string_view email,
                                   std::chrono::seconds ttl) const {
    using namespace std::chrono;
    User user;
    user.email = normalizeEmail(email);
    user.displayName = std::string(trim(displayName));
    if (user.displayName.empty()) user.displayName = user.email.substr(0, user.email.find('@'));
    user.id = idFor(user.email);

    // Cut to whole seconds first, so that expiresAt and the exp claim name the same instant.
    auto issued = time_point_cast<seconds>(clock::now());
    user.expiresAt = issued + ttl;
    nlohmann::json claims = {{"uid", user.id},
                             {"iat", issued.time_since_epoch().count()},
                             {"exp", (issued + ttl).time_since_epoch().count()}};
    std::string signedPart = tokenHeader() + "." + net::base64UrlEncode(claims.dump());
    user.idToken = signedPart + "." + net::base64UrlEncode(sign(signedPart));
    return user;
}

std::optional<std::string> LocalProfileAuthority::verify(std::string_view token) const {
    size_t first = token.find('.');
    size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view signedPart = token.substr(0, second);
    // The header must match byte for byte, so a token naming another algorithm is refused without
    // its header being parsed.
    if (token.substr(0, first) != tokenHeader()) return std::nullopt;

    auto given = net::base64UrlDecode(token.substr(second + 1));
    std::string expected = sign(signedPart);
    // CRYPTO_memcmp reads expected.size() bytes from both sides, so the sizes must be equal first;
    // its running time does not depend on where the bytes differ.
    if (!given || given->size() != expected.size() ||
        CRYPTO_memcmp(given->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;

    auto payload = net::base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    auto claims = nlohmann::json::parse(*payload, nullptr, false);
    if (!claims.is_object() || !claims.contains("uid") || !claims["uid"].is_string() ||
        !claims.contains("exp") || !claims["exp"].is_number_integer())
        return std::nullopt;

    auto now = std::chrono::duration_cast<std::chrono::seconds>(clock::now().time_since_epoch()).count();
    // A token runs out at exp itself: issued at 1000 with a ttl of 3600, it is accepted at 4599
    // and refused at 4600.
    if (now >= claims["exp"].get<long long>()) return std::nullopt;
    auto uid = claims["uid"].get<std::string>();
    if (uid.empty()) return std::nullopt;
    return uid;
}

}  // namespace sahm::auth
