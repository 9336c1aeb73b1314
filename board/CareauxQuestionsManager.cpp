/*
 * Handles a tap on a question and what follows for its answer cells. OnClick takes one of three
 * paths from the flags shared through Demarage: reveal the answer with Helpa, send an error
 * report, or open the keyboard with a preview line. Correcter and Helpa both walk TextHer in step
 * with the letters of CorrectAnswerNoSpace and pass each letter on to the board's progress record.
 * The selection lives on the board, where select replaces the previous one.
 */
#include "board/CareauxQuestionsManager.h"

#include "board/CareauxReponcesManager.h"
#include "board/InstintiateCareaux.h"
#include "board/TypeCareaux.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"

#include <algorithm>

namespace sahm {

namespace {

// The shared step of every tap that selects a question.
void select(InstintiateCareaux& board, CareauxQuestionsManager& question) {
    board.ResiliationAllReponceCareauxColors();
    board.ReponcesSelectedToWrite = {};
    board.QuestionSelectioné = {ObjectRef(question.gameObject())};
    board.CurrentCorrectAnswer = question.CorrectAnswerHer;
    board.NumberCharacterToWrite = -1;
}

}  // namespace

// answerNumbers is used only while it runs parallel to TextHer; with different lengths an index
// could name another cell, so the cell is then found by climbing from the letter text. Null when
// `i` is past the end or no cell is found.
CareauxReponcesManager* CareauxQuestionsManager::cellAt(const InstintiateCareaux& board, size_t i) const {
    if (i < answerNumbers.size() && answerNumbers.size() == TextHer.size()) return board.answerAt(answerNumbers[i]);
    Text* t = i < TextHer.size() ? TextHer[i].get() : nullptr;
    return t ? t->gameObject().GetComponentInParent<CareauxReponcesManager>() : nullptr;
}

int32_t CareauxQuestionsManager::questionCellIndex() const {
    auto* type = gameObject().GetComponentInParent<TypeCareaux>();
    return type ? type->Number : -1;
}

void CareauxQuestionsManager::OnClick() {
    Demarage* d = demarage.get();
    InstintiateCareaux* board = instintiateCareaux.get();
    Demarage::ClassWide& wide = Demarage::shared(engine());
    // A board that never became ready takes no answers.
    if (!d || !board || !wide.Isbegin) return;

    // Zero means the sound is on.
    if (wide.Sound == 0)
        if (AudioSource* s = source.get()) s->Play();
    TextHer2 = {};

    Persistent* state = Persistent::instance(engine());
    const bool filling = state && state->fillAuto == Persistent::FillAuto::Yes;
    // Filling answers every question tapped; a hint answers the one tapped.
    if (filling || wide.PlayerWhantHelp) {
        if (filling) board->DeselectAllQuestions();
        QuestionSelectioned = true;
        Demarage::show(d->panelClavier, false);
        Demarage::show(d->TashihPanel, false);
        board->CalculeTotaleQuestionsCorrect();
        // Helpa drops this selection again once the letters are written.
        select(*board, *this);
        Helpa();
        return;
    }
    // Reached only with hint and filling off, so a reveal wins when both modes are on.
    if (wide.PlayerWhantSendError) {
        d->QN = QuestionNumber;
        d->QError = Question_Her;
        d->AError = CorrectAnswerHer;
        d->Send_Error();
        return;
    }

    // Set before the keyboard test, so a tap that only closes entry also leaves one-letter mode.
    wide.Player_Want_Fill_One_Char = false;
    wide.Player_Want_Fill_All_Question = true;
    board->DeselectAllQuestions();
    GameObject* keyboard = d->panelClavier.get();
    if (keyboard && keyboard->activeInHierarchy()) {
        // A tap while the keyboard shows closes entry, whichever question it was;
        // the check judges the answer that was being typed.
        board->closeEntry(*d, true);
        return;
    }

    QuestionSelectioned = true;
    Demarage::show(d->panelClavier, true);
    // select empties ReponcesSelectedToWrite, so it has to come before the loop that fills it.
    select(*board, *this);
    Demarage::show(d->TashihPanel, true);
    if (Text* writer = board->Writer.get()) writer->text.clear();
    // buildPreview appends to this list; without the reset the previous answer's entries would
    // stay in front.
    board->TashihListToView = {};
    for (size_t i = 0; i < TextHer.size(); ++i) {
        board->ReponcesSelectedToWrite.push_back(TextHer[i]);
        if (CareauxReponcesManager* answer = cellAt(*board, i)) answer->Selecter();
    }
    buildPreview(*board);
}

// Collects one entry per cell or blank, then writes them joined into Writer. Only the joined line
// is shaped; the entries in TashihListToView stay as stored.
void CareauxQuestionsManager::buildPreview(InstintiateCareaux& board) {
    auto entryOf = [](const Text* cell) -> std::string {
        return !cell ? kPreviewBlank : cell->text.empty() ? kPreviewPlaceholder : cell->text;
    };
    std::vector<std::string>& preview = board.TashihListToView;
    if (CorrectAnswerHer.find(' ') != std::string::npos) {
        TextHer2 = TextHer;
        const std::u32string answer = utf8::decode(CorrectAnswerHer);
        // Positions count characters of the stored answer, blanks included, and go upwards, so
        // earlier insertions have already shifted the cells to match. For "AB C D" with four
        // cells, slots go in at 2 and 4, giving A, B, blank, C, blank, D.
        for (size_t p = 0; p < answer.size(); ++p) {
            if (answer[p] != U' ') continue;
            // When the grid lists fewer cells than the answer has letters, a blank
            // can fall past the end of the list; it is then left out.
            if (p <= TextHer2.size()) TextHer2.insert(TextHer2.begin() + std::ptrdiff_t(p), Ref<Text>());
        }
        for (const Ref<Text>& slot : TextHer2) preview.push_back(entryOf(slot.get()));
    } else {
        for (const Ref<Text>& cell : TextHer) preview.push_back(cell.get() && !cell->text.empty() ? cell->text : kPreviewPlaceholder);
    }
    std::string joined;
    for (const std::string& entry : preview) joined += entry;
    if (Text* writer = board.Writer.get()) writer->text = shape(joined, tashkeel, hinduNumbers);
}

void CareauxQuestionsManager::InitializedQuestion() {
    if (InstintiateCareaux* board = instintiateCareaux.get()) board->InitializedQuestion();
}

void CareauxQuestionsManager::Correcter() {
    Demarage* d = demarage.get();
    InstintiateCareaux* board = instintiateCareaux.get();
    if (!d || !board) return;
    const std::u32string answer = utf8::decode(CorrectAnswerNoSpace);
    // A differing count would pair letters with the wrong cells, so nothing is coloured or stored.
    if (TextHer.size() != answer.size()) {
        Log::warning("TextHer.Count != CorrectAnswerNoSpace.Length Chabaka: " +
                     std::to_string(Demarage::shared(engine()).ChabakaNumber) + " Question: " +
                     std::to_string(QuestionNumber) + " Careaux: " + std::to_string(questionCellIndex()));
        return;
    }
    std::string expected;
    for (size_t i = 0; i < answer.size(); ++i) {
        Text* t = TextHer[i].get();
        if (!t) continue;
        expected.clear();
        utf8::append(expected, answer[i]);
        // Compared as stored: no folding of letter forms or marks. An empty cell
        // turns grey too, which shows nothing.
        t->color = t->text == expected ? d->CurrentFontReponceColor : Color::grey();
        // Wrong and empty cells are stored too, so unfinished answers keep their letters.
        if (CareauxReponcesManager* cell = cellAt(*board, i)) board->storeCharacter(cell->ReponceNumber, t->text);
    }
}

void CareauxQuestionsManager::Helpa() {
    InstintiateCareaux* board = instintiateCareaux.get();
    if (!board) return;
    TextCreé.clear();
    const std::u32string answer = utf8::decode(CorrectAnswerNoSpace);
    // Unlike in Correcter, a mismatch is tolerated: five cells and a four-letter answer give four
    // written letters and leave the fifth cell as it was.
    const size_t count = std::min(TextHer.size(), answer.size());
    for (size_t i = 0; i < count; ++i) {
        Text* t = TextHer[i].get();
        if (!t) continue;
        std::string letter;
        utf8::append(letter, answer[i]);
        t->text = letter;
        TextCreé += letter;
        // SaveCharacterText reads the letter back from the cell, so the text is set first.
        if (CareauxReponcesManager* cell = cellAt(*board, i)) cell->SaveCharacterText();
    }
    board->ResiliationAllReponceCareauxColors();
    board->CalculeTotaleQuestionsCorrect();
    QuestionSelectioned = false;
    board->QuestionSelectioné = {};
}

}  // namespace sahm
