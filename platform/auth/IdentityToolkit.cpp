/*
 * Exchanges a Google identity token for a user at a hosted REST service, and later trades the
 * refresh token for a new identity token. Sign-in and refresh first check their preconditions and
 * refuse without a trip; otherwise they build a request, and userFromSignIn or userFromRefresh
 * turns the answer into a result. In the callback methods a local refusal goes through the
 * completion queue, while an answer is handed on straight from the client's callback. The session
 * lives in the User, so the service holds just its configuration and the client.
 */
#include "platform/auth/IdentityToolkit.h"

#include "platform/auth/ServiceAnswer.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

namespace sahm::auth {

namespace {

constexpr auto requestTimeout = std::chrono::seconds(30);

// Drops one slash from the end of the base so that the parts meet with a single one: "base/v1/"
// and "/token" give "base/v1/token". The empty test comes first because back() on an empty string
// is undefined.
std::string joined(const std::string& base, const std::string& tail) {
    return (!base.empty() && base.back() == '/' ? base.substr(0, base.size() - 1) : base) + tail;
}

bool isWebAddress(const std::string& url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

AuthResult userFromSignIn(const net::HttpResponse& answer) {
    if (!answer.ok()) return failureFromAnswer(answer);
    auto body = objectFromAnswer(answer);
    if (!body) return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "the sign-in answer is not JSON");
    User user;
    user.id = textField(*body, "localId");
    user.idToken = textField(*body, "idToken");
    // A success status can still come without a user; the service's own errorMessage is then
    // passed on when there is one.
    if (user.id.empty() || user.idToken.empty()) {
        std::string message = textField(*body, "errorMessage");
        return AuthResult::failure(AuthError::Kind::BadAnswer, 0,
                                   message.empty() ? "the sign-in answer has no user" : message);
    }
    user.displayName = textField(*body, "displayName");
    if (user.displayName.empty()) user.displayName = textField(*body, "fullName");
    user.email = textField(*body, "email");
    user.photoUrl = textField(*body, "photoUrl");
    user.refreshToken = textField(*body, "refreshToken");
    // The answer gives a lifetime, not a moment, so expiry counts from this device's clock when
    // the answer is read.
    user.expiresAt = clock::now() + lifetimeField(*body, "expiresIn");
    return AuthResult::success(std::move(user));
}

AuthResult userFromRefresh(const net::HttpResponse& answer, const User& previous) {
    if (!answer.ok()) return failureFromAnswer(answer);
    auto body = objectFromAnswer(answer);
    if (!body) return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "the refresh answer is not JSON");
    std::string idToken = textField(*body, "id_token");
    if (idToken.empty()) return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "the refresh answer has no token");
    std::string userId = textField(*body, "user_id");
    // The ids are compared only when both are present; a mismatch is refused so that one user's
    // profile does not end up with another's token.
    if (!userId.empty() && !previous.id.empty() && userId != previous.id)
        return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "the refresh answer is for another user");
    User user = previous;
    user.idToken = std::move(idToken);
    // An answer without a new refresh token keeps the old one; storing the empty text would make
    // the next refresh be refused.
    if (std::string refreshToken = textField(*body, "refresh_token"); !refreshToken.empty())
        user.refreshToken = std::move(refreshToken);
    user.expiresAt = clock::now() + lifetimeField(*body, "expires_in");
    return AuthResult::success(std::move(user));
}

void logFailure(const char* what, const AuthResult& result) {
    if (result.error) Log::info(std::string(what) + " failed: " + result.error->message);
}

}  // namespace

IdentityToolkitAuth::IdentityToolkitAuth(IdentityToolkitConfig config, net::HttpClient& client)
    : config_(std::move(config)), client_(client) {}

bool IdentityToolkitAuth::configured() const {
    return !config_.endpoint.empty() && !config_.secureTokenEndpoint.empty() && !config_.apiKey.empty();
}

