// Local profiles signed by a sahm-db server on the LAN (POST {server}/auth/local).
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/auth/ProfileSecrets.h"
#include "platform/net/HttpClient.h"

#include <memory>
#include <string>
#include <variant>

namespace sahm::auth {

class LanProfileAuth final : public AuthService {
public:
    // `server` is the sahm-db base address, e.g. "http://192.0.2.7:8470"; a setting.
    // `secretsFile` keeps the secrets of the profiles this device made there (the
    // data folder's lan_profiles.json): without its secret, another device on the
    // LAN cannot sign in with a player's e-mail.
    LanProfileAuth(std::string server, std::string secretsFile, net::HttpClient& client = net::defaultClient());

    // Available once the address is set and the server answers at all.
    void checkDependencies(std::function<void(DependencyCheck)> done) override;
    // Uses the display name and e-mail of the credential; the identity token is ignored.
    void signIn(const Credential& credential, AuthCallback done) override;
    // The server keeps no sessions: a refresh signs the same profile in again.
    void refresh(const User& user, AuthCallback done) override;
    AuthResult refreshNow(const User& user) override;

private:
    struct Attempt {
        net::HttpRequest request;
        std::string email;  // normalised, the key of its secret
    };
    // The request of a sign-in, or the reason it is refused before the trip.
    std::variant<Attempt, AuthResult> prepare(std::string_view displayName, std::string_view email) const;
    // Reads the answer and keeps the secret of a profile the server has just made.
    static AuthResult finish(const net::HttpResponse& answer, const std::string& server, const std::string& email,
                             ProfileSecrets& secrets);

    std::string server_;
    std::shared_ptr<ProfileSecrets> secrets_;
    net::HttpClient& client_;
};

}  // namespace sahm::auth
