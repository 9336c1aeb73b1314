// The authentication service the settings choose: hosted, local profiles in-process, or local profiles on a LAN server.
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/auth/IdentityToolkit.h"
#include "platform/engine/Settings.h"

#include <memory>

namespace sahm::auth {

// auth.endpoint, auth.secureTokenEndpoint, auth.apiKey, auth.requestUri. The shipped
// settings carry no key: it comes from the builder's settings file or the command line.
IdentityToolkitConfig identityToolkitConfig(const Settings& settings);

// auth.provider: "hosted" (the Identity Toolkit service), "lan" (sahm-db at
// auth.lanServer, else at databaseUrl; the secrets of the profiles made there are
// kept in the data folder's lan_profiles.json) or "local" (in-process, the default and the
// fallback for an unknown name, which is logged).
std::shared_ptr<AuthService> makeAuthService(const Settings& settings);

}  // namespace sahm::auth
