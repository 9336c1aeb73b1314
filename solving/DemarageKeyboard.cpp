// The controller's keyboard operations: backspace, clearing the grid and the key sounds.
#include "flow/Demarage.h"

#include "board/CareauxReponcesManager.h"
#include "board/InstintiateCareaux.h"
#include "platform/engine/GameObject.h"
#include "platform/shaper/Shaper.h"

namespace sahm {

void Demarage::DeleteSound() {
    if (soundsOn())
        if (AudioSource* s = source.get()) s->PlayOneShot(deleteSound);
}

void Demarage::SoundOneCharacter() {
    if (soundsOn())
        if (AudioSource* s = source.get()) s->PlayOneShot(OneCharacter);
}

void Demarage::DeleteOneCharacter() {
    DeleteSound();
    InstintiateCareaux* board = instintiateCareaux.get();
    if (!board) return;
    std::vector<std::string>& preview = board->TashihListToView;
    int32_t& cursor = board->NumberCharacterToWrite;
    if (cursor < 0 || cursor >= int32_t(preview.size())) return;
    // A letter the cell held before the selection is cleared like a typed one:
    // the word is written whole when it is complete.
    if (preview[cursor] != kPreviewBlank) preview[cursor] = kPreviewPlaceholder;
    std::string joined;
    for (const std::string& entry : preview) joined += entry;
    if (Text* writer = board->Writer.get()) writer->text = shape(joined, true, true);
    --cursor;
}

void Demarage::DeleteAllChabaka() {
    InstintiateCareaux* board = instintiateCareaux.get();
    if (!board) return;
    for (const Ref<Text>& letter : board->AllTextReponceOrmil)
        if (Text* t = letter.get()) t->text.clear();
    board->CalculeTotaleQuestionsCorrect();
}

}  // namespace sahm
