// The game scene "Game" run headless: global state, house ads that load at once, a fixed clock and a small catalogue.
#pragma once

#include "ads/AdManager.h"
#include "board/CareauxQuestionsManager.h"
#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "flow/LevelSlider.h"
#include "flow/Persistent.h"
#include "flow/RdmPref.h"
#include "flow/ScrollMover.h"
#include "flow/StageManager.h"
#include "platform/adsdk/HouseNetwork.h"
#include "platform/adsdk/MobileAds.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layout.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "scenes/GameFlowScene.h"
#include "scenes/MainMenuScene.h"
#include "support/HeadlessGameTest.h"
#include "support/HouseAds.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sahm::test {

// One question "تم" on the right, its two answer cells to its left.
inline Chabaka tinyGrid(int number) {
    Chabaka grid;
    grid.HorizontalCareaux = 3;
    grid.VerticalCareaux = 1;
    grid.Number = number;
    grid.TypeCareau = {"A", "L1", "RN"};
    grid.Question = {"انتهى"};
    grid.Answer = {"تم"};
    grid.CareauxToUse = {"1 2"};
    return grid;
}

inline ChabakaData catalogueOf(const std::vector<int>& gridsPerLevel) {
    ChabakaData data;
    for (int grids : gridsPerLevel) {
        Levels level;
        for (int g = 0; g < grids; ++g) level.chabaka.push_back(tinyGrid(g));
        data.level.push_back(level);
    }
    return data;
}

// Records never prepared, one per grid of the catalogue.
inline PlayerData blankProgressFor(const ChabakaData& catalogue) {
    PlayerData data;
    for (const Levels& level : catalogue.level) data.levelInfos.push_back(LevelInfo{std::vector<ChabakaInfo>(level.chabaka.size())});
    return data;
}

inline ChabakaInfo scored(int correct, int total) {
    ChabakaInfo info;
    info.CharactersSaved = std::vector<std::string>(size_t(total));
    info.TotalCharacters = total;
    info.TotalCorrectCharacters = correct;
    return info;
}

class GameSceneFixture : public HeadlessGameTest {
protected:
    std::unique_ptr<Engine> engine;
    std::shared_ptr<ShowNotingNetwork> ads;
    Persistent* state = nullptr;
    Demarage* demarage = nullptr;

    void SetUp() override {
        loadTestSettings();
        settings().set("test", true);
        // A week before the rating prompt starts to show.
        clock->setUtc(2024, 3, 12, 9, 30);
        clock::setWall(clock);
        completions().drain();
    }

    void TearDown() override {
        stopEngine();
        clock::setWall(nullptr);
        settings() = Settings();
    }

    void stopEngine() {
        if (ads) ads->house->detach();
        ads.reset();
        engine.reset();
        completions().drain();
    }

    // A new run of the game on the same data folder (and so the same preferences).
    // Fills and watching both take no time unless `adjust` says otherwise.
    void startEngine(const std::function<void(adsdk::HouseNetwork&)>& adjust = {}) {
        stopEngine();
        engine = std::make_unique<Engine>();
        ui::install(*engine);
        hostHere.connected = true;
        ads = installHouseAds(*engine, adjust);
        state = &engine->create("Persistent").AddComponent<Persistent>();
    }

    // The start scene's work done: this catalogue and progress, then "Game" loaded.
    static constexpr double kMenuOpeningSeconds = 1.5;

    void launch(const ChabakaData& catalogue, std::optional<PlayerData> progress = std::nullopt) {
        if (!engine) startEngine();
        state->chabakaData = catalogue;
        state->playerData = progress ? *progress : blankProgressFor(catalogue);
        registerGameScene(*engine);
        registerMainMenuScene(*engine);
        engine->scenes.LoadScene("Game");
        frames(3);
        // The menu pops in; its buttons take taps once they have grown.
        seconds(kMenuOpeningSeconds);
        demarage = engine->FindObjectOfType<Demarage>(true);
        ASSERT_NE(demarage, nullptr);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) engine->step(kFrame);
    }
    void seconds(double s) { frames(int(std::lround(s / kFrame))); }

    Demarage::ClassWide& wide() { return Demarage::shared(*engine); }
    AdManager& adManager() { return *AdManager::instance(*engine); }
    InstintiateCareaux& board() { return *demarage->instintiateCareaux.get(); }

    GameObject& find(const std::string& path) {
        GameObject* object = engine->Find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    bool tap(GameObject& object) { return ui::tapObject(*engine, object); }
    bool tap(const std::string& path) { return tap(find(path)); }

    // Yes on the quit confirmation leads to the title screen; its quit ends the game.
    void quitFromTheTitleScreen() {
        seconds(1.0);
        ASSERT_EQ(engine->scenes.activeSceneName(), "Main Menu");
        seconds(kMenuOpeningSeconds);
        ASSERT_TRUE(tap("Main Menu/BackPanel/playObjects/QuitButton"));
        seconds(0.7);
    }

    bool shown(const ObjectRef& object) { return object && object->activeInHierarchy(); }
    GameObject& stageButton(int grid) { return *demarage->sliders.at(size_t(grid)).get(); }
    StageManager& stage(int grid) { return *stageButton(grid).GetComponent<StageManager>(); }
    LevelSlider& block(int level) { return *find("Game/TypeChabakaPanael/Blocks/Bloc" + std::to_string(level + 1)).GetComponent<LevelSlider>(); }
    ChabakaInfo& record(int level, int grid) { return state->playerData.levelInfos.at(size_t(level)).chabakaInfos.at(size_t(grid)); }

    // The board of the grid just opened is wired at the end of its first frame.
    void letTheBoardBuild() { frames(2); }
    std::vector<CareauxQuestionsManager*> questions() { return board().questions(); }
    // Types a question's answer on the on-screen keyboard.
    void answer(CareauxQuestionsManager& question, const std::vector<std::string>& letters) {
        ASSERT_TRUE(tap(question.gameObject()));
        for (const std::string& letter : letters) {
            GameObject* key = demarage->panelClavier->Find("Key " + letter);
            ASSERT_NE(key, nullptr) << letter;
            ASSERT_TRUE(tap(*key));
            frames(6);
        }
    }
};

}  // namespace sahm::test
