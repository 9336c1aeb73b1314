/*
 * Signs local profiles in within the process. Sign-in and both refreshes go through make, which
 * checks the name and e-mail and lets the authority issue the user. That work runs on the calling
 * thread; only the callback is put off, by posting it to the completion queue.
 */
#include "platform/auth/EmbeddedProfileAuth.h"

#include "platform/engine/Completions.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

namespace sahm::auth {

namespace {

void deliver(AuthCallback done, AuthResult result) {
    completions().post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace

EmbeddedProfileAuth::EmbeddedProfileAuth(std::shared_ptr<const LocalProfileAuthority> authority)
    : authority_(std::move(authority)) {}

std::shared_ptr<EmbeddedProfileAuth> EmbeddedProfileAuth::openDefault() {
    // Without a secret the service is still made, with a null authority, so callers get a
    // NotConfigured answer instead of a null service.
    auto authority = LocalProfileAuthority::loadOrCreate(files::dataFolder() + "/local_profile.key");
    return std::make_shared<EmbeddedProfileAuth>(
        authority ? std::make_shared<const LocalProfileAuthority>(std::move(*authority)) : nullptr);
}

AuthResult EmbeddedProfileAuth::make(std::string_view displayName, std::string_view email) const {
    if (!authority_)
        return AuthResult::failure(AuthError::Kind::NotConfigured, 0, "local profiles are unavailable");
    if (std::string_view problem = profileProblem(displayName, email); !problem.empty()) {
        Log::info("local profile refused: " + std::string(problem));
        return AuthResult::failure(AuthError::Kind::Service, 400, std::string(problem));
    }
    return AuthResult::success(authority_->signIn(displayName, email));
}

void EmbeddedProfileAuth::checkDependencies(std::function<void(DependencyCheck)> done) {
    // completed stays true without an authority: the check ran to its end, and Missing is its
    // finding.
    DependencyCheck check{true, authority_ ? DependencyStatus::Available : DependencyStatus::UnavailableMissing, {}};
    completions().post([done = std::move(done), check] { done(check); });
}

void EmbeddedProfileAuth::signIn(const Credential& credential, AuthCallback done) {
    deliver(std::move(done), make(credential.displayName, credential.email));
}

void EmbeddedProfileAuth::refresh(const User& user, AuthCallback done) {
    deliver(std::move(done), refreshNow(user));
}

AuthResult EmbeddedProfileAuth::refreshNow(const User& user) {
    // A refresh signs the same profile in again; make does not see the photo address, so it is
    // copied over.
    AuthResult result = make(user.displayName, user.email);
    if (result.user) result.user->photoUrl = user.photoUrl;
    return result;
}

}  // namespace sahm::auth
