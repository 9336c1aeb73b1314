#include "extras/InputTextController.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Controls.h"

namespace sahm {

namespace {

void confirmFor(const Ref<Text>& text, const ObjectRef& button) {
    const Text* t = text.get();
    GameObject* b = button.get();
    if (t && b) b->SetActive(InputTextController::utf16Length(t->text) > 3);
}

// A text shown by an input field is emptied through the field, so the field's
// own value goes too and does not come back at the next keystroke.
void empty(const Ref<Text>& text) {
    Text* t = text.get();
    if (!t) return;
    for (GameObject* o = &t->gameObject(); o; o = o->parent())
        if (auto* field = o->GetComponent<InputField>(); field && field->textComponent.get() == t) {
            field->setText("");
            break;
        }
    t->text.clear();
}

}  // namespace

size_t InputTextController::utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;        // four-byte sequences need a surrogate pair
    }
    return units;
}

void InputTextController::OnEnable() { go = true; }

void InputTextController::OnDisable() { go = false; }

void InputTextController::Update() {
    if (!go) return;
    confirmFor(UserText, UserButton);
    confirmFor(RoomText, RoomButton);
}

void InputTextController::DeleteInfo() {
    empty(UserText);
    empty(RoomText);
}

}  // namespace sahm
