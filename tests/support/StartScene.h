// The start scene run headless on an in-memory local database, with a shipped catalogue of the test's own.
#pragma once

#include "flow/Persistent.h"
#include "platform/auth/EmbeddedProfileAuth.h"
#include "platform/db/LocalDatabase.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/TestServer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layout.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "scenes/PersistentScene.h"
#include "storage/GameServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sahm::test {

// A catalogue with `gridsPerLevel[L]` grids in level L, each grid numbered.
inline ChabakaData catalogueOf(const std::vector<int>& gridsPerLevel) {
    // {3, 4} gives level 0 the grids 0 to 2 and level 1 the grids 0 to 3, as numbering starts
    // again in each level. Each grid is 2 x 2 with four cell codes to match, but has no questions
    // or answers.
    ChabakaData data;
    for (int grids : gridsPerLevel) {
        Levels level;
        for (int g = 0; g < grids; ++g) {
            Chabaka grid;
            grid.HorizontalCareaux = 2;
            grid.VerticalCareaux = 2;
            grid.Number = g;
            grid.TypeCareau = {"A", "RN", "RN", "RN"};
            level.chabaka.push_back(grid);
        }
        data.level.push_back(level);
    }
    return data;
}

// A progress with `slotsPerLevel[L]` not-started records in level L.
inline PlayerData progressOf(const std::vector<int>& slotsPerLevel) {
    PlayerData data;
    for (int slots : slotsPerLevel) {
        LevelInfo level;
        // The new records are default-constructed, which is what makes them not started.
        level.chabakaInfos.resize(slots);
        data.levelInfos.push_back(level);
    }
    return data;
}

