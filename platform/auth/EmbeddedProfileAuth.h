// Local profiles signed in-process: the authentication service of offline play.
#pragma once

#include "platform/auth/AuthService.h"

#include <memory>

namespace sahm::auth {

class EmbeddedProfileAuth final : public AuthService {
public:
    // With no authority (its secret could not be read or made) every sign-in is refused.
    explicit EmbeddedProfileAuth(std::shared_ptr<const LocalProfileAuthority> authority);

    // The authority whose secret lives in the data folder.
    static std::shared_ptr<EmbeddedProfileAuth> openDefault();

    void checkDependencies(std::function<void(DependencyCheck)> done) override;
    // Uses the display name and e-mail of the credential; the identity token is ignored.
    void signIn(const Credential& credential, AuthCallback done) override;
    void refresh(const User& user, AuthCallback done) override;
    AuthResult refreshNow(const User& user) override;

    const LocalProfileAuthority* authority() const { return authority_.get(); }

private:
    AuthResult make(std::string_view displayName, std::string_view email) const;

    std::shared_ptr<const LocalProfileAuthority> authority_;
};

}  // namespace sahm::auth
