// The room's score table: one row per player, highest count first.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <string>
#include <vector>

namespace sahm {

class Demarage;
class RoomController;

class Scors_spawner : public ComponentOf<Scors_spawner> {
public:
    Ref<Demarage> demarage;
    Ref<RoomController> roomController;
    ObjectRef score_Pref;
    ObjectRef parent;
    std::vector<ObjectRef> instintiated_List;
    std::vector<std::string> Resultat_Order;

    void Start() override;
    void Update_Scores();
};

// "name/count" split at its last "/", so a name holding "/" keeps it.
struct ScoreText {
    std::string name;
    std::string count;
};
ScoreText splitScore(const std::string& text);

}  // namespace sahm
