// The grid check: judges every letter, removes the wrong ones, scores, plays the verdict and stores.
#include "board/InstintiateCareaux.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "extras/Tween_Winer.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Media.h"

namespace sahm {

namespace {
// Short enough to tell a slip from a notification.
constexpr int kWrongAnswerBuzzMilliseconds = 120;
}  // namespace

void InstintiateCareaux::CalculeTotaleQuestionsCorrect() {
    // In question order: a cell shared by two questions keeps the later verdict.
    for (CareauxQuestionsManager* question : questions()) question->Correcter();
    SaveAll();
}

void InstintiateCareaux::SaveAll() {
    Demarage* d = demarage.get();
    if (!d) return;
    Demarage::ClassWide& wide = Demarage::shared(engine());

    PointsInThisChabaka = 0;
    for (const Ref<Text>& letter : AllTextReponceOrmil) {
        Text* t = letter.get();
        if (!t || t->text.empty()) continue;
        if (t->color != d->CurrentFontReponceColor)
            t->text.clear();
        else
            ++PointsInThisChabaka;
    }

    // While the board is being built, or with sounds off, the entry flags stay
    // pending: nothing has judged the entry that raised them.
    if (wide.Sound == 0 && wide.Isbegin) {
        if (wide.Player_Want_Fill_All_Question) {
            created.clear();
            for (const Ref<Text>& letter : ReponcesSelectedToWrite)
                if (Text* t = letter.get()) created += t->text;
            std::string expected;
            for (char c : CurrentCorrectAnswer)
                if (c != ' ') expected += c;
            if (created == expected)
                SoundCorrect();
            else
                SoundWrange();
            wide.Player_Want_Fill_All_Question = false;
        } else if (wide.Player_Want_Fill_One_Char) {
            CareauxReponcesManager* target = d->Character_To_Writ.get();
            Text* t = target ? target->letter.get() : nullptr;
            if (t && !t->text.empty())
                SoundCorrect();
            else
                SoundWrange();
            d->Character_To_Writ = nullptr;
            wide.Player_Want_Fill_One_Char = false;
        } else if (wide.PlayerWhantHelp) {
            created = CurrentCorrectAnswer;
            SoundCorrect();
            wide.PlayerWhantHelp = false;
        }
    }

    if (!Current_ChabakaInfo) return;
    Current_ChabakaInfo->TotalCorrectCharacters = PointsInThisChabaka;

    Persistent* state = Persistent::instance(engine());
    if (!state) return;
    if (state->typeChabaka == Persistent::TypeChabaka::OnLine) {
        state->Send_ChabakaInfo();
        return;
    }
    state->SaveDataSavedInGame();
    const ChabakaInfo& record = *Current_ChabakaInfo;
    if (record.TotalCorrectCharacters != 0 && record.TotalCharacters != 0 &&
        record.TotalCorrectCharacters >= record.TotalCharacters && We_Can_Show_Tween) {
        We_Can_Show_Tween = false;
        if (Tween_Winer* winner = tween_Winer.get()) winner->gameObject().SetActive(true);
    }
}

void InstintiateCareaux::SoundCorrect() {
    if (AudioSource* s = source.get()) s->PlayOneShot(Correct);
}

void InstintiateCareaux::SoundWrange() {
    if (AudioSource* s = source.get()) s->PlayOneShot(Wrange);
    // A phone also buzzes at a wrong answer, when the player lets it.
    vibrate(engine(), kWrongAnswerBuzzMilliseconds);
}

}  // namespace sahm
