// The hosted authentication service over its REST API: Google identity token -> user, and token refresh.
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/net/HttpClient.h"

#include <string>

namespace sahm::auth {

// All settings: none is compiled in, and the key is never written to a log.
struct IdentityToolkitConfig {
    std::string endpoint;             // accounts API base, e.g. ".../v1"
    std::string secureTokenEndpoint;  // token refresh base, e.g. ".../v1"
    std::string apiKey;
    std::string requestUri = "http://localhost";
};

class IdentityToolkitAuth final : public AuthService {
public:
    explicit IdentityToolkitAuth(IdentityToolkitConfig config, net::HttpClient& client = net::defaultClient());

    // Available once both addresses and the key are set and the accounts API answers at all.
    void checkDependencies(std::function<void(DependencyCheck)> done) override;
    // accounts:signInWithIdp with the Google identity token of `credential`.
    void signIn(const Credential& credential, AuthCallback done) override;
    void refresh(const User& user, AuthCallback done) override;
    AuthResult refreshNow(const User& user) override;

private:
    bool configured() const;
    net::HttpRequest refreshRequest(const User& user) const;

    IdentityToolkitConfig config_;
    net::HttpClient& client_;
};

}  // namespace sahm::auth
