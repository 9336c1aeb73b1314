/*
 * Finds the week's grid, then shows the stage list with that grid's button unlocked and scrolled
 * to, rather than opening the board directly. setupWeak stores the level and grid in the numbers
 * Demarage shares, and Go reads them back to find the button, so it must run second.
 */
#include "flow/playWeak.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/ScrollMover.h"
#include "flow/StageManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

void playWeak::OnEnable() { Demarage::show(sliderObject, false); }

void playWeak::PlayWeak() {
    Demarage::show(sliderObject, true);
    if (setupWeak()) Go();
}

bool playWeak::setupWeak() {
    Persistent* state = Persistent::instance(engine());
    if (!state) return false;
    const auto& levels = state->chabakaData.level;
    // Walks backwards and stops at index 1: four levels are tried as 3, 2, 1. An empty list ends
    // at once.
    for (size_t i = levels.size(); i-- > 1;) {
        const int32_t grids = int32_t(levels[i].chabaka.size());
        if (grids >= 7) {
            Demarage::ClassWide& wide = Demarage::shared(engine());
            wide.LevelNumber = int32_t(i);
            // A level of 30 grids gives 23, and one of exactly seven gives 0.
            wide.ChabakaNumber = grids - 7;
            return true;
        }
    }
    Log::info("The grid of the week: no level from 1 upwards holds seven grids");
    return false;
}

void playWeak::Go() {
    Demarage* d = demarage.get();
    Persistent* state = Persistent::instance(engine());
    if (!d || !state) return;
    const Demarage::ClassWide& wide = Demarage::shared(engine());
    state->typeChabaka = Persistent::TypeChabaka::Weak;
    d->showStagesOfLevel();
    Demarage::show(stagePanel, true);
    d->Setup_Home_Button();

    GameObject* button = size_t(wide.ChabakaNumber) < d->sliders.size() ? d->sliders[wide.ChabakaNumber].get() : nullptr;
    StageManager* stage = button ? button->GetComponent<StageManager>() : nullptr;
    if (!stage) {
        // The list has fewer buttons than the level has grids: the week's grid has none to play it by.
        Log::error("The grid of the week: the stage list has no button " + std::to_string(wide.ChabakaNumber));
        Demarage::show(menuPanel, false);
        return;
    }
    d->LastStageClicked = Ref<StageManager>(stage);
    // Set after the panel is shown, since a stage judges itself when enabled and could lock itself
    // again.
    stage->opened = true;
    if (auto* scroller = engine().FindObjectOfType<ScrollMover>(true)) {
        // The target counts from 1, so place 24 is index 23 in the button list.
        const int32_t place = stage->target - 1;
        GameObject* targetButton = place >= 0 && size_t(place) < d->sliders.size() ? d->sliders[place].get() : nullptr;
        scroller->target = Ref<StageManager>(targetButton ? targetButton->GetComponent<StageManager>() : nullptr);
        // ScrollMover clears this on its next update, so the list scrolls once. Its own search for
        // a target runs only in the All mode and does not replace this one.
        scroller->go = true;
    }
    Demarage::show(menuPanel, false);
}

}  // namespace sahm
