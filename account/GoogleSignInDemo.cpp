/*
 * Takes a player from a sign-in button to a saved account in two stages: the Google plug-in
 * identifies the user, then the authentication service accepts a credential and returns its own
 * user. A local profile skips the first stage, and both routes meet in serviceSignIn and
 * finishServiceSignIn. The service becomes usable only after the dependency check started in
 * Awake, which may also resume an earlier session. Sign-in answers come through callbacks that
 * hold a Ref to this object and do nothing once it is gone; resuming works on copies instead.
 */
#include "account/GoogleSignInDemo.h"

#include "account/Account_Manager.h"
#include "account/DisplayName.h"
#include "account/UIManager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/signin/SignInSettings.h"
#include "storage/GameServices.h"

namespace sahm {

namespace {
constexpr const char* serviceNotReady = "The authentication service is not ready yet; try again in a moment";
}  // namespace

void GoogleSignInDemo::Awake() {
    configuration = GoogleSignInConfiguration{webClientId, true, true, false};
    // The check can end in resumeSession, which builds the plug-in from `configuration`, so that
    // is filled first.
    CheckFirebaseDependencies();
}

void GoogleSignInDemo::AddToInformation(const std::string& str) {
    if (Text* info = infoText.get()) info->text = info->text + "\n" + str;
}

void GoogleSignInDemo::CheckFirebaseDependencies() {
    std::shared_ptr<auth::AuthService> service = gameServices(engine()).authService;
    if (!service) {
        AddToInformation("Dependency check was not completed. Error : no authentication service");
        return;
    }
    Ref<GoogleSignInDemo> self(this);
    service->checkDependencies([self, service](auth::DependencyCheck check) {
        GoogleSignInDemo* me = self.get();
        if (!me) return;
        if (!check.completed) {
            me->AddToInformation("Dependency check was not completed. Error : " + check.error);
        } else if (check.status != auth::DependencyStatus::Available) {
            me->AddToInformation(std::string("Could not resolve all authentication dependencies: ") +
                                 auth::dependencyStatusName(check.status));
        } else {
            me->auth = service;
            me->resumeSession();
        }
    });
}

// Built at first use and then kept: the client identifier and `browserOpener` are read at that
// moment, and later changes to them have no effect.
signin::GoogleSignIn& GoogleSignInDemo::plugin() {
    if (!plugin_) {
        signin::SignInConfig config = signin::signInConfig(settings());
        config.clientId = configuration.WebClientId;
        plugin_ = std::make_shared<signin::GoogleSignIn>(config, browserOpener);
    }
    return *plugin_;
}

void GoogleSignInDemo::SignInWithGoogle() { OnSignIn(); }
void GoogleSignInDemo::OnSignIn() { signIn(Call::Interactive); }
void GoogleSignInDemo::OnSignInSilently() { signIn(Call::Silent); }
void GoogleSignInDemo::OnGamesSignIn() { signIn(Call::Games); }

void GoogleSignInDemo::signIn(Call call) {
    // Kept in `configuration` because OnAuthenticationFinished reads RequestIdToken when the
    // answer arrives. Interactive and Games share the same plug-in call below; for Games the flag
    // is false and the token is dropped afterwards.
    configuration.UseGameSignIn = call == Call::Games;
    configuration.RequestIdToken = call != Call::Games;
    AddToInformation(call == Call::Interactive ? "Calling SignIn"
                     : call == Call::Silent    ? "Calling SignIn Silently"
                                               : "Calling Games SignIn");
    Ref<GoogleSignInDemo> self(this);
    auto done = [self](signin::SignInResult result) {
        if (GoogleSignInDemo* me = self.get()) me->OnAuthenticationFinished(result);
    };
    if (call == Call::Silent)
        plugin().signInSilently(done);
    else
        plugin().signIn(done);
}

// A failure or a cancel ends here with a status line; the stored account stays as it was.
void GoogleSignInDemo::OnAuthenticationFinished(const signin::SignInResult& task) {
    if (task.outcome == signin::SignInResult::Outcome::Failed) {
        if (task.unexpected)
            AddToInformation("Got Unexpected Exception?!?" + task.message);
        else
            AddToInformation(std::string("Got Error: ") + signin::signInStatusName(task.status) + " " + task.message);
        return;
    }
    if (task.outcome == signin::SignInResult::Outcome::Canceled) {
        AddToInformation("Canceled");
        return;
    }
    googleUser_ = task.user;
    // The games sign-in asks for no identity token, so none goes on to the service.
    if (!configuration.RequestIdToken) googleUser_.idToken.clear();
    AddToInformation("Welcome: " + task.user.displayName + "!");
    AddToInformation("Email = " + task.user.email);
    SignInWithGoogleOnFirebase(googleUser_.idToken);
}

void GoogleSignInDemo::SignInWithGoogleOnFirebase(const std::string& idToken) {
    // A hosted service reads the token; a local-profile one reads the name and e-mail.
    serviceSignIn(auth::Credential{idToken, googleUser_.displayName, googleUser_.email});
}

void GoogleSignInDemo::SignInWithProfile(const std::string& name, const std::string& email) {
    AddToInformation("Calling Profile SignIn");
    // No Google user is involved, so the token is empty and the typed values go straight into the
    // credential.
    serviceSignIn(auth::Credential{"", name, email});
}

void GoogleSignInDemo::serviceSignIn(const auth::Credential& credential) {
    if (!auth) {
        AddToInformation(serviceNotReady);
        return;
    }
    Ref<GoogleSignInDemo> self(this);
    auth->signIn(credential, [self](auth::AuthResult result) {
        if (GoogleSignInDemo* me = self.get()) me->finishServiceSignIn(result);
    });
}

void GoogleSignInDemo::finishServiceSignIn(const auth::AuthResult& result) {
    if (!result.ok()) {
        const auth::AuthError& error = *result.error;
        Log::info("service sign-in failed: " + error.message);
        // Only a service error with a code other than 0 reaches the status text; the rest are in
        // the log alone.
        if (error.kind == auth::AuthError::Kind::Service && error.code != 0)
            AddToInformation("\nError code = " + std::to_string(error.code) + " Message = " + error.message);
        return;
    }
    const auth::User& user = *result.user;
    AddToInformation("Sign In Successful.");
    Account record;
    record.UserName = normalizeDisplayName(user.displayName, user.email);
    record.UserID = user.id;
    record.UserEmail = user.email;
    record.UserImageUrl = user.photoUrl;
    // The session and the account come before the load: Save_Account also copies the new identity
    // into Persistent, so both are in place when Load_DataSaved_From_Firebase starts.
    if (auto session = gameServices(engine()).session) session->setUser(user);
    if (Account_Manager* manager = account_Manager.get()) manager->Save_Account(record);
    if (Persistent* state = Persistent::instance(engine())) state->Load_DataSaved_From_Firebase();
    if (UIManager* ui = UIManager::Instance(engine())) ui->OpenLoginPanel();
}

void GoogleSignInDemo::SignOutFromGoogle() { OnSignOut(); }

void GoogleSignInDemo::OnSignOut() {
    AddToInformation("Calling SignOut");
    plugin().signOut();
    // An empty account overwrites the stored one, and the read after it switches the screen to the
    // disconnected view.
    if (Account_Manager* manager = account_Manager.get()) manager->Save_Account(Account{});
}

void GoogleSignInDemo::OnDisconnect() {
    AddToInformation("Calling Disconnect");
    plugin().disconnect([](signin::DisconnectResult result) {
        Log::info(result.revoked ? "Google access revoked" : "Google access not revoked: " + result.message);
    });
    // Runs without waiting for the revocation, whose result is only logged.
    if (Account_Manager* manager = account_Manager.get()) manager->Save_Account(Account{});
}

void GoogleSignInDemo::resumeSession() {
    Account_Manager* manager = account_Manager.get();
    auto session = gameServices(engine()).session;
    // Resuming needs an account already read from the file, a service, and a session that has no
    // user yet.
    if (!manager || !session || !auth || session->user() || !isSignedIn(manager->account)) return;
    const Account account = manager->account;
    std::shared_ptr<auth::AuthService> service = auth;
    // Sets only the session. It holds the session and a copy of the account, not this object, so
    // it still works after the account screen is gone.
    auto resumed = [session, account](auth::AuthResult result) {
        if (!result.ok()) {
            Log::info("the earlier sign-in could not be resumed: " + result.error->message);
            return;
        }
        if (result.user->id != account.UserID)
            Log::warning("the resumed sign-in belongs to another user id than the stored account");
        session->setUser(*result.user);
        Log::info("sign-in resumed");
    };
    // A Google player signs in silently first to get a token; if that fails, the attempt ends and
    // the profile route below is not tried. Without a stored Google account, the saved name and
    // e-mail are sent with an empty token.
    if (plugin().hasStoredAccount()) {
        plugin().signInSilently([service, account, resumed](signin::SignInResult google) {
            if (!google.ok()) {
                Log::info("the earlier Google sign-in could not be resumed");
                return;
            }
            service->signIn(auth::Credential{google.user.idToken, google.user.displayName, google.user.email}, resumed);
        });
        return;
    }
    service->signIn(auth::Credential{"", account.UserName, account.UserEmail}, resumed);
}

}  // namespace sahm
