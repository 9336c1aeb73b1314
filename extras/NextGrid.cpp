#include "extras/NextGrid.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/StageManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm {

namespace {

bool shown(const ObjectRef& object) { return object && object->activeInHierarchy(); }

}  // namespace

void NextGrid::Next() {
    Demarage* d = demarage.get();
    const Persistent* state = Persistent::instance(engine());
    if (GameObject* c = celebration.get()) c->SetActive(false);
    pending_ = d && state && state->typeChabaka == Persistent::TypeChabaka::All;
    from_ = Demarage::shared(engine()).ChabakaNumber;
    if (Button* home = homeButton.get()) home->onClick.Invoke();
}

void NextGrid::Update() {
    if (!pending_) return;
    Demarage* d = demarage.get();
    if (!d) {
        pending_ = false;
        return;
    }
    // The rating prompt took the press: once it is answered, leave as the
    // home button now leads.
    if (shown(d->Rating_Panel)) return;
    if (shown(d->GrandChabakaPanel)) {
        if (Button* home = homeButton.get()) home->onClick.Invoke();
        if (shown(d->GrandChabakaPanel)) pending_ = false;  // the press did not leave: give up
        return;
    }
    if (!shown(d->stagesPanel)) {
        pending_ = false;  // the player went elsewhere meanwhile
        return;
    }
    // The solved stage counts its score up and opens the next one; wait for it.
    if (d->LastStageClicked) return;
    pending_ = false;
    const size_t next = size_t(from_ + 1);
    if (from_ < 0 || next >= d->sliders.size()) return;
    if (GameObject* button = d->sliders[next].get())
        if (StageManager* stage = button->GetComponent<StageManager>(); stage && stage->opened) stage->indexlevelValue();
}

}  // namespace sahm
