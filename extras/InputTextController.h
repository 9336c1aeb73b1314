// Shows the confirm buttons of the name and room-name inputs once a name is longer than three characters.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <cstddef>
#include <string_view>

namespace sahm {

class InputTextController : public ComponentOf<InputTextController> {
public:
    bool go = false;
    Ref<Text> UserText;
    ObjectRef UserButton;
    Ref<Text> RoomText;
    ObjectRef RoomButton;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void DeleteInfo();

    // What a phone counts as the length of a text: UTF-16 code units.
    static size_t utf16Length(std::string_view utf8);
};

}  // namespace sahm
