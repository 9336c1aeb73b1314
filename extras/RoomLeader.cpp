#include "extras/RoomLeader.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "rooms/RoomController.h"
#include "rooms/RoomText.h"
#include "rooms/Scors_Controller.h"
#include "rooms/Scors_spawner.h"

#include <charconv>

namespace sahm {

namespace {

// The room's names are cut to this many characters in the score table too.
constexpr size_t kNameCharacters = 16;

}  // namespace

void RoomLeader::OnEnable() { fill(); }

// The table is rebuilt on every update pass of the room; the leader may change
// while the panel shows.
void RoomLeader::Update() { fill(); }

void RoomLeader::fill() {
    const Scors_spawner* table = scores.get();
    const std::string entry = table && !table->Resultat_Order.empty() ? table->Resultat_Order.front() : std::string();
    if (entry == shownEntry_) return;
    shownEntry_ = entry;
    const ScoreText leader = splitScore(entry);
    const Persistent* state = Persistent::instance(engine());
    if (Text* t = Name.get()) t->text = shownText(leader.name, state ? state->Arabe : std::u32string(), kNameCharacters);

    const RoomController* game = table ? table->roomController.get() : nullptr;
    const int32_t total = game ? game->RoomSelected.chabaka_Proposed.Total : 0;
    int count = 0;
    std::from_chars(leader.count.data(), leader.count.data() + leader.count.size(), count);
    const int stars = total > 0 && !entry.empty() ? starsFor(int(int16_t(count)) * 100 / total, 0) : 0;
    for (int i = 0; i < 3; ++i)
        if (Image* star = Stars[size_t(i)].get()) star->color = i < stars ? earned : unearned;
}

}  // namespace sahm
