/*
 * Makes the random values and hashes for a sign-in request; makePkce draws the verifier first,
 * since the challenge is computed from that exact string.
 */
#include "platform/signin/Pkce.h"

#include "platform/net/Encoding.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace sahm::signin {

std::string randomUrlToken(size_t bytes) {
    std::string raw(bytes, '\0');
    // Without randomness the whole flow is guessable; better to fail loudly than sign in weakly.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("no random source for sign-in");
    return net::base64UrlEncode(raw);
}

std::string pkceChallenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    // The digest is raw bytes that may contain zeros, so its length is given explicitly instead of
    // being found by a terminator.
    return net::base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

Pkce makePkce() {
    Pkce pkce;
    pkce.verifier = randomUrlToken(32);
    pkce.challenge = pkceChallenge(pkce.verifier);
    return pkce;
}

}  // namespace sahm::signin
