#include "chat/Chat_Controller.h"

#include "chat/Chat_Manager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "rooms/RoomText.h"

namespace sahm {

void Chat_Controller::Awake() {
    Persistent* state = Persistent::instance(engine());
    const std::u32string letters = state ? state->Arabe : std::u32string();
    // Received Arabic arrives shaped, as presentation forms: they count too.
    cam = int32_t(arabicCount(Message, letters));
    if (Text* t = Message_Text.get()) {
        // The text is in display order already, and the renderer keeps wrapped
        // right-to-left lines in reading order: only the alignment changes.
        t->alignment = cam > 0 ? TextAnchor::UpperRight : TextAnchor::UpperLeft;
        t->lineSpacing = 1;
        t->text = shownText(Message, letters, kChatMessageLimit);
    }
    if (Text* t = Sender_Text.get()) t->text = shownText(Sender, letters, 16);
}

}  // namespace sahm
