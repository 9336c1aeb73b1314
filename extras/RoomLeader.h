// The best-result panel's name and stars: the player leading the room's score table, kept current while it shows.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <string>

namespace sahm {

class Scors_spawner;

// Sits beside the `Tween_Meilleur` of the score panel, which animates the
// emblem, the stars and the name; this fills them. The name is the first
// player of the table (the highest count; of equal counts the table's first);
// the stars are the ones the table gives its first row, tinted `earned`, the
// others `unearned`, since all three are shown and animated.
class RoomLeader : public ComponentOf<RoomLeader> {
public:
    Ref<Scors_spawner> scores;
    Ref<Text> Name;
    std::array<Ref<Image>, 3> Stars;
    Color earned = Color::white();
    Color unearned = Color::grey();

    void OnEnable() override;
    void Update() override;

private:
    void fill();
    std::string shownEntry_ = "\n";  // the table entry on show; a value no entry has
};

}  // namespace sahm
