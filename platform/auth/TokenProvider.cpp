/*
 * Hands out a kept token and renews it on demand in the calling thread. refreshMutex_ is taken
 * before stateMutex_, and the state lock is let go during the service call, so setUser and user do
 * not wait for the network. The generation number copied before the call tells afterwards whether
 * the user was changed meanwhile.
 */
#include "platform/auth/TokenProvider.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"

namespace sahm::auth {

namespace {

// After a failed refresh the service is left alone this long; the old token serves meanwhile.
constexpr auto retryPause = std::chrono::seconds(30);

}  // namespace

SessionTokenProvider::SessionTokenProvider(std::shared_ptr<AuthService> service, std::chrono::seconds margin)
    : service_(std::move(service)), margin_(margin) {}

void SessionTokenProvider::setUser(std::optional<User> user) {
    std::lock_guard lock(stateMutex_);
    user_ = std::move(user);
    ++generation_;
    // A new user does not inherit the pause left by an earlier failed refresh.
    retryAfter_ = {};
}

std::optional<User> SessionTokenProvider::user() const {
    std::lock_guard lock(stateMutex_);
    return user_;
}

std::optional<std::string> SessionTokenProvider::databaseToken() {
    std::lock_guard refreshing(refreshMutex_);
    User current;
    unsigned generation;
    {
        std::lock_guard lock(stateMutex_);
        if (!user_) return std::nullopt;
        auto now = clock::now();
        bool stillValid = now < user_->expiresAt;
        // With a margin of 5 minutes and an expiry at 12:00, the kept token is returned until just
        // before 11:55; from then on a refresh is due.
        if (now + margin_ < user_->expiresAt) return user_->idToken;
        if (now < retryAfter_) return stillValid ? std::optional(user_->idToken) : std::nullopt;
        current = *user_;
        generation = generation_;
    }

    AuthResult result = service_ ? service_->refreshNow(current)
                                 : AuthResult::failure(AuthError::Kind::NotConfigured, 0, "no service");

    std::lock_guard lock(stateMutex_);
    // The answer belongs to a user who is no longer current, so it is dropped even if the refresh
    // succeeded.
    if (generation != generation_ || !user_) return user_ ? std::optional(user_->idToken) : std::nullopt;
    if (result.user) {
        user_ = std::move(*result.user);
        return user_->idToken;
    }
    Log::warning("the database token could not be renewed: " + result.error->message);
    retryAfter_ = clock::now() + retryPause;
    if (clock::now() < user_->expiresAt) return user_->idToken;
    return std::nullopt;
}

}  // namespace sahm::auth
