#include "platform/auth/LanProfileAuth.h"

#include "platform/auth/ServiceAnswer.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"

namespace sahm::auth {

namespace {

AuthResult userFromAnswer(const net::HttpResponse& answer) {
    if (!answer.ok()) {
        AuthResult failure = failureFromAnswer(answer);
        Log::info("LAN profile sign-in failed: " + failure.error->message);
        return failure;
    }
    auto body = objectFromAnswer(answer);
    User user;
    if (body) {
        user.id = textField(*body, "localId");
        user.idToken = textField(*body, "idToken");
    }
    if (user.id.empty() || user.idToken.empty()) {
        Log::info("LAN profile sign-in failed: the server's answer has no user");
        return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "the server's answer has no user");
    }
    user.displayName = textField(*body, "displayName");
    user.email = textField(*body, "email");
    user.photoUrl = textField(*body, "photoUrl");
    user.refreshToken = textField(*body, "refreshToken");
    user.expiresAt = clock::now() + lifetimeField(*body, "expiresIn");
    return AuthResult::success(std::move(user));
}

void deliver(AuthCallback done, AuthResult result) {
    completions().post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace

LanProfileAuth::LanProfileAuth(std::string server, net::HttpClient& client)
    : server_(std::move(server)), client_(client) {
    while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

net::HttpRequest LanProfileAuth::request(std::string_view displayName, std::string_view email) const {
    net::HttpRequest request;
    request.method = "POST";
    request.url = server_ + "/auth/local";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = nlohmann::json{{"displayName", displayName}, {"email", email}}.dump();
    request.timeout = std::chrono::seconds(15);
    return request;
}

std::optional<AuthResult> LanProfileAuth::refusal(std::string_view displayName, std::string_view email) const {
    if (server_.empty()) return AuthResult::failure(AuthError::Kind::NotConfigured, 0, "no LAN server is set");
    // The server applies the same rule; checking here spares a round trip.
    if (std::string_view problem = profileProblem(displayName, email); !problem.empty())
        return AuthResult::failure(AuthError::Kind::Service, 400, std::string(problem));
    return std::nullopt;
}

void LanProfileAuth::checkDependencies(std::function<void(DependencyCheck)> done) {
    if (server_.empty()) {
        Log::warning("no LAN server is set for local profiles");
        completions().post([done = std::move(done)] { done({true, DependencyStatus::UnavailableMissing, {}}); });
        return;
    }
    net::HttpRequest probe;
    probe.url = server_ + "/auth/local";
    probe.timeout = std::chrono::seconds(10);
    probe.discardBody = true;
    client_.send(std::move(probe), [done = std::move(done)](net::HttpResponse answer) {
        if (!answer.transportOk()) done({false, DependencyStatus::UnavailableOther, answer.error});
        else done({true, DependencyStatus::Available, {}});
    });
}

void LanProfileAuth::signIn(const Credential& credential, AuthCallback done) {
    if (auto refused = refusal(credential.displayName, credential.email))
        return deliver(std::move(done), std::move(*refused));
    client_.send(request(credential.displayName, credential.email),
                 [done = std::move(done)](net::HttpResponse answer) { done(userFromAnswer(answer)); });
}

void LanProfileAuth::refresh(const User& user, AuthCallback done) {
    if (auto refused = refusal(user.displayName, user.email)) return deliver(std::move(done), std::move(*refused));
    client_.send(request(user.displayName, user.email), [done = std::move(done)](net::HttpResponse answer) {
        done(userFromAnswer(answer));
    });
}

AuthResult LanProfileAuth::refreshNow(const User& user) {
    if (auto refused = refusal(user.displayName, user.email)) return std::move(*refused);
    return userFromAnswer(client_.fetch(request(user.displayName, user.email)));
}

}  // namespace sahm::auth
