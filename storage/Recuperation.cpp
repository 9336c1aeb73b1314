/*
 * Replaces the progress in memory with the backup stored under the player's UserID. The request
 * returns at once and its answer arrives in a callback, which pads the backup to the catalogue,
 * reports success and schedules the hiding of the panel.
 */
#include "storage/Recuperation.h"

#include "flow/Persistent.h"
#include "platform/db/Database.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "records/Progress.h"
#include "storage/ProgressPadding.h"

namespace sahm {

void Recuperation::Load_Data_lost() {
    if (GameObject* slider = SliderObject.get()) slider->SetActive(true);
    if (Text* t = text.get()) t->text = EnCours;
    Persistent* state = Persistent::instance(engine());
    if (!state || !state->database) {
        Log::error("the backup cannot be restored: no database");
        return;
    }
    // The panel may be gone when the answer comes, so the callback keeps a Ref and looks up both
    // the component and the state again.
    Ref<Recuperation> self(this);
    state->database->at("New_Data_Saved").child(state->UserID).get([self](const db::ReadResult& result) {
        Recuperation* me = self.get();
        Persistent* state = me ? Persistent::instance(me->engine()) : nullptr;
        if (!state) return;
        PlayerData backup;
        // A backup without a level would empty the progress; the panel then keeps
        // waiting, as for a missing backup.
        if (!result.ok || !result.snapshot.exists || !fromJson(result.snapshot.json, backup) ||
            backup.levelInfos.empty()) {
            Log::info("no backup to restore: " + (result.ok ? std::string("none with a level") : result.error));
            return;
        }
        state->playerData = std::move(backup);
        // Padding comes after the move because it must measure the restored levels, not the
        // replaced ones.
        padProgress(state->playerData, state->chabakaData);
        if (Text* t = me->text.get()) t->text = me->Ok;
        if (GameObject* slider = me->SliderObject.get()) slider->SetActive(false);
        me->Invoke([me] { me->Later(); }, 2.0);
    });
}

void Recuperation::Later() { gameObject().SetActive(false); }

}  // namespace sahm
