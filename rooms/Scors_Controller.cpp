/*
 * Fills one row of the score table and turns its score into stars. Manage_Name reads
 * Element_Numbber and Total, so both must be set before it is called.
 */
#include "rooms/Scors_Controller.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "rooms/RoomText.h"

#include <charconv>

namespace sahm {

// Positions count from 0 and each costs a star: 85 percent earns 2, so second place shows 1.
int starsFor(int p, int position) {
    const int best = p >= 99 ? 3 : p >= 81 ? 2 : p >= 61 ? 1 : 0;
    return position < 3 ? std::max(0, best - position) : 0;
}

void Scors_Controller::Manage_Name(const std::string& name, const std::string& score) {
    Persistent* state = Persistent::instance(engine());
    if (Text* t = NameText.get()) t->text = shownText(name, state ? state->Arabe : std::u32string(), 16);
    if (Text* t = NumberText.get()) t->text = std::to_string(Element_Numbber + 1);
    if (Text* t = ScoreText.get()) t->text = score + "/" + std::to_string(Total);
    // Guards the division below.
    if (Total == 0) return;
    int value = 0;
    std::from_chars(score.data(), score.data() + score.size(), value);
    // Whole-number division rounds down: 17 of 21 gives 80, one star.
    const int p = int(int16_t(value)) * 100 / Total;
    const int stars = starsFor(p, Element_Numbber);
    for (int i = 0; i < 3; ++i)
        if (GameObject* star = Stars[size_t(i)].get()) star->SetActive(i < stars);
}

}  // namespace sahm
