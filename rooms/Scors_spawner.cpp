/*
 * Rebuilds the whole score table from the room's "name/count" texts. Update_Scores drops the old
 * rows, sorts the texts, then fills the template's own row and copies it once per text.
 */
#include "rooms/Scors_spawner.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "rooms/RoomController.h"
#include "rooms/Scors_Controller.h"

#include <algorithm>

namespace sahm {

// Without a "/" the count is empty, which matches no number, so Update_Scores leaves that text
// out.
ScoreText splitScore(const std::string& text) {
    const size_t at = text.rfind('/');
    if (at == std::string::npos) return {text, ""};
    return {text.substr(0, at), text.substr(at + 1)};
}

void Scors_spawner::Start() { Update_Scores(); }

void Scors_spawner::Update_Scores() {
    for (const ObjectRef& row : instintiated_List) Destroy(row);
    instintiated_List.clear();
    Resultat_Order.clear();
    RoomController* game = roomController.get();
    if (!game) return;
    const int32_t total = game->RoomSelected.chabaka_Proposed.Total;
    // Collects by rising count and then reverses, which also reverses ties: with a total of 2,
    // "a/1", "b/2", "c/1" become b, c, a. Counts above the total are not listed.
    for (int32_t c = 0; c <= total; ++c) {
        const std::string count = std::to_string(c);
        for (const std::string& text : game->Resultat_Origine)
            if (splitScore(text).count == count) Resultat_Order.push_back(text);
    }
    std::reverse(Resultat_Order.begin(), Resultat_Order.end());
    GameObject* templ = score_Pref.get();
    Scors_Controller* row = templ ? templ->GetComponent<Scors_Controller>() : nullptr;
    if (!row) return;
    for (size_t i = 0; i < Resultat_Order.size(); ++i) {
        row->Element_Numbber = int32_t(i);
        row->Total = total;
        row->demarage = demarage;
        const ScoreText parts = splitScore(Resultat_Order[i]);
        // The row is filled before Instantiate so that the copy carries its values.
        row->Manage_Name(parts.name, parts.count);
        ObjectRef copy = Instantiate(score_Pref, parent);
        if (GameObject* object = copy.get()) object->SetActive(true);
        instintiated_List.push_back(copy);
    }
}

}  // namespace sahm
