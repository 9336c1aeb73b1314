// Several game instances on one shared database tree, each with its own engine, scene and player.
#pragma once

#include "chat/Chat_Manager.h"
#include "flow/GameSceneFixture.h"
#include "platform/db/LocalDatabase.h"
#include "platform/engine/Log.h"
#include "rooms/LoobyManager.h"
#include "rooms/RoomController.h"
#include "rooms/Scors_spawner.h"
#include "rooms/Winer_Controller.h"
#include "support/DatabaseSteps.h"
#include "support/HeadlessGameTest.h"
#include "support/HouseAds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sahm::test {

// Two questions of two letters each: "تم" on the first row, "بل" on the second.
inline Chabaka twoWordGrid(int number) {
    Chabaka grid;
    grid.HorizontalCareaux = 3;
    grid.VerticalCareaux = 2;
    grid.Number = number;
    grid.TypeCareau = {"A", "L1", "RN", "A", "L1", "RN"};
    grid.Question = {"انتهى", "إضراب"};
    grid.Answer = {"تم", "بل"};
    grid.CareauxToUse = {"1 2", "4 5"};
    return grid;
}

// Two levels of three such grids: a room's grid is 1 or 2 of level 0, or 1 of level 1.
inline ChabakaData roomCatalogue() {
    ChabakaData data;
    for (int l = 0; l < 2; ++l) {
        Levels level;
        for (int g = 0; g < 3; ++g) level.chabaka.push_back(twoWordGrid(g));
        data.level.push_back(level);
    }
    return data;
}

struct Player {
    std::unique_ptr<Engine> engine;
    std::shared_ptr<ShowNotingNetwork> ads;
    Persistent* state = nullptr;
    Demarage* demarage = nullptr;

    GameObject* find(const std::string& path) const { return engine->Find(path); }
    GameObject& at(const std::string& path) const {
        GameObject* object = find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    bool tap(const std::string& path) const {
        GameObject* object = find(path);
        EXPECT_NE(object, nullptr) << path;
        return object && ui::tapObject(*engine, *object);
    }
    bool shown(const std::string& path) const {
        GameObject* object = find(path);
        return object && object->activeInHierarchy();
    }
    RoomController& game() const { return *engine->FindObjectOfType<RoomController>(true); }
    Winer_Controller& result() const { return *engine->FindObjectOfType<Winer_Controller>(true); }
    LoobyManager& lobby() const { return *engine->FindObjectOfType<LoobyManager>(true); }
    Chat_Manager& chat() const { return *engine->FindObjectOfType<Chat_Manager>(true); }
    Scors_spawner& scores() const { return *engine->FindObjectOfType<Scors_spawner>(true); }
    InstintiateCareaux& board() const { return *demarage->instintiateCareaux.get(); }
    bool inBoard() const { return demarage->GrandChabakaPanel && demarage->GrandChabakaPanel->activeInHierarchy(); }
    bool inLobby() const { return demarage->LobbyManager_Panel && demarage->LobbyManager_Panel->activeInHierarchy(); }
};

class RoomPlayers : public HeadlessGameTest {
protected:
    std::shared_ptr<db::LocalTree> tree;
    std::shared_ptr<db::Database> observer;
    std::vector<std::unique_ptr<Player>> players;

    void SetUp() override {
        loadTestSettings();
        clock->setUtc(2024, 3, 12, 9, 30);
        clock::setWall(clock);
        completions().drain();
        hostHere.connected = true;
        tree = db::LocalTree::open({});
        observer = connect();
    }

    // A new client of the shared database: a phone of its own.
    virtual std::shared_ptr<db::Database> connect() { return tree->connect(); }

    void TearDown() override {
        for (auto& p : players) {
            if (p->ads) p->ads->house->detach();
            p->engine.reset();
        }
        players.clear();
        completions().drain();
        observer.reset();
        tree.reset();
        completions().drain();
        clock::setWall(nullptr);
        settings() = Settings();
    }

    // A game instance at its main menu, signed in as `name`, playing with internet.
    Player& join(const std::string& name, const ChabakaData& catalogue = roomCatalogue()) {
        auto p = std::make_unique<Player>();
        p->engine = std::make_unique<Engine>();
        ui::install(*p->engine);
        p->ads = installHouseAds(*p->engine);
        p->state = &p->engine->create("Persistent").AddComponent<Persistent>();
        p->state->chabakaData = catalogue;
        p->state->playerData = blankProgressFor(catalogue);
        p->state->UserName = name;
        p->state->play_Method = Persistent::Play_Method::With_Internet;
        p->state->database = connect();
        p->state->etat_FBC = Persistent::Etat_FBC::Loaded;
        registerGameScene(*p->engine);
        p->engine->scenes.LoadScene("Game");
        p->engine->step(kFrame);
        p->engine->step(kFrame);
        p->demarage = p->engine->FindObjectOfType<Demarage>(true);
        EXPECT_NE(p->demarage, nullptr);
        players.push_back(std::move(p));
        return *players.back();
    }

    // One frame for every instance; the tree's worker gets a moment between frames.
    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            for (auto& p : players) p->engine->step(kFrame);
            if (players.empty()) completions().drain();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    void seconds(double s) { frames(int(s / kFrame + 0.5)); }
    // Steps every instance until `done` holds: at least `maxFrames` frames,
    // and on a loaded machine on until 30 s of wall time have passed, since the
    // answers of a database server over loopback come in wall time, not frames.
    bool until(const std::function<bool()>& done, int maxFrames = 3000) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;; ++i) {
            if (done()) return true;
            if (i >= maxFrames && std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
            frames();
        }
        return done();
    }

    // A node as the database holds it now.
    db::Snapshot read(const std::string& path) {
        return test::readStepping(*observer, path, [this](const std::function<bool()>& done) { return until(done); });
    }
    std::optional<Room> roomOf(const std::string& key) {
        const db::Snapshot node = read("Lobby5/" + key + "/Game");
        Room room;
        if (!node.exists || !fromJson(node.json, room)) return std::nullopt;
        return room;
    }
    void write(const std::string& path, const std::string& json) {
        test::writeStepping(*observer, path, json, [this](const std::function<bool()>& done) { return until(done); });
    }

    // From the main menu to the lobby, with the room list read.
    void openLobby(Player& p) {
        ASSERT_TRUE(p.tap("Game/Menu1/Modes/PlayOnline"));
        ASSERT_TRUE(p.inLobby());
        frames(3);
    }
    void create(Player& p, const std::string& typed) {
        p.at("Game/LobbyManager_Panel/Form/RoomName").GetComponent<InputField>()->setText(typed);
        ASSERT_TRUE(p.tap("Game/LobbyManager_Panel/Form/Create"));
    }
    GameObject* viewOf(Player& p, const std::string& key) {
        return p.find("Game/LobbyManager_Panel/Rooms/Content/Room " + key);
    }
    // Types a question's answer on the player's keyboard.
    void answer(Player& p, int question, const std::vector<std::string>& letters) {
        auto questions = p.board().questions();
        ASSERT_LT(size_t(question), questions.size());
        ASSERT_TRUE(ui::tapObject(*p.engine, questions[size_t(question)]->gameObject()));
        for (const std::string& letter : letters) {
            GameObject* key = p.demarage->panelClavier->Find("Key " + letter);
            ASSERT_NE(key, nullptr) << letter;
            ASSERT_TRUE(ui::tapObject(*p.engine, *key));
            frames(6);
        }
    }
};

}  // namespace sahm::test
