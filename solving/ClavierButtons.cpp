#include "solving/ClavierButtons.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/shaper/Shaper.h"
#include "platform/shaper/Utf8.h"

namespace sahm {

void ClavierButtons::Awake() { Source = GetComponent<AudioSource>(); }

void ClavierButtons::ClickCharacter() { StartCoroutine(selectionSound()); }

// The routine runs on the key's own object: when the keyboard hides (the word
// before was completed) a press still waiting for its click ends with it and is
// dropped instead of landing in whatever is selected next.
Task ClavierButtons::selectionSound() {
    Demarage::ClassWide& wide = Demarage::shared(engine());
    if (wide.Sound == 0) {
        if (AudioSource* s = Source.get()) {
            s->Play();
            if (s->clip) co_await WaitForSeconds{s->clip->length()};
        }
    }
    InstintiateCareaux* board = instintiateCareaux.get();
    Demarage* d = demarage.get();
    if (!board || !d || !wide.Isbegin) co_return;
    if (wide.Player_Want_Fill_All_Question)
        applyToAnswer(*board, *d);
    else if (wide.Player_Want_Fill_One_Char)
        applyToCell(*board, *d);
}

void ClavierButtons::applyToAnswer(InstintiateCareaux& board, Demarage& d) {
    std::vector<std::string>& preview = board.TashihListToView;
    int32_t& cursor = board.NumberCharacterToWrite;
    ++cursor;
    // The letter goes to the first placeholder at or after the cursor, and the
    // cursor stays on it.
    for (int32_t i = 0; i < int32_t(preview.size()); ++i) {
        if (i != cursor) continue;
        if (preview[i] == kPreviewPlaceholder) {
            preview[i] = character;
            std::string joined;
            for (const std::string& entry : preview) joined += entry;
            aa = shape(joined, tashkeel, hinduNumbers);
            if (Text* writer = board.Writer.get()) writer->text = aa;
        } else {
            ++cursor;
        }
    }

    CareauxQuestionsManager* question = board.selectedQuestion();
    bool placeholderLeft = false;
    for (const std::string& entry : preview) placeholderLeft = placeholderLeft || entry == kPreviewPlaceholder;
    if (cursor >= int32_t(preview.size()) - 1 || !placeholderLeft) {
        Demarage::show(d.panelClavier, false);
        Demarage::show(d.TashihPanel, false);
        std::string compact;
        for (const std::string& entry : preview)
            if (entry != kPreviewBlank) compact += entry;
        const std::u32string letters = utf8::decode(compact);
        const size_t cells = question ? question->TextHer.size() : 0;
        for (size_t i = 0; i < cells; ++i) {
            Text* t = question->TextHer[i].get();
            if (!t) continue;
            // One key enters one character, so the word has one per cell; a
            // shorter one leaves the rest of the cells empty.
            t->text.clear();
            if (i < letters.size()) utf8::append(t->text, letters[i]);
            if (i < board.ReponcesSelectedToWrite.size())
                if (Text* selected = board.ReponcesSelectedToWrite[i].get())
                    if (auto* answer = selected->gameObject().GetComponentInParent<CareauxReponcesManager>())
                        if (Image* picture = answer->background()) picture->color = Color::white();
            if (auto* answer = t->gameObject().GetComponentInParent<CareauxReponcesManager>()) answer->SaveCharacterText();
        }
        board.CalculeTotaleQuestionsCorrect();
    }
    if (question) question->QuestionSelectioned = false;
}

void ClavierButtons::applyToCell(InstintiateCareaux& board, Demarage& d) {
    CareauxReponcesManager* target = d.Character_To_Writ.get();
    Text* t = target ? target->letter.get() : nullptr;
    if (t) t->text = character;
    Demarage::show(d.panelClavier, false);
    Demarage::show(d.TashihPanel, false);
    if (target) {
        if (Image* picture = target->background()) picture->color = Color::white();
        target->SaveCharacterText();
    }
    board.CalculeTotaleQuestionsCorrect();
}

}  // namespace sahm
