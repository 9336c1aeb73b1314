// One chat bubble: the sender and the message, right-aligned when the message is Arabic.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <cstdint>
#include <string>

namespace sahm {

class Chat_Controller : public ComponentOf<Chat_Controller> {
public:
    std::string Sender;
    std::string Message;
    Ref<Text> Sender_Text;
    Ref<Text> Message_Text;
    int32_t cam = 0;

    void Awake() override;
};

}  // namespace sahm
