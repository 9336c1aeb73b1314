/*
 * Keeps the "Mark" child of each choice button in step with the stored appearance choices. Update
 * reads the five current indices from the preferences on every call, then compares them with the
 * numbers each button carries, so the buttons need not report a change.
 */
#include "board/ChoiceMarks.h"

#include "board/ColorsChabakaManager.h"
#include "board/ColorsFontManager.h"
#include "board/FontScripte.h"
#include "board/ThemeManager.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm {

namespace {

// A button without a "Mark" child is skipped. SetActive is called only on a real change, since
// this runs at every update.
void mark(Component& choice, bool current) {
    if (GameObject* m = choice.gameObject().Find("Mark"))
        if (m->activeSelf() != current) m->SetActive(current);
}

}  // namespace

void ChoiceMarks::Update() {
    const Demarage* d = demarage.get();
    if (!d) return;
    Prefs& prefs = engine().prefs;
    // HasKey is needed because 0 is a valid index. The keys must match those the buttons write,
    // uneven spelling included.
    auto stored = [&prefs](const char* key, int32_t fallback) {
        return prefs.HasKey(key) ? prefs.GetInt(key) : fallback;
    };
    const int32_t font = stored("CurrentFontNumberr", d->CurrentFontNumber);
    const int32_t letters = stored("CurrentFontColorNumber", d->CurrentFontColorNumber);
    const int32_t question = stored("CurrentQuestionColorNumberr", d->CurrentQuestionColorNumber);
    const int32_t background = stored("CurrentBackgroundColorNumberr", d->CurrentBackgroundColorNumber);
    const int32_t arrows = stored("CurrentFlecheColorNumberr", d->CurrentFlecheColorNumber);

    for (FontScripte* c : gameObject().GetComponentsInChildren<FontScripte>()) mark(*c, c->number == font);
    for (ColorsFontManager* c : gameObject().GetComponentsInChildren<ColorsFontManager>())
        mark(*c, c->ColorNumber == letters);
    // With a theme of 2, 1, 3 in force, picking background 4 alone takes the mark off that theme.
    for (ThemeManager* c : gameObject().GetComponentsInChildren<ThemeManager>())
        mark(*c, c->careauColorN == question && c->bjColorN == background && c->flecheolorN == arrows);
    for (ColorsChabakaManager* c : gameObject().GetComponentsInChildren<ColorsChabakaManager>()) {
        using C = ColorsChabakaManager::Coloration;
        const int32_t current = c->coloration == C::Question ? question : c->coloration == C::Background ? background : arrows;
        mark(*c, c->numberColor == current);
    }
}

}  // namespace sahm