// Tests prepare files, settings and database nodes, call launch(), and then step the engine
// through frames(), runUntil() or the helpers built on it. launch() may be called again to start
// the game anew on the same data.
class StartScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are shared by the whole process, so each test begins with the shipped ones
        // and then changes what it needs.
        settings() = Settings::load(files::assetsFolder() + "/settings.json");
        shipped = folder.path() + "/shipped";
        std::filesystem::create_directories(shipped);
        settings().set("catalogue", shipped);
        settings().set("version", "3");
        settings().set("test", "No");
        settings().set("auth.provider", "local");
        // Nothing a test does reaches past this machine.
        settings().set("links.defaultPlayerPicture", sahm::testing::closedAddress() + "default.png");
        settings().set("connectionCheck", sahm::testing::closedAddress());
        writeShipped(catalogueOf({3, 4}), progressOf({5, 5}));
        clock->setUtc(2024, 3, 12, 9, 30);
        clock::setWall(clock);
        // One tree serves the whole test. The test's client and the game of each launch have
        // connections of their own to it.
        tree = db::LocalTree::open({treeFile, std::nullopt});
        client = tree->connect();
        // Kept for the whole test, so every launch builds its authentication on the same
        // authority.
        authority = std::make_shared<const auth::LocalProfileAuthority>("the test machine's secret");
    }

    void TearDown() override {
        // The engine goes first because its state holds the services, and with them the tree and a
        // connection. Completions still queued are drained after that, so that none is left to run
        // in the next test.
        engine.reset();
        client.reset();
        tree.reset();
        completions().drain();
        clock::setWall(nullptr);
        settings() = Settings();
    }

    void writeShipped(const ChabakaData& catalogue, const PlayerData& blank) {
        files::atomicWrite(shipped + "/chabakaData.json", toJson(catalogue));
        files::atomicWrite(shipped + "/DataSavedFile.json", toJson(blank));
    }

    // The services the scene finds: the test's tree, local profiles signed on this machine.
    GameServices services() {
        GameServices s;
        s.localTree = tree;
        // A new connection per launch, separate from `client`, so what the test reads has gone
        // through the tree.
        s.database = tree->connect();
        s.authService = std::make_shared<auth::EmbeddedProfileAuth>(authority);
        s.session = std::make_shared<auth::SessionTokenProvider>(s.authService);
        connectSession(s);
        return s;
    }

    // A new run of the game on the same data folder and database.
    void launch(std::function<void(GameServices&)> adjust = {}) {
        // The old engine is gone before the new one is made, so two runs never share the data
        // folder.
        engine.reset();
        engine = std::make_unique<Engine>();
        GameServices s = services();
        // Changes must be made before the services are stored in the engine, and that before the
        // scene loads and looks for them.
        if (adjust) adjust(s);
        engine->state<GameServices>() = s;
        registerPersistentScene(*engine);
        // A single bare object is enough here: inGame() asks only for the name of the active
        // scene.
        engine->scenes.registerScene("Game", [](Engine& e) { e.create("GameScene"); });
        engine->scenes.LoadScene("Persistent");
        frames(3);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) engine->step(1.0 / 60);
    }

    // Steps frames (and lets the database's thread work) until `done` holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // The limit is real time, whereas each step advances the game by 1/60 second. Game time
        // can therefore run faster or slower than the limit.
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            // The step comes before the test, so a condition that holds already still costs one
            // frame.
            engine->step(1.0 / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A last look, for a condition that became true during the final sleep.
        return done();
    }

    // Runs until the database has carried out everything asked of it so far.
    void settle() {
        bool done = false;
        // This read is only a marker: its answer shows that the requests queued before it have
        // been carried out.
        client->at("settle").get([&](const db::ReadResult&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
    }

    // Valid only after launch(), and only for the engine of that launch.
    Persistent& state() { return *Persistent::instance(*engine); }

    GameObject& find(const std::string& path) {
        GameObject* object = engine->Find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }

    template <class T>
    T& component(const std::string& path) {
        T* found = find(path).GetComponent<T>();
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }

    bool tap(const std::string& path) { return ui::tapObject(*engine, find(path)); }

    std::string text(const std::string& path) { return component<Text>(path).text; }

    // The database as another phone sees it.
    std::optional<std::string> read(const std::string& path) {
        std::optional<db::ReadResult> result;
        client->at(path).get([&](const db::ReadResult& r) { result = r; });
        // Before the first launch there is no engine to step, so completions are drained by hand.
        bool answered = engine ? runUntil([&] { return result.has_value(); }) : drainFor([&] { return result.has_value(); });
        EXPECT_TRUE(answered) << path;
        // No answer, a failed read and a missing node all give no value, but only the first also
        // fails the test.
        if (!result || !result->ok || !result->snapshot.exists) return std::nullopt;
        return result->snapshot.json;
    }

    void write(const std::string& path, const std::string& json) {
        std::optional<db::WriteResult> result;
        client->at(path).setJson(json, [&](const db::WriteResult& r) { result = r; });
        bool answered = engine ? runUntil([&] { return result.has_value(); }) : drainFor([&] { return result.has_value(); });
        // A failed ASSERT leaves this function only; the calling test carries on and is reported
        // as failed.
        ASSERT_TRUE(answered && result->ok) << path;
    }

    static bool drainFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            completions().drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    bool inGame() const { return engine && engine->scenes.activeSceneName() == "Game"; }

    HeadlessHost hostHere;
    InstalledHost installedHost{hostHere};
    TempFolder folder;
    std::string shipped;
    // Initialised from `folder`, which therefore has to be declared before it.
    std::string treeFile = folder.path() + "/database.json";
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<db::LocalTree> tree;
    std::shared_ptr<db::Database> client;
    std::shared_ptr<const auth::LocalProfileAuthority> authority;
    std::unique_ptr<Engine> engine;

    // These paths end with a slash, so a child's name can be appended directly.
    static constexpr const char* login = "Canvas/AccountScreen/LoginPanel/";
    static constexpr const char* registration = "Canvas/AccountScreen/RegistrationPanel/";
    static constexpr const char* loadingPanel = "Canvas/DSP/Loading_Panel/";
};

}  // namespace sahm::test
