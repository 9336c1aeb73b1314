// The signed-in player's database token, refreshed before it runs out.
#pragma once

#include "platform/auth/AuthService.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sahm::auth {

// What the database client asks for the token it sends with each request.
class TokenProvider {
public:
    virtual ~TokenProvider() = default;
    // The current token, or nothing when nobody is signed in or the token has run
    // out and cannot be renewed. May wait for a refresh: call it off the frame thread.
    virtual std::optional<std::string> databaseToken() = 0;
};

// Keeps the user of the last sign-in and renews its token through the service that
// signed it in, `margin` before it expires, so a request never leaves with a token
// that runs out on the way. Safe to use from any thread.
class SessionTokenProvider final : public TokenProvider {
public:
    explicit SessionTokenProvider(std::shared_ptr<AuthService> service,
                                  std::chrono::seconds margin = std::chrono::minutes(5));

    // After a sign-in (the user) or a sign-out (nothing).
    void setUser(std::optional<User> user);
    std::optional<User> user() const;

    std::optional<std::string> databaseToken() override;

private:
    std::shared_ptr<AuthService> service_;
    std::chrono::seconds margin_;
    // Held across a refresh, so callers that find the token due wait for one refresh.
    std::mutex refreshMutex_;
    mutable std::mutex stateMutex_;
    std::optional<User> user_;
    // Bumped by setUser, so a refresh that straddles a sign-out is thrown away.
    unsigned generation_ = 0;
    std::chrono::system_clock::time_point retryAfter_{};
};

}  // namespace sahm::auth