void IdentityToolkitAuth::checkDependencies(std::function<void(DependencyCheck)> done) {
    if (!configured() || !isWebAddress(config_.endpoint) || !isWebAddress(config_.secureTokenEndpoint)) {
        // Missing means a setting is empty; Invalid means all are set but an address lacks the
        // http(s) scheme.
        DependencyStatus status = configured() ? DependencyStatus::UnavailableInvalid : DependencyStatus::UnavailableMissing;
        Log::warning(std::string("the authentication service is ") +
                     (configured() ? "set up with an address that is not http(s)" : "not set up (address or key missing)"));
        completions().post([done = std::move(done), status] { done({true, status, {}}); });
        return;
    }
    // Any answer, even an error status, shows the service can be reached; the key stays out of it.
    net::HttpRequest probe;
    probe.url = config_.endpoint;
    probe.timeout = std::chrono::seconds(15);
    probe.discardBody = true;
    client_.send(std::move(probe), [done = std::move(done)](net::HttpResponse answer) {
        if (!answer.transportOk()) {
            done({false, DependencyStatus::UnavailableOther, answer.error});
            return;
        }
        done({true, DependencyStatus::Available, {}});
    });
}

void IdentityToolkitAuth::signIn(const Credential& credential, AuthCallback done) {
    // Moves done away, so it may run once, and each use returns at once. The message is kept as a
    // bare pointer until the queue runs the lambda, so it has to be a string literal.
    auto refuse = [&](AuthError::Kind kind, const char* message) {
        Log::info(std::string("sign-in to the authentication service refused: ") + message);
        completions().post([done = std::move(done), kind, message] { done(AuthResult::failure(kind, 0, message)); });
    };
    if (!configured()) return refuse(AuthError::Kind::NotConfigured, "the authentication service is not set up");
    if (credential.idToken.empty()) return refuse(AuthError::Kind::BadAnswer, "no identity token to exchange");

    // postBody is a form-encoded string inside the JSON, so the token is escaped for the form
    // first and then again by dump.
    nlohmann::json body = {
        {"postBody", net::formEncode({{"id_token", credential.idToken}, {"providerId", "google.com"}})},
        {"requestUri", config_.requestUri},
        {"returnSecureToken", true},
        {"returnIdpCredential", true},
    };
    net::HttpRequest request;
    request.method = "POST";
    // The key is part of the address, so this URL must stay out of the logs.
    request.url = joined(config_.endpoint, "/accounts:signInWithIdp?key=" + net::urlEncode(config_.apiKey));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body.dump();
    request.timeout = requestTimeout;
    // The callback holds no pointer to the service, which may be gone by the time the answer
    // arrives. It calls done directly, so the frame-thread promise of the interface rests on the
    // client.
    client_.send(std::move(request), [done = std::move(done)](net::HttpResponse answer) {
        AuthResult result = userFromSignIn(answer);
        logFailure("sign-in to the authentication service", result);
        done(std::move(result));
    });
}

net::HttpRequest IdentityToolkitAuth::refreshRequest(const User& user) const {
    net::HttpRequest request;
    request.method = "POST";
    request.url = joined(config_.secureTokenEndpoint, "/token?key=" + net::urlEncode(config_.apiKey));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = net::formEncode({{"grant_type", "refresh_token"}, {"refresh_token", user.refreshToken}});
    request.timeout = requestTimeout;
    return request;
}

void IdentityToolkitAuth::refresh(const User& user, AuthCallback done) {
    if (!configured() || user.refreshToken.empty()) {
        const char* message = configured() ? "no refresh token" : "the authentication service is not set up";
        auto kind = configured() ? AuthError::Kind::BadAnswer : AuthError::Kind::NotConfigured;
        completions().post([done = std::move(done), kind, message] { done(AuthResult::failure(kind, 0, message)); });
        return;
    }
    // user is copied into the callback, because the caller's reference may not last until the
    // answer and userFromRefresh needs the old profile.
    client_.send(refreshRequest(user), [done = std::move(done), user](net::HttpResponse answer) {
        AuthResult result = userFromRefresh(answer, user);
        logFailure("token refresh", result);
        done(std::move(result));
    });
}

AuthResult IdentityToolkitAuth::refreshNow(const User& user) {
    if (!configured()) return AuthResult::failure(AuthError::Kind::NotConfigured, 0, "the authentication service is not set up");
    if (user.refreshToken.empty()) return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "no refresh token");
    AuthResult result = userFromRefresh(client_.fetch(refreshRequest(user)), user);
    logFailure("token refresh", result);
    return result;
}

}  // namespace sahm::auth
