// The authentication service: checks what it needs, turns a credential into a user, refreshes that user's token.
#pragma once

#include "platform/auth/LocalProfile.h"

#include <functional>
#include <optional>
#include <string>

namespace sahm::auth {

// The outcomes a dependency check can report; the names are shown in status lines.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* dependencyStatusName(DependencyStatus status);

struct DependencyCheck {
    // False when the check itself could not run to the end; `error` says why.
    bool completed = true;
    DependencyStatus status = DependencyStatus::UnavailableOther;
    std::string error;

    bool available() const { return completed && status == DependencyStatus::Available; }
};

// What a sign-in is made from: the account plug-in's identity token for the hosted
// service, a display name and an e-mail for local profiles.
struct Credential {
    std::string idToken;
    std::string displayName;
    std::string email;
};

struct AuthError {
    enum class Kind {
        NotConfigured,  // no address or key set
        Network,        // no answer arrived
        Service,        // the service answered with an error of its own
        BadAnswer,      // an answer that is not what the service promises
    };
    Kind kind = Kind::Service;
    // For service errors, the service's code (non-zero); 0 otherwise.
    int code = 0;
    std::string message;
};

struct AuthResult {
    std::optional<User> user;
    std::optional<AuthError> error;

    bool ok() const { return user.has_value(); }
    static AuthResult success(User user) { return {std::move(user), std::nullopt}; }
    static AuthResult failure(AuthError::Kind kind, int code, std::string message) {
        return {std::nullopt, AuthError{kind, code, std::move(message)}};
    }
};

using AuthCallback = std::function<void(AuthResult)>;

class AuthService {
public:
    virtual ~AuthService() = default;

    // Every callback below runs on the frame thread.
    virtual void checkDependencies(std::function<void(DependencyCheck)> done) = 0;
    virtual void signIn(const Credential& credential, AuthCallback done) = 0;
    // A fresh token for `user`, keeping the profile fields the answer leaves out.
    virtual void refresh(const User& user, AuthCallback done) = 0;
    // The same, waiting for the answer: for service threads only, never the frame thread.
    virtual AuthResult refreshNow(const User& user) = 0;
};

}  // namespace sahm::auth
