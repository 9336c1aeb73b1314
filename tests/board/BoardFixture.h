// A headless game scene with the real cell templates, keyboard and preview, and a small grid to play.
#pragma once

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/InstintiateCareaux.h"
#include "board/TypeCareaux.h"
#include "extras/Tween_Winer.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "scenes/GameScene.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sahm::test {

// Four columns, three rows, read from the upper-right corner:
//
//   row 0:  [0] A  q0    [1] L1   [2] A  q1   [3] KK
//   row 1:  [4] B  q2/q3 [5] L1   [6] D       [7] RN
//   row 2:  [8] DL       [9] RN   [10] RN     [11] RN
//
// q0 "ب" in cell 1; q1 "تم" down cells 6 and 10; q2 "كتب" in cells 5 6 7
// (crossing q1 at 6); q3 the two words "ال مع" in cells 8 9 10 11 (crossing q1
// at 10). Answer cells in index order 1 5 6 7 8 9 10 11 are answers 0 to 7.
inline Chabaka smallGrid() {
    Chabaka grid;
    grid.HorizontalCareaux = 4;
    grid.VerticalCareaux = 3;
    grid.Number = 7;
    grid.TypeCareau = {"A", "L1", "A", "KK", "B", "L1", "D", "RN", "DL", "RN", "RN", "RN"};
    grid.Question = {"حرف الباء", "انتهى", "فعل الكتابة", "أداة ثم ظرف"};
    grid.Answer = {"ب", "تم", "كتب", "ال مع"};
    grid.CareauxToUse = {"1", "6 10", "5 6 7", "8 9 10 11"};
    return grid;
}

// Cell index -> answer number in smallGrid.
inline int answerOfCell(int cell) {
    static const int answers[] = {-1, 0, -1, -1, -1, 1, 2, 3, 4, 5, 6, 7};
    return answers[cell];
}

class BoardFixture : public ::testing::Test {
protected:
    TempFolder folder;
    Engine engine;
    Persistent* state = nullptr;
    Demarage* demarage = nullptr;
    InstintiateCareaux* board = nullptr;

    static void SetUpTestSuite() { settings() = Settings::load(files::assetsFolder() + "/settings.json"); }

    void SetUp() override {
        ui::install(engine);
        state = &engine.create("Persistent").AddComponent<Persistent>();
        demarage = &buildBoardScene(engine);
        board = demarage->instintiateCareaux.get();
        engine.step(1.0 / 60);
    }

    Demarage::ClassWide& wide() { return Demarage::shared(engine); }

    // Puts the grid at (level 0, grid 0) of the catalogue with this record, and
    // opens it as the stage list would: the build, then the frame that wires it.
    void open(const Chabaka& grid, ChabakaInfo record = {}, bool celebrationAllowed = true) {
        state->chabakaData.level.assign(1, Levels{{grid}});
        state->playerData.levelInfos.assign(1, LevelInfo{{record}});
        wide().LevelNumber = 0;
        wide().ChabakaNumber = 0;
        board->We_Can_Show_Tween = celebrationAllowed;
        board->PortNormal();
        frame();
    }

    ChabakaInfo& record() { return state->playerData.levelInfos[0].chabakaInfos[0]; }

    void frame(double seconds = 1.0 / 60) { engine.step(seconds); }
    // Long enough for any key click to play out.
    void settle() {
        for (int i = 0; i < 6; ++i) frame();
    }

    GameObject& cell(int index) { return *board->AllCareaux.at(index).get(); }
    Text& letterOf(int cellIndex) { return *board->AllTextReponceOrmil.at(answerOfCell(cellIndex)).get(); }
    Text& questionText(int k) { return *board->AllTextQuestionOrmil.at(k).get(); }
    CareauxQuestionsManager& question(int k) {
        return *questionText(k).gameObject().GetComponentInParent<CareauxQuestionsManager>();
    }

    bool tap(GameObject& object) { return ui::tapObject(engine, object); }
    bool tapQuestion(int k) { return tap(questionText(k).gameObject()); }
    bool tapCell(int index) { return tap(cell(index)); }
    GameObject* key(const std::string& letter) {
        GameObject* keyboard = demarage->panelClavier.get();
        return keyboard ? keyboard->Find("Key " + letter) : nullptr;
    }
    // Presses a key and lets its click play out.
    bool press(const std::string& letter) {
        GameObject* k = key(letter);
        bool taken = k && tap(*k);
        settle();
        return taken;
    }
    void type(const std::vector<std::string>& letters) {
        for (const std::string& l : letters) press(l);
    }
    bool backspace() {
        GameObject* keyboard = demarage->panelClavier.get();
        bool taken = keyboard && tap(*keyboard->Find("Backspace"));
        settle();
        return taken;
    }

    bool keyboardShown() { return demarage->panelClavier->activeSelf(); }
    bool previewShown() { return demarage->TashihPanel->activeSelf(); }
    std::string preview() { return board->Writer->text; }
    AudioSource& verdicts() { return *board->source.get(); }
    bool celebrationShown() { return board->tween_Winer->gameObject().activeSelf(); }
    std::vector<std::string> saved() { return record().CharactersSaved.value_or(std::vector<std::string>{}); }
    // The file as the disk has it once the frame that asked for the save ends.
    std::string savedFile() {
        state->FlushDataSaved();
        return files::readFile(folder.file("CharactersSaved2.json")).value_or("");
    }
};

}  // namespace sahm::test
