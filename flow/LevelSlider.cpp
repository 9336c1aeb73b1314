/*
 * Copies a level's grid totals out of the saved progress each time the block is enabled, then
 * counts the solved grids in a coroutine and shows the running count. A full count unlocks the
 * next block by setting its opened flag, which that block's own Update turns into a visible bar
 * and a hidden lock. A tap passes the level on to Demarage.
 */
#include "flow/LevelSlider.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <cmath>

namespace sahm {

std::string LevelSlider::caption(float count) {
    return std::to_string(static_cast<long>(std::lround(count))) + " %";
}

void LevelSlider::OnEnable() {
    TotalAnswer.clear();
    TotalCorrect.clear();
    Persistent* state = Persistent::instance(engine());
    if (state && Number >= 0 && size_t(Number) < state->playerData.levelInfos.size()) {
        for (const ChabakaInfo& info : state->playerData.levelInfos[Number].chabakaInfos) {
            TotalAnswer.push_back(info.TotalCharacters);
            TotalCorrect.push_back(info.TotalCorrectCharacters);
        }
    } else {
        Log::warning("Level block " + std::to_string(Number) + " has no progress to count");
    }
    StartCoroutine(count());
}

void LevelSlider::showCount() {
    if (Slider* bar = slider.get()) bar->setValue(valeur);
    if (Text* text = Conter.get()) text->text = caption(valeur);
}

Task LevelSlider::count() {
    valeur = 0;
    showCount();
    for (size_t i = 0; i < TotalAnswer.size(); ++i) {
        // A grid with no characters recorded would pass 0 >= 0, so a zero total is never counted
        // as solved.
        if (TotalAnswer[i] != 0 && TotalCorrect[i] >= TotalAnswer[i]) {
            valeur += 1;
            showCount();
        }
        co_await EndOfFrame{};
    }
    Demarage* d = demarage.get();
    const size_t stages = d ? d->sliders.size() : 0;
    // The goal is the number of stage buttons: with 20 of them, 19 solved grids read "19 %" and
    // the 20th jumps to "100 %".
    if (stages > 0 && valeur >= float(stages)) {
        valeur = 100;
        showCount();
        if (GameObject* next = NextLevel.get())
            if (auto* block = next->GetComponent<LevelSlider>()) block->opened = true;
        if (GameObject* lock = NextLocker.get()) lock->SetActive(false);
    }
}

void LevelSlider::Update() {
    if (Slider* bar = slider.get()) bar->gameObject().SetActive(opened);
    if (GameObject* lock = Locker.get()) lock->SetActive(!opened);
}

void LevelSlider::OnClickLevel() {
    Demarage* d = demarage.get();
    if (!d) return;
    if (opened) d->BlocSelected(Number + 1);
    // Recorded for a locked block too, although that one opens nothing.
    d->LastBlocClicked = gameObject();
}

}  // namespace sahm
