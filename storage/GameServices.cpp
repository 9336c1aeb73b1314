/*
 * Builds the database client, authentication service and session that one engine shares.
 * gameServices keeps them in the engine's state and has makeGameServices build them on first use,
 * choosing between an in-process tree and a REST client by the settings. Either way the session is
 * connected to the database before the services are handed out. The local way also seeds the
 * catalogue and configuration when the tree lacks them.
 */
#include "storage/GameServices.h"

#include "platform/auth/AuthSettings.h"
#include "platform/db/RestDatabase.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "records/Catalogue.h"
#include "records/FirebaseController.h"
#include "storage/DataFiles.h"

#include <algorithm>
#include <charconv>

namespace sahm {

namespace {

// The remote configuration a local tree starts with: finished rooms go after an
// hour, rooms nobody has touched for half an hour are abandoned, and a player who
// leaves a room of one takes it along.
Firebase_Controller defaultConfiguration(int version) {
    Firebase_Controller config;
    config.Version = version;
    config.Time_To_Delete_winning_Rooms = 60;
    config.Time_To_Delete_abandoned_Rooms = 30;
    config.Delete_Room_if_One_Player = true;
    return config;
}

// Gives 0 unless the entire setting is a whole number that fits an int: "12" gives 12, while
// "1.2", "12b" and an empty text give 0. The result becomes the Version of the seeded
// configuration.
int applicationVersion(const Settings& settings) {
    std::string text = settings.getString("version");
    int version = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return version;
}

bool holds(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string catalogueFolder(const Settings& settings) {
    std::string name = settings.getString("catalogue", "starter");
    // A leading slash marks a path of its own, returned unchanged; any other name, the default
    // included, is taken under the assets folder.
    if (!name.empty() && name.front() == '/') return name;
    return files::assetsFolder() + "/" + name;
}

void seedLocalDatabase(db::Database& database, const std::vector<std::string>& present, const std::string& folder,
                       int version) {
    // The two nodes are judged separately, so a tree that already has its catalogue but no
    // configuration receives only the configuration.
    if (!holds(present, "chabakaData")) {
        std::string path = folder + dataFiles::kCatalogue;
        ChabakaData catalogue;
        auto text = files::readFile(path);
        if (!text) {
            // A missing file or one without a level writes nothing, so the node stays absent and
            // the next start with a usable file can still seed it.
            Log::error("the shipped catalogue " + path + " is missing; the local database has none");
        } else if (!fromJson(*text, catalogue) || catalogue.level.empty()) {
            Log::error("the shipped catalogue " + path + " holds no level; the local database has none");
        } else {
            // What is stored is the parsed record written out again, not the file's own text, so
            // anything fromJson did not take into the record is left behind.
            database.at("chabakaData").setJson(toJson(catalogue), [](const db::WriteResult& r) {
                if (!r.ok) Log::error("the catalogue could not be put into the local database: " + r.error);
            });
            Log::info("local database: catalogue seeded from " + path);
        }
    }
    if (!holds(present, "Firebase_Controller")) {
        database.at("Firebase_Controller").setJson(toJson(defaultConfiguration(version)), [](const db::WriteResult& r) {
            if (!r.ok) Log::error("the configuration could not be put into the local database: " + r.error);
        });
        Log::info("local database: default configuration seeded");
    }
}

void connectSession(GameServices& services) {
    if (!services.database || !services.session) return;
    // The callback stored in the database holds the session weakly and does not keep it alive.
    // Once the last owner lets go of the session, lock() fails and requests carry no token.
    std::weak_ptr<auth::SessionTokenProvider> weak = services.session;
    services.database->setTokenProvider([weak](bool) -> std::optional<db::AuthToken> {
        auto session = weak.lock();
        if (!session) return std::nullopt;
        auto token = session->databaseToken();
        auto user = session->user();
        // A token travels only together with its user, since the id and the expiry time are taken
        // from the user; if either is missing, the request gets none.
        if (!token || !user) return std::nullopt;
        return db::AuthToken{user->id, *token, user->expiresAt};
    });
}

GameServices localGameServices(const Settings& settings, const std::string& file) {
    GameServices services;
    // The tree is kept in services as well as its connection: localDatabase() tells a local game
    // from a hosted one by this pointer, which the REST branch leaves null.
    services.localTree = db::LocalTree::open({file, std::nullopt});
    services.database = services.localTree->connect();
    services.authService = auth::makeAuthService(settings);
    services.session = std::make_shared<auth::SessionTokenProvider>(services.authService);
    connectSession(services);
    seedLocalDatabase(*services.database, services.localTree->rootKeys(), catalogueFolder(settings),
                      applicationVersion(settings));
    return services;
}

GameServices makeGameServices(const Settings& settings) {
    std::string choice = settings.getString("database", "local");
    if (choice == "local") return localGameServices(settings, db::LocalTree::defaultFile());

    // An address given directly as "database" wins over "databaseUrl"; any other word, such as
    // "rest", takes its address from "databaseUrl". When that is empty too, the game falls back to
    // the local tree.
    std::string url = choice.starts_with("http://") || choice.starts_with("https://") ? choice
                                                                                      : settings.getString("databaseUrl");
    if (url.empty()) {
        Log::error("settings: database \"" + choice + "\" names no address; playing on the local database");
        return localGameServices(settings, db::LocalTree::defaultFile());
    }
    GameServices services;
    db::RestOptions options;
    options.url = url;
    services.database = db::RestDatabase::create(options);
    services.authService = auth::makeAuthService(settings);
    services.session = std::make_shared<auth::SessionTokenProvider>(services.authService);
    connectSession(services);
    Log::info("database: " + url);
    return services;
}

GameServices& gameServices(Engine& engine) {
    GameServices& services = engine.state<GameServices>();
    // A database already present, for example one a test put there, keeps the whole set from being
    // replaced. The settings are therefore read for this engine only while it has no database.
    if (!services.database) services = makeGameServices(settings());
    return services;
}

}  // namespace sahm
