// The board: builds one grid's cells from their codes, wires them, and holds the selection and scoring state.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"
#include "records/Catalogue.h"
#include "records/Progress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sahm {

class Demarage;
class Tween_Winer;
class CareauxQuestionsManager;
class CareauxReponcesManager;

// The preview's entry (TashihListToView) for an answer cell still empty, and
// for the space between two words of an answer.
inline const std::string kPreviewPlaceholder = "_ ";
inline const std::string kPreviewBlank = "  ";
// The largest board the game builds: a side of more cells, or more cells in all,
// come only from a damaged or hostile catalogue, and would overflow the layout's
// sums or build objects without end.
inline constexpr int32_t kMaxGridSide = 100;
inline constexpr size_t kMaxGridCells = 10000;
// Whether a grid's shape lies within those bounds; logs why not when it does not.
bool gridFitsBoard(const Chabaka& grid);

class InstintiateCareaux : public ComponentOf<InstintiateCareaux> {
public:
    // The board's rectangle as the scene made it; a grid's size is counted from it.
    float width = 0, height = 0;
    float FirstHeight = 0, FirstWidth = 0;

    // A copy of the grid on show: the catalogue may be replaced whole while the
    // board still needs the grid's texts and answers.
    Chabaka Currentchabaka;
    // The grid's progress record, owned by the global state (the player's
    // progress, or the room history in a room); none between grids.
    ChabakaInfo* Current_ChabakaInfo = nullptr;

    int32_t Num = 0;
    int32_t numberCarux = 0;
    std::vector<ObjectRef> AllCareaux;
    std::vector<Ref<Text>> AllTextQuestionOrmil;
    std::vector<Ref<Text>> AllTextReponceOrmil;
    Ref<Demarage> demarage;

    // Selection and typing.
    std::vector<Ref<Text>> ReponcesSelectedToWrite;
    std::vector<ObjectRef> QuestionSelectioné;
    std::string CurrentCorrectAnswer;
    int32_t NumberCharacterToWrite = -1;
    std::vector<std::string> TashihListToView;
    Ref<Text> Writer;  // the preview text inside the preview panel

    // Checking and scoring.
    int32_t PointsInThisChabaka = 0;
    std::string created;
    Ref<AudioSource> source;
    std::shared_ptr<const AudioClip> Correct, Wrange;
    Ref<Tween_Winer> tween_Winer;
    bool We_Can_Show_Tween = false;

    ObjectRef AideOuPanel;
    // The board's zoom; switched off when the board is torn down.
    Ref<Component> zoom;

    // --- defined in board/InstintiateCareaux.cpp: building, teardown, finding cells
    void Awake() override;
    void OnDisable() override;
    void PortNormal();
    void NewRectTransform();
    void SetupSize(GameObject& cellTemplate);
    void SetupNumber(GameObject& cellTemplate);
    void instantiate(const ObjectRef& cellTemplate);
    void ClearBoard();
    // Stamps the player's room entry and notes the board's points beside it.
    void Send_TotalCorrectCharacters();
    // True while cells have been made and the wiring waits for the end of the frame.
    bool building() const { return build_.running(); }
    // The question behaviours in question order, the answer behaviours in answer order.
    std::vector<CareauxQuestionsManager*> questions() const;
    std::vector<CareauxReponcesManager*> answers() const;
    // The answer behaviour of answer number `number`, or none.
    CareauxReponcesManager* answerAt(int32_t number) const;
    // The question now selected, or none.
    CareauxQuestionsManager* selectedQuestion() const;
    // Stores `letter` in the record's slot. A record made by the single-player
    // opening path may hold fewer slots than the board has answer cells; those
    // cells store nothing rather than write past its end.
    void storeCharacter(int32_t slot, const std::string& letter);

    // --- defined in board/InstintiateCareauxWiring.cpp: the cells wired to their questions
    void ChargementDesListQuestionAnsReponces();
    void ChargementAllTexts();
    void ChargementHolders();
    void AllList();

    // --- defined in board/InstintiateCareauxAppearance.cpp
    void SetupFonts();
    void SetupColorFont();
    void SetupColorQuestions();
    void SetupColorBackground();
    void SetupColorFleche();

    // --- defined in solving/InstintiateCareauxSelection.cpp
    void DeselectAllQuestions();
    void ResiliationAllReponceCareauxColors();
    void InitializedQuestion();
    // Closes the entry: no question selected, the keyboard and the preview
    // hidden, the answer cells' colours reset; with `check`, the answers are
    // judged as they stand.
    void closeEntry(Demarage& d, bool check);

    // --- defined in solving/InstintiateCareauxCheck.cpp: checking, scoring, saving
    void CalculeTotaleQuestionsCorrect();
    void SaveAll();
    void SoundCorrect();
    void SoundWrange();

    // --- defined in solving/InstintiateCareauxHelp.cpp: the hint controls
    // The question-picking panel for 3 s, and an interstitial.
    void HelpOu();
    void CloseHelpOu();
    void Ads();

private:
    // Defined in board/InstintiateCareaux.cpp.
    Task instintiateNormal();

    Coroutine build_;
    // Found once by the wiring, beside the text lists, so the checks that run
    // after every key press need no search up the object tree.
    std::vector<Ref<CareauxQuestionsManager>> questionBehaviours_;
    std::vector<Ref<CareauxReponcesManager>> answerBehaviours_;
};

}  // namespace sahm
