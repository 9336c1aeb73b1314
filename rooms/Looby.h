// The lobby's creation form: the typed name checked, changed to its room name, and handed to the distributor.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "records/Room.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sahm {

class Demarage;
class Distributeur_Controller;
class LoobyManager;

class Looby : public ComponentOf<Looby> {
public:
    Ref<InputField> RoomName;
    Ref<Button> button;
    Ref<Demarage> demarage;
    RoomInfo roomInfo;
    std::vector<Players> players;
    Ref<LoobyManager> loobyManager;
    Ref<Distributeur_Controller> distributeur_Controller;

    void CreatRoom();
    void verification_Double();
    void later();
    // The refused state: control unusable, `message` in the field, restored 3 s later.
    void refuse(const std::string& message);
    // The name went into a new room: the form is emptied.
    void created();

private:
    uint64_t laterCall_ = 0;
};

}  // namespace sahm
