// The Google-account sign-in plug-in on the desktop: OAuth 2.0 for installed apps with PKCE and a loopback redirect.
#pragma once

#include "platform/net/HttpClient.h"
#include "platform/signin/BrowserOpener.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace sahm::signin {

// Settings, none compiled in.
struct SignInConfig {
    std::string authorizationEndpoint;
    std::string tokenEndpoint;
    std::string revocationEndpoint;
    std::string clientId;
    // Desktop clients of some providers are issued one; it is sent when set.
    std::string clientSecret;
    std::string scopes = "openid email profile";
    // Where the refresh token is kept; empty means "<data folder>/google_signin.json".
    std::string tokenFile;
    // How long the browser has to come back before the sign-in ends as timed out.
    std::chrono::milliseconds browserTimeout = std::chrono::minutes(5);
};

// The plug-in's status codes; their names go into the status text of the account screen.
enum class SignInStatusCode {
    Success,
    Canceled,
    Timeout,
    DeveloperError,
    InternalError,
    NetworkError,
    InvalidAccount,
    SignInRequired,
    Error,
};
const char* signInStatusName(SignInStatusCode code);

struct GoogleUser {
    std::string userId;
    std::string displayName;
    std::string email;
    std::string photoUrl;
    std::string idToken;
};

struct SignInResult {
    enum class Outcome { Success, Canceled, Failed };
    Outcome outcome = Outcome::Failed;
    GoogleUser user;
    // For a failure: what kind, and a message for the status text.
    SignInStatusCode status = SignInStatusCode::Error;
    std::string message;
    // A failure that is no sign-in error of the plug-in (an exception thrown
    // inside it): `status` means nothing then, `message` is the exception's text.
    bool unexpected = false;

    bool ok() const { return outcome == Outcome::Success; }
};

using SignInCallback = std::function<void(SignInResult)>;

struct DisconnectResult {
    bool revoked = false;
    std::string message;
};

class GoogleSignIn {
public:
    explicit GoogleSignIn(SignInConfig config, BrowserOpener opener = openInSystemBrowser,
                          net::HttpClient& client = net::defaultClient());
    // Cancels a sign-in still waiting for the browser.
    ~GoogleSignIn();
    GoogleSignIn(const GoogleSignIn&) = delete;
    GoogleSignIn& operator=(const GoogleSignIn&) = delete;

    // Every callback runs on the frame thread.

    // Opens the browser on the provider's consent page and waits for its redirect.
    // A second call while one is waiting cancels the first (it reports Canceled):
    // the player who closed the tab simply taps the button again.
    void signIn(SignInCallback done);
    // Uses the stored refresh token, without a browser; SignInRequired when there is none
    // or the provider no longer honours it.
    void signInSilently(SignInCallback done);
    // Ends a sign-in still waiting for the browser; it reports Canceled.
    void cancel();
    // Forgets the stored tokens; the grant stays, so the next sign-in is quick.
    void signOut();
    // Revokes the grant at the provider, then forgets the tokens whatever the answer.
    void disconnect(std::function<void(DisconnectResult)> done);

    bool hasStoredAccount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace sahm::signin
