// The hosted services of one game: database client, authentication service and signed-in session.
#pragma once

#include "platform/auth/AuthService.h"
#include "platform/auth/TokenProvider.h"
#include "platform/db/Database.h"
#include "platform/db/LocalDatabase.h"
#include "platform/engine/Settings.h"

#include <memory>
#include <string>
#include <vector>

namespace sahm {

class Engine;

struct GameServices {
    std::shared_ptr<db::Database> database;
    std::shared_ptr<auth::AuthService> authService;
    // The player signed in during this run; its token goes with every database request.
    std::shared_ptr<auth::SessionTokenProvider> session;
    // The in-process tree behind `database` when the game plays on its own;
    // it lives as long as the services do.
    std::shared_ptr<db::LocalTree> localTree;

    // The database is the in-process tree: always reachable, whatever the internet.
    bool localDatabase() const { return localTree != nullptr; }
};

// The services of `engine`, made from the settings on first use. A test puts
// its own into engine.state<GameServices>() before the start scene loads.
GameServices& gameServices(Engine& engine);

// "database": "local" (the tree kept in the data folder, seeded from the shipped
// catalogue), or "rest" with "databaseUrl" (or the address itself) for the hosted
// database or a sahm-db. "auth.provider" picks the authentication service.
GameServices makeGameServices(const Settings& settings);

// A local tree on `file` (empty: memory only) with the game's defaults seeded in.
GameServices localGameServices(const Settings& settings, const std::string& file);

// Sends the session's token (and, to a local tree, its user id) with every request.
void connectSession(GameServices& services);

// The folder holding the shipped chabakaData.json and DataSavedFile.json: the
// "catalogue" setting, a folder under the assets or a path of its own.
std::string catalogueFolder(const Settings& settings);

// Puts the shipped catalogue and a default remote configuration (Version = the
// application's version) into a fresh local tree, so the game plays offline.
// Nodes the tree already holds are left alone: `present` names the keys at
// its root (LocalTree::rootKeys), so the file is not read a second time.
void seedLocalDatabase(db::Database& database, const std::vector<std::string>& present, const std::string& catalogueFolder,
                       int version);

}  // namespace sahm
