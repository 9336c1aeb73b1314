/*
 * Turns the room's stored messages into bubbles. Update_Chat compares the incoming list with the
 * one last shown, adds bubbles for the new tail or rebuilds them, then refreshes the last-message
 * line and the scroller. CurrentChat is the memory between calls, and clearing it forces a
 * rebuild.
 */
#include "chat/Chat_Manager.h"

#include "chat/Chat_Controller.h"
#include "chat/Scroll_Mouver.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "rooms/RoomController.h"
#include "rooms/RoomText.h"

#include <algorithm>

namespace sahm {

ChatLine splitMessage(const std::string& message, const std::vector<std::string>& names) {
    // Length of the longest matching name, npos while none matches. With "Ali" and "Ali_B" both
    // known, "Ali_B_hi" splits into "Ali_B" and "hi", not "Ali" and "B_hi".
    size_t best = std::string::npos;
    for (const std::string& name : names) {
        if (name.empty() || message.size() <= name.size() || message.compare(0, name.size(), name) != 0 ||
            message[name.size()] != '_')
            continue;
        if (best == std::string::npos || name.size() > best) best = name.size();
    }
    if (best == std::string::npos) best = message.find('_');
    // With no "_" at all, the whole message stands as the sender and the text is empty.
    if (best == std::string::npos) return {message, ""};
    return {message.substr(0, best), message.substr(best + 1)};
}

std::vector<std::string> Chat_Manager::senderNames() const {
    std::vector<std::string> names;
    Persistent* state = Persistent::instance(engine());
    if (!state) return names;
    names.push_back(state->UserName);
    if (RoomController* game = state->roomController.get())
        for (const Players& p : game->RoomSelected.players) names.push_back(p.Name);
    return names;
}

void Chat_Manager::Destroy_Chat() {
    for (const ObjectRef& bubble : instintiated_List) Destroy(bubble);
    instintiated_List.clear();
    // An empty CurrentChat cannot count as grown, so the next Update_Chat starts from the latest
    // messages.
    CurrentChat = Chat{};
    bubblesMade_ = 0;
}

void Chat_Manager::addBubble(const std::string& message, const std::vector<std::string>& names, const std::string& me) {
    const ChatLine line = splitMessage(message, names);
    const ObjectRef& templ = line.sender == me ? My_Container : Other_Container;
    GameObject* object = templ.get();
    Chat_Controller* bubble = object ? object->GetComponent<Chat_Controller>() : nullptr;
    if (!bubble) return;
    // The template is filled before it is copied, because Chat_Controller builds its texts from
    // these fields in Awake.
    bubble->Sender = line.sender;
    bubble->Message = line.text;
    ObjectRef copy = Instantiate(templ, parent);
    if (GameObject* c = copy.get()) c->SetActive(true);
    instintiated_List.push_back(copy);
    ++bubblesMade_;
    // Only the latest messages stay on screen.
    while (instintiated_List.size() > kChatShownMessages) {
        Destroy(instintiated_List.front());
        instintiated_List.erase(instintiated_List.begin());
    }
}

void Chat_Manager::Update_Chat(const Chat& chat) {
    Persistent* state = Persistent::instance(engine());
    const std::string me = state ? state->UserName : std::string();
    const std::vector<std::string>& now = chat.Messages;
    const std::vector<std::string>& shown = CurrentChat.Messages;
    // Grown means the shown list is a non-empty prefix of the new one; an unchanged list passes
    // too and adds nothing. The size test comes first so that the comparison stays inside `now`.
    const bool grew = !shown.empty() && now.size() >= shown.size() && std::equal(shown.begin(), shown.end(), now.begin());
    size_t from = shown.size();
    if (!grew) {
        Destroy_Chat();
        // Of 250 messages a rebuild starts at index 150.
        from = now.size() > kChatShownMessages ? now.size() - kChatShownMessages : 0;
    }
    if (now.empty()) {
        if (Text* last = Last_Message.get()) last->text.clear();
        return;
    }
    // `shown` refers to CurrentChat, so `from` must be taken before this assignment.
    CurrentChat = chat;
    const std::vector<std::string> names = senderNames();
    // Bubbles for older messages would be destroyed again within the same loop.
    if (now.size() - from > kChatShownMessages) from = now.size() - kChatShownMessages;
    for (size_t i = from; i < now.size(); ++i) addBubble(now[i], names, me);

    const ChatLine last = splitMessage(now.back(), names);
    const std::string lastShown = shownText(last.text, state ? state->Arabe : std::u32string(), kChatMessageLimit);
    const bool panelShown = Chat_Panel && Chat_Panel->activeInHierarchy();
    if (Text* lastText = Last_Message.get())
        if (lastText->text != lastShown && last.sender != me && !panelShown) {
            lastText->text = lastShown;
            if (GameObject* sign = Signe.get()) sign->SetActive(true);
        }
    if (Scroll_Mouver* scroller = scroll_Mouver.get())
        if (scroller->gameObject().activeInHierarchy()) {
            // A hidden scroller is passed over here and fetches the list itself in OnEnable.
            scroller->instintiated_List = instintiated_List;
            scroller->Update_Chate();
        }
}

}  // namespace sahm
