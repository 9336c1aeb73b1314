// Local profiles signed by a sahm-db server on the LAN (POST {server}/auth/local).
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/net/HttpClient.h"

#include <string>

namespace sahm::auth {

class LanProfileAuth final : public AuthService {
public:
    // `server` is the sahm-db base address, e.g. "http://192.0.2.7:8470"; a setting.
    explicit LanProfileAuth(std::string server, net::HttpClient& client = net::defaultClient());

    // Available once the address is set and the server answers at all.
    void checkDependencies(std::function<void(DependencyCheck)> done) override;
    // Uses the display name and e-mail of the credential; the identity token is ignored.
    void signIn(const Credential& credential, AuthCallback done) override;
    // The server keeps no sessions: a refresh signs the same profile in again.
    void refresh(const User& user, AuthCallback done) override;
    AuthResult refreshNow(const User& user) override;

private:
    net::HttpRequest request(std::string_view displayName, std::string_view email) const;
    std::optional<AuthResult> refusal(std::string_view displayName, std::string_view email) const;

    std::string server_;
    net::HttpClient& client_;
};

}  // namespace sahm::auth
