/*
 * Turns the settings into one of three authentication services. The provider name picks the class,
 * and callers see only the common interface, so switching provider is a change of settings and not
 * of code.
 */
#include "platform/auth/AuthSettings.h"

#include "platform/auth/EmbeddedProfileAuth.h"
#include "platform/auth/LanProfileAuth.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"

namespace sahm::auth {

IdentityToolkitConfig identityToolkitConfig(const Settings& settings) {
    IdentityToolkitConfig config;
    config.endpoint = settings.getString("auth.endpoint");
    config.secureTokenEndpoint = settings.getString("auth.secureTokenEndpoint");
    config.apiKey = settings.getString("auth.apiKey");
    // The struct's own default goes in as the fallback, so an absent setting leaves it as it was.
    config.requestUri = settings.getString("auth.requestUri", config.requestUri);
    return config;
}

std::shared_ptr<AuthService> makeAuthService(const Settings& settings) {
    std::string provider = settings.getString("auth.provider", "local");
    if (provider == "hosted") return std::make_shared<IdentityToolkitAuth>(identityToolkitConfig(settings));
    if (provider == "lan") {
        std::string server = settings.getString("auth.lanServer");
        // With both settings empty the service is still made, and it refuses each sign-in as not
        // configured.
        if (server.empty()) server = settings.getString("databaseUrl");
        return std::make_shared<LanProfileAuth>(server, files::dataFolder() + "/lan_profiles.json");
    }
    if (provider != "local")
        Log::warning("settings: auth.provider \"" + provider + "\" is unknown; using local profiles");
    return EmbeddedProfileAuth::openDefault();
}

}  // namespace sahm::auth
