// The room chat shown: one bubble per message, the new-message sign and the last message outside the panel.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "records/Room.h"

#include <string>
#include <vector>

namespace sahm {

class Scroll_Mouver;

// The longest message shown or sent, and how many of the latest are shown.
inline constexpr size_t kChatMessageLimit = 200;
inline constexpr size_t kChatShownMessages = 100;

// A stored message split into its sender and its text. The sender is the
// longest of `names` followed by "_" (a name may hold "_" itself), else the
// text up to the first "_".
struct ChatLine {
    std::string sender;
    std::string text;
};
ChatLine splitMessage(const std::string& message, const std::vector<std::string>& names);

class Chat_Manager : public ComponentOf<Chat_Manager> {
public:
    ObjectRef My_Container;
    ObjectRef Other_Container;
    ObjectRef parent;
    Chat CurrentChat;
    std::vector<ObjectRef> instintiated_List;
    Ref<Text> Last_Message;
    Ref<Scroll_Mouver> scroll_Mouver;
    ObjectRef Signe;
    ObjectRef Chat_Panel;

    void Destroy_Chat();
    // Shows `chat`. A chat that only grew since the last call gets bubbles for
    // its new messages alone, so a long history costs nothing per message.
    void Update_Chat(const Chat& chat);

    // Bubbles made since the chat was last cleared, for tests and benchmarks.
    size_t bubblesMade() const { return bubblesMade_; }

private:
    void addBubble(const std::string& message, const std::vector<std::string>& names, const std::string& me);
    std::vector<std::string> senderNames() const;

    size_t bubblesMade_ = 0;
};

}  // namespace sahm
