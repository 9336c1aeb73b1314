// What the chat shows for a history, in the real game scene.
#include "rooms/RoomPlayers.h"

#include "chat/Chat_Controller.h"

using namespace sahm;
using sahm::test::Player;
using sahm::test::RoomPlayers;

namespace {

Chat history(size_t count, const std::string& sender = "Omar") {
    Chat chat;
    for (size_t i = 0; i < count; ++i) chat.Messages.push_back(sender + "_message " + std::to_string(i));
    return chat;
}

}  // namespace

TEST_F(RoomPlayers, a_long_chat_shows_its_last_hundred_and_adds_one_bubble_per_message) {
    Player& p = join("Amal");
    Chat_Manager& chat = p.chat();
    chat.gameObject().SetActive(true);
    Chat big = history(1000);
    chat.Update_Chat(big);
    EXPECT_EQ(chat.instintiated_List.size(), kChatShownMessages);
    EXPECT_EQ(chat.bubblesMade(), kChatShownMessages);
    EXPECT_EQ(chat.instintiated_List.back()->GetComponent<Chat_Controller>()->Message, "message 999");
    big.Messages.push_back("Omar_one more");
    chat.Update_Chat(big);
    EXPECT_EQ(chat.bubblesMade(), kChatShownMessages + 1);
    EXPECT_EQ(chat.instintiated_List.size(), kChatShownMessages);
    EXPECT_EQ(chat.instintiated_List.back()->GetComponent<Chat_Controller>()->Message, "one more");
    // A history that is not the shown one grown is shown again from its end.
    chat.Update_Chat(history(3, "Sara"));
    EXPECT_EQ(chat.instintiated_List.size(), 3u);
    frames(1);
    // A message of 5,000 characters written by another client is shown cut
    // (bubbles fill their texts when the chat panel first shows them).
    p.demarage->Chat_Panel->SetActive(true);
    Chat huge;
    huge.Messages.push_back("Omar_" + std::string(5000, 'x'));
    chat.Update_Chat(huge);
    EXPECT_EQ(chat.instintiated_List.back()->GetComponent<Chat_Controller>()->Message_Text->text.size(),
              kChatMessageLimit);
}

TEST_F(RoomPlayers, the_new_message_sign_rises_once_per_message_of_another_player_while_the_chat_is_closed) {
    Player& p = join("Amal");
    Chat_Manager& chat = p.chat();
    chat.gameObject().SetActive(true);
    GameObject& sign = *p.demarage->Signe.get();
    Chat c;
    c.Messages = {"Omar_salut"};
    chat.Update_Chat(c);
    EXPECT_TRUE(sign.activeSelf());
    EXPECT_EQ(p.demarage->Last_Chat->text, "salut");
    sign.SetActive(false);
    chat.Update_Chat(c);  // the same message again
    EXPECT_FALSE(sign.activeSelf());
    c.Messages.push_back("Amal_my own");
    chat.Update_Chat(c);
    EXPECT_FALSE(sign.activeSelf());
    EXPECT_EQ(p.demarage->Last_Chat->text, "salut");
    // With the chat open, nothing is raised.
    p.demarage->Chat_Panel->SetActive(true);
    c.Messages.push_back("Omar_again");
    chat.Update_Chat(c);
    EXPECT_FALSE(sign.activeSelf());
}
