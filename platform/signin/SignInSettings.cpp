/*
 * Copies the sign-in entries of the settings store into a SignInConfig, one key per field.
 */
#include "platform/signin/SignInSettings.h"

namespace sahm::signin {

SignInConfig signInConfig(const Settings& settings) {
    SignInConfig config;
    config.clientId = settings.getString("signin.webClientId");
    config.clientSecret = settings.getString("signin.clientSecret");
    config.authorizationEndpoint = settings.getString("signin.authorizationEndpoint");
    config.tokenEndpoint = settings.getString("signin.tokenEndpoint");
    config.revocationEndpoint = settings.getString("signin.revocationEndpoint");
    // The scopes already set in a default SignInConfig serve as the fallback for this key.
    config.scopes = settings.getString("signin.scopes", config.scopes);
    return config;
}

}  // namespace sahm::signin
