/*
 * Downloads the hosted catalogue at the press of a button and installs it in the shared Persistent
 * state. buttonClicked ties the parts together: LoadJson raises it, Update draws the text and the
 * button from it, and a successful answer lowers it and hides the object.
 */
#include "storage/LoadNew.h"

#include "flow/Persistent.h"
#include "platform/db/Database.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Controls.h"
#include "storage/ProgressPadding.h"

namespace sahm {

const std::string LoadNew::newGridsText = "!! ﺎﻬﻠﻴﻤﺤﺘﺑ ﻢﻗ ،ﻮﺘﻠﻟ ﺓﺪﻳﺪﺟ ﺕﺎﻜﺒﺷ ﺔﻓﺎﺿﺇ ﻢﺗ";
const std::string LoadNew::loadingText = "...ﺕﺎﻜﺒﺸﻟﺍ ﻞﻴﻤﺤﺗ ﻱﺭﺎﺟ";

// Enabling the object again resets the flag and the downloaded record, so a download that failed
// can be asked for anew.
void LoadNew::OnEnable() {
    ch = ChabakaData{};
    buttonClicked = false;
    if (Text* t = info.get()) t->text = newGridsText;
}

void LoadNew::Update() {
    if (Text* t = info.get()) t->text = buttonClicked ? loadingText : newGridsText;
    if (Button* button = GetComponent<Button>()) button->interactable = !buttonClicked;
}

void LoadNew::LoadJson() {
    // A second press while an answer is awaited ends here, so only one download runs per click.
    if (buttonClicked) return;
    buttonClicked = true;
    if (Button* button = GetComponent<Button>()) button->interactable = false;
    if (GameObject* slider = sliderObject.get()) slider->SetActive(true);
    Persistent* state = Persistent::instance(engine());
    if (!state || !state->database) {
        Log::error("the catalogue cannot be downloaded: no database");
        return;
    }
    Ref<LoadNew> self(this);
    state->database->at("chabakaData").get([self](const db::ReadResult& result) {
        LoadNew* me = self.get();
        if (!me) return;
        // Looked up again because the answer may come later, when the state found at the click
        // need not exist any more.
        Persistent* state = Persistent::instance(me->engine());
        me->ch = ChabakaData{};
        // Only a catalogue with levels replaces the one on the phone: an empty or
        // unreadable answer would wipe it. The button then keeps waiting.
        if (!result.ok || !result.snapshot.exists || !fromJson(result.snapshot.json, me->ch) ||
            me->ch.level.empty() || !state) {
            Log::error("the catalogue download failed: " +
                       (result.ok ? std::string("no catalogue with a level there") : result.error));
            return;
        }
        state->chabakaData = me->ch;
        // Runs after the assignment because it works from the new catalogue.
        padProgress(state->playerData, state->chabakaData);
        state->SaveChabakaToGame();
        // Bringing the old position up to the new one leaves no difference between them, so a
        // comparison of the two no longer reports new grids.
        state->OldLastLevel = state->NewLastLevel;
        state->OldLastChabaka = state->NewLastChabaka;
        if (GameObject* slider = me->sliderObject.get()) slider->SetActive(false);
        me->buttonClicked = false;
        if (Button* button = me->GetComponent<Button>()) button->interactable = true;
        me->gameObject().SetActive(false);
        Log::info("ChabakaData Loaded From Firebase");
    });
}

}  // namespace sahm
