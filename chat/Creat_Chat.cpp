/*
 * Takes the typed text, shapes it when it holds Arabic, and appends it to the room's messages in
 * the database. Field changes pass through OnTextChanged into Text_Desired; Send checks the room,
 * puts the player's name in front and hands the result to Submit, and appendAt looks for a free
 * slot from the index it is given. inFlight_ counts the submissions whose outcome is still open.
 */
#include "chat/Creat_Chat.h"

#include "chat/Chat_Manager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/shaper/Shaper.h"
#include "records/RoomPaths.h"
#include "rooms/RoomController.h"
#include "rooms/RoomText.h"

#include <nlohmann/json.hpp>

namespace sahm {

namespace {

// Each taken slot means someone else's message landed first: the next one is tried.
constexpr int kAppendAttempts = 200;

// Tries one slot and, on a conflict, calls itself from the result callback with the next. Starting
// at index 10 with 200 attempts, it reaches slot 209 at most. The arguments are taken by value
// because the callback needs its own copies for the next try.
void appendAt(std::shared_ptr<db::Database> database, std::string room, std::string message, int32_t index,
              int attemptsLeft, std::function<void(bool)> done) {
    const auto path = roomMessagePath(room, index);
    if (!database || !path) {
        done(false);
        return;
    }
    const std::string value = nlohmann::json(message).dump();
    db::Reference(database, *path)
        .setJsonIf(db::absentVersion, value,
                   [database, room, message, index, attemptsLeft, done](const db::ConditionalResult& result) {
                       // On the last attempt a conflict falls through, is logged and reported as
                       // false.
                       if (result.status == db::Commit::Conflict && attemptsLeft > 1) {
                           appendAt(database, room, message, index + 1, attemptsLeft - 1, done);
                           return;
                       }
                       if (result.status != db::Commit::Committed)
                           Log::error("The message was not sent: " +
                                      (result.status == db::Commit::Conflict ? std::string("the chat is too busy")
                                                                             : result.error));
                       done(result.status == db::Commit::Committed);
                   });
}

}  // namespace

void Creat_Chat::Awake() {
    if (InputField* field = inputField.get()) {
        field->characterLimit = int(kChatMessageLimit);
        // The listener holds a Ref and checks it at each call, instead of a bare `this` that could
        // outlast the component.
        field->onValueChanged.AddListener([self = Ref<Creat_Chat>(this)](const std::string& text) {
            if (Creat_Chat* c = self.get()) c->OnTextChanged(text);
        });
    }
}

void Creat_Chat::OnEnable() {
    if (Button* b = button.get()) b->interactable = false;
    Persistent* state = Persistent::instance(engine());
    if (RawImage* logo = Logo.get()) logo->texture = state ? state->My_Logo : nullptr;
    if (InputField* field = inputField.get()) field->setText("");
}

void Creat_Chat::Update() {
    if (Button* b = button.get()) b->interactable = inputField && !inputField->text().empty();
}

void Creat_Chat::OnTextChanged(const std::string& text) {
    Persistent* state = Persistent::instance(engine());
    const bool arabic = hasArabic(text, state ? state->Arabe : std::u32string());
    if (!arabic) {
        Language_Used = Language::Francais;
        if (Text* t = Franch_Text.get()) t->setEnabled(true);
        if (Text* t = Arabe_Text.get()) t->setEnabled(false);
        Text_Desired = text;
        return;
    }
    Language_Used = Language::Arabe;
    if (Text* t = Franch_Text.get()) t->setEnabled(false);
    // The shaped form is also what Send stores, which is why a received message is treated as
    // being in display order already.
    Text_Desired = shape(text, true, true);
    if (Text* t = Arabe_Text.get()) {
        t->setEnabled(true);
        t->text = Text_Desired;
    }
}

void Creat_Chat::Send() {
    Persistent* state = Persistent::instance(engine());
    Chat_Manager* chat = chat_Manager.get();
    if (!state || !chat || Text_Desired.empty()) return;
    RoomController* game = state->roomController.get();
    // A message into a room that is gone would leave a chat without a room behind.
    if (!game || !game->roomPresent() || game->watchedRoom().empty()) {
        Log::warning("No message sent: the player is in no room");
        return;
    }
    // The name and "_" form the prefix that splitMessage looks for; the limit counts the text
    // alone. Slots start at 0, so with 3 messages known the first try is slot 3. Submit comes
    // before the clearing below, which empties Text_Desired.
    Submit(state->UserName + "_" + firstCharacters(Text_Desired, kChatMessageLimit),
           int32_t(chat->CurrentChat.Messages.size()));
    if (InputField* field = inputField.get()) field->setText("");
    if (Text* t = Arabe_Text.get()) t->text.clear();
    Text_Desired.clear();
}

void Creat_Chat::Submit(const std::string& message, int32_t index) {
    Persistent* state = Persistent::instance(engine());
    RoomController* game = state ? state->roomController.get() : nullptr;
    if (!game) return;
    // Counted before the write starts, since appendAt may report failure at once, as it does
    // without a database, and the callback then already takes one off.
    ++inFlight_;
    // A create-only write of the next slot: two players sending together both
    // land, one after the other, and the list stays whole.
    appendAt(state->database, game->watchedRoom(), message, index, kAppendAttempts, [self = Ref<Creat_Chat>(this)](bool) {
        if (Creat_Chat* c = self.get()) --c->inFlight_;
    });
}

}  // namespace sahm
