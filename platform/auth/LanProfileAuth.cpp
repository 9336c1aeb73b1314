/*
 * Signs local profiles in through a server, in two steps shared by the callback and blocking
 * paths: prepare checks the input and builds the request, finish reads the answer. Between them
 * they handle a secret per server and e-mail: prepare sends the one on file, finish stores the one
 * that comes with a new profile. The secrets object is shared with callbacks under way, so it
 * lasts as long as they need it.
 */
#include "platform/auth/LanProfileAuth.h"

#include "platform/auth/ServiceAnswer.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"

namespace sahm::auth {

namespace {

void deliver(AuthCallback done, AuthResult result) {
    completions().post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace

// Trailing slashes go because server_ is both the start of each URL and part of the key of a
// secret: written with or without the slash, one server has to find the same secrets.
LanProfileAuth::LanProfileAuth(std::string server, std::string secretsFile, net::HttpClient& client)
    : server_(std::move(server)), secrets_(std::make_shared<ProfileSecrets>(std::move(secretsFile))), client_(client) {
    while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

std::variant<LanProfileAuth::Attempt, AuthResult> LanProfileAuth::prepare(std::string_view displayName,
                                                                          std::string_view email) const {
    if (server_.empty()) return AuthResult::failure(AuthError::Kind::NotConfigured, 0, "no LAN server is set");
    // The server applies the same rule; checking here spares a round trip.
    if (std::string_view problem = profileProblem(displayName, email); !problem.empty())
        return AuthResult::failure(AuthError::Kind::Service, 400, std::string(problem));
    Attempt attempt;
    // The normalised form only finds the secret; the body below sends the e-mail as it was given.
    attempt.email = normalizeEmail(email);
    ProfileSecrets::Found kept = secrets_->find(server_, attempt.email);
    // An unreadable file is not the same as no secret: one may be there for this profile, so the
    // request is not sent without it.
    if (!kept.readable) {
        return AuthResult::failure(AuthError::Kind::NotConfigured, 0,
                                   "the profile secrets in " + secrets_->file() + " cannot be read");
    }
    nlohmann::json body{{"displayName", displayName}, {"email", email}};
    // Left out when this device has no secret for the profile; finish then keeps the one a new
    // profile brings.
    if (kept.secret) body[profileSecretField] = *kept.secret;
    net::HttpRequest& request = attempt.request;
    request.method = "POST";
    request.url = server_ + "/auth/local";
    request.headers = {{"Content-Type", "application/json"}};
    // The replace handler swaps invalid UTF-8 for the replacement character, where the default one
    // makes dump throw.
    request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.timeout = std::chrono::seconds(15);
    return attempt;
}

AuthResult LanProfileAuth::finish(const net::HttpResponse& answer, const std::string& server, const std::string& email,
                                  ProfileSecrets& secrets) {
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
    // Also catches an answer that gave no JSON object, since both fields are then empty; past this
    // point body holds a value.
    if (user.id.empty() || user.idToken.empty()) {
        Log::info("LAN profile sign-in failed: the server's answer has no user");
        return AuthResult::failure(AuthError::Kind::BadAnswer, 0, "the server's answer has no user");
    }
    if (std::string secret = textField(*body, profileSecretField); !secret.empty()) {
        // The server made this profile's secret just now and will not hand it over
        // again: a sign-in whose secret is not kept has not succeeded.
        if (!secrets.keep(server, email, secret)) {
            return AuthResult::failure(AuthError::Kind::NotConfigured, 0,
                                       "the new profile's secret could not be kept in " + secrets.file() +
                                           "; the server's owner can reset the profile");
        }
        Log::info("LAN profile made for this device on " + server);
    }
    user.displayName = textField(*body, "displayName");
    user.email = textField(*body, "email");
    user.photoUrl = textField(*body, "photoUrl");
    user.refreshToken = textField(*body, "refreshToken");
    user.expiresAt = clock::now() + lifetimeField(*body, "expiresIn");
    return AuthResult::success(std::move(user));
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
    auto attempt = prepare(credential.displayName, credential.email);
    // Refusals go through the queue, so done does not run inside signIn.
    if (auto* refused = std::get_if<AuthResult>(&attempt)) return deliver(std::move(done), std::move(*refused));
    auto& [request, email] = std::get<Attempt>(attempt);
    // email refers into the local attempt, so the callback takes its own copy, along with the
    // server and the shared secrets; none of it needs this service to be alive.
    client_.send(std::move(request), [done = std::move(done), server = server_, email = email,
                                      secrets = secrets_](net::HttpResponse answer) {
        done(finish(answer, server, email, *secrets));
    });
}

void LanProfileAuth::refresh(const User& user, AuthCallback done) {
    // Only the name and e-mail are used; the rest of the new user comes from the server's answer,
    // the photo address included.
    signIn(Credential{"", user.displayName, user.email}, std::move(done));
}

AuthResult LanProfileAuth::refreshNow(const User& user) {
    auto attempt = prepare(user.displayName, user.email);
    if (auto* refused = std::get_if<AuthResult>(&attempt)) return std::move(*refused);
    auto& [request, email] = std::get<Attempt>(attempt);
    // Blocks until the answer, and finish may store a secret from this service thread, so
    // ProfileSecrets has to bear use beside the frame thread.
    return finish(client_.fetch(std::move(request)), server_, email, *secrets_);
}

}  // namespace sahm::auth
