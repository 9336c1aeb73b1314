// Proof Key for Code Exchange (S256) and the random state of an authorization request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sahm::signin {

struct Pkce {
    std::string verifier;   // 43 characters of base64url from 32 random bytes
    std::string challenge;  // base64url(SHA-256(verifier))
};

Pkce makePkce();
std::string pkceChallenge(std::string_view verifier);

// `bytes` random bytes as base64url; the state that ties a redirect to its request.
std::string randomUrlToken(size_t bytes = 16);

}  // namespace sahm::signin
