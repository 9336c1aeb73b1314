// The sign-in of the account screen: Google account (or local profile), then the authentication service, with a status text.
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/signin/BrowserOpener.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/ui/Graphic.h"

#include <memory>
#include <string>

namespace sahm {

class Account_Manager;

// What the sign-in plug-in is asked for.
struct GoogleSignInConfiguration {
    std::string WebClientId;
    bool RequestEmail = true;
    bool RequestIdToken = true;
    bool UseGameSignIn = false;
};

class GoogleSignInDemo : public ComponentOf<GoogleSignInDemo> {
public:
    Ref<Text> infoText;  // status lines, only ever appended
    Ref<Account_Manager> account_Manager;
    std::string webClientId;  // the OAuth web client identifier; a setting
    // Set once the dependency check reports the service available.
    std::shared_ptr<auth::AuthService> auth;
    GoogleSignInConfiguration configuration;
    // Where the plug-in shows the provider's consent page.
    signin::BrowserOpener browserOpener = signin::openInSystemBrowser;

    void Awake() override;

    void SignInWithGoogle();
    void OnSignIn();
    void OnSignInSilently();
    void OnGamesSignIn();
    void SignOutFromGoogle();
    void OnSignOut();
    void OnDisconnect();
    void AddToInformation(const std::string& str);
    void CheckFirebaseDependencies();
    void OnAuthenticationFinished(const signin::SignInResult& task);
    void SignInWithGoogleOnFirebase(const std::string& idToken);

    // The local profile of the registration panel: a name and an e-mail go to the
    // authentication service in place of a Google account.
    void SignInWithProfile(const std::string& name, const std::string& email);

private:
    enum class Call { Interactive, Silent, Games };
    void signIn(Call call);
    signin::GoogleSignIn& plugin();
    void serviceSignIn(const auth::Credential& credential);
    void finishServiceSignIn(const auth::AuthResult& result);
    // A player still signed in from an earlier run gets a session again, so the
    // database knows who asks; the progress in memory is not touched.
    void resumeSession();

    std::shared_ptr<signin::GoogleSignIn> plugin_;
    signin::GoogleUser googleUser_;
};

}  // namespace sahm
