// The sign-in plug-in's settings, read from the game's settings store.
#pragma once

#include "platform/engine/Settings.h"
#include "platform/signin/GoogleSignIn.h"

namespace sahm::signin {

// signin.webClientId, signin.clientSecret, signin.authorizationEndpoint,
// signin.tokenEndpoint, signin.revocationEndpoint, signin.scopes. A client secret, where
// the provider issues one, comes from the builder's settings file, never the shipped one.
SignInConfig signInConfig(const Settings& settings);

}  // namespace sahm::signin
