// Profiles made from a display name and an e-mail, signed with a secret kept on this machine.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sahm::auth {

// A signed-in player as every provider hands it over.
struct User {
    std::string id, displayName, email, photoUrl, idToken, refreshToken;
    std::chrono::system_clock::time_point expiresAt;
};

// Issues and checks the tokens of the local provider, in-process for offline play
// and inside sahm-db for a LAN. A player's id depends only on the secret and the
// lower-cased e-mail, so signing in again finds the same progress, and so does a
// profile that the server's owner has reset for a player's new device.
class LocalProfileAuthority {
public:
    explicit LocalProfileAuthority(std::string secret);

    // Reads the secret from `secretPath`, or makes a new random one and stores it
    // readable by its owner only. Nothing when the file is unreadable or damaged:
    // a replaced secret would give every player a new id and orphan their progress.
    static std::optional<LocalProfileAuthority> loadOrCreate(const std::string& secretPath);

    // The e-mail is trimmed and lower-cased; an empty display name falls back to
    // the part of the e-mail before '@'. The token carries the id and its expiry.
    User signIn(std::string_view displayName, std::string_view email,
                std::chrono::seconds ttl = std::chrono::hours(1)) const;

    // The id carried by a token that this authority signed and that has not expired.
    std::optional<std::string> verify(std::string_view token) const;

    // The id a given e-mail maps to.
    std::string idFor(std::string_view email) const;

private:
    std::string sign(std::string_view data) const;

    std::string secret_;
};

// Trimmed, ASCII lower-cased e-mail (letters outside ASCII pass unchanged).
std::string normalizeEmail(std::string_view email);

// Why a profile cannot be made: "INVALID_EMAIL" (no mailbox@domain shape, control
// characters, longer than 254 bytes) or "INVALID_DISPLAY_NAME" (control characters,
// longer than 100 bytes); empty when it can. Both the game and sahm-db apply it.
std::string_view profileProblem(std::string_view displayName, std::string_view email);

// What a problem of profileProblem means, for a player or a client's developer.
std::string_view profileProblemText(std::string_view problem);

// The field of a local sign-in that carries the profile's secret: answered once, when
// the server makes it at an e-mail's first sign-in, and presented at every later one.
inline constexpr const char* profileSecretField = "profileSecret";

// `count` bytes from the system's cryptographic random source; nothing when it fails.
std::optional<std::string> randomBytes(size_t count);

}  // namespace sahm::auth
