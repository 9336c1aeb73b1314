/*
 * Gathers what is typed in FirstText and shows it shaped in SecretText, while the input field is
 * emptied after each change. Enabling the component starts again from an empty text.
 */
#include "chat/TextCorrector.h"

#include "platform/engine/GameObject.h"
#include "platform/shaper/Shaper.h"

namespace sahm {

void TextCorrector::Awake() {
    inputfieled = Ref<InputField>(GetComponent<InputField>());
    if (InputField* field = inputfieled.get())
        field->onValueChanged.AddListener([self = Ref<TextCorrector>(this)](const std::string&) {
            if (TextCorrector* t = self.get()) t->OnChanged();
        });
}

void TextCorrector::OnEnable() { Delete(); }

void TextCorrector::Delete() {
    Character.clear();
    if (Text* t = SecretText.get()) t->text.clear();
    // Without notification, so that OnChanged does not run halfway through the clearing.
    if (InputField* field = inputfieled.get()) field->setTextWithoutNotify("");
    FirstText.clear();
    taz.clear();
    if (Text* t = HolderText.get()) t->text = "Message...";
}

void TextCorrector::OnChanged() {
    InputField* field = inputfieled.get();
    if (!field) return;
    if (Text* holder = HolderText.get()) holder->text = SecretText && !SecretText->text.empty() ? "" : "Message...";
    Character = field->text();
    FirstText += Character;
    // Emptying the field calls this once more with nothing to add.
    field->setText("");
    Character.clear();
    // The whole text is shaped again each time, as an Arabic letter's form depends on its
    // neighbours.
    taz = shape(FirstText, tashkeel, hinduNumbers);
    if (Text* t = SecretText.get()) t->text = taz;
}

}  // namespace sahm
