// The chat composer: the typed message, shaped when it is Arabic, sent as one more message of the room.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "records/Room.h"

#include <cstdint>
#include <string>

namespace sahm {

class Chat_Manager;

class Creat_Chat : public ComponentOf<Creat_Chat> {
public:
    enum class Language : int32_t { Francais = 0, Arabe = 1 };

    Language Language_Used = Language::Francais;
    Ref<InputField> inputField;
    Ref<Text> Franch_Text;
    Ref<Text> Arabe_Text;
    std::string Text_Desired;
    Ref<Button> button;
    Ref<RawImage> Logo;
    Ref<Chat_Manager> chat_Manager;
    bool LangageIsArabic = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void OnTextChanged(const std::string& text);
    void Send();
    // Appends `message` to the room's chat as the entry after the last one known.
    void Submit(const std::string& message, int32_t index);

    int sendsInFlight() const { return inFlight_; }

private:
    int inFlight_ = 0;
};

}  // namespace sahm
