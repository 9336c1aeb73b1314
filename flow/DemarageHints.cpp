// The controller's side of hints: the banner telling which question to tap, and the two filling tools.
#include "flow/Demarage.h"

#include "board/CareauxQuestionsManager.h"
#include "board/InstintiateCareaux.h"
#include "flow/Persistent.h"
#include "flow/StageManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

namespace {

// Shaped and in display order already: "the one to be changed" and "the one to be answered".
const char* const kToChange = "ﻩﺮﻴﻴﻐﺗ ﺩﺍﺮﻤﻟﺍ";
const char* const kToAnswer = "ﻪﻨﻋ ﺔﺑﺎﺟﻻﺍ ﺩﺍﺮﻤﻟﺍ";

void logScore(const InstintiateCareaux* board) {
    const ChabakaInfo* record = board ? board->Current_ChabakaInfo : nullptr;
    Log::error(std::to_string(record ? record->TotalCorrectCharacters : 0) + "/" +
               std::to_string(record ? record->TotalCharacters : 0));
    Log::error("FFFFFFFFFFFFFFin");
}

}  // namespace

void Demarage::indicateText() {
    if (Text* text = InfoToClickQuestionText.get()) text->text = kToChange;
    show(InfoToClickQuestion, true);
    Invoke([this] { closeAideOu(); }, 6.0);
}

void Demarage::closeAideOu() {
    if (Text* text = InfoToClickQuestionText.get()) text->text = kToAnswer;
    show(InfoToClickQuestion, false);
    show(panelClavier, false);
    show(TashihPanel, false);
}

void Demarage::FillAllNow() {
    if (Persistent* state = Persistent::instance(engine())) state->fillAuto = Persistent::FillAuto::Yes;
    InstintiateCareaux* board = instintiateCareaux.get();
    if (board)
        for (CareauxQuestionsManager* question : board->questions()) question->OnClick();
    logScore(board);
}

void Demarage::AutomaticFill() {
    if (Persistent* state = Persistent::instance(engine())) {
        state->fillAuto = Persistent::FillAuto::Yes;
        state->ads = Persistent::Ads::No;
    }
    StartCoroutine(Fill());
}

Task Demarage::Fill() {
    for (int32_t i = 0; i <= 100; ++i) {
        GameObject* button = size_t(i) < sliders.size() ? sliders[i].get() : nullptr;
        StageManager* stage = button ? button->GetComponent<StageManager>() : nullptr;
        // A hidden button stands past the level's last grid, even when the
        // last grid's full marks opened it.
        if (!stage || !stage->opened || !button->activeSelf()) {
            Log::info("The level fill stops at stage " + std::to_string(i) + ": it does not open a grid");
            co_return;
        }
        stage->indexlevelValue();
        co_await WaitForSeconds{4};
        DeleteAllChabaka();
        co_await WaitForSeconds{3};
        // Held by handles: the board may be torn down between two frames.
        std::vector<Ref<CareauxQuestionsManager>> questions;
        if (InstintiateCareaux* board = instintiateCareaux.get())
            for (CareauxQuestionsManager* question : board->questions()) questions.emplace_back(question);
        for (const Ref<CareauxQuestionsManager>& question : questions) {
            if (CareauxQuestionsManager* q = question.get()) q->OnClick();
            co_await EndOfFrame{};
        }
        logScore(instintiateCareaux.get());
        co_await WaitForSeconds{5};
        Chabaka_To_Stages();
        co_await WaitForSeconds{5};
    }
}

}  // namespace sahm
