// An Arabic input of its own: every piece typed is added to the text and shown shaped; the field itself stays empty.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace sahm {

class TextCorrector : public ComponentOf<TextCorrector> {
public:
    std::string Character;
    std::string FirstText;
    std::string taz;
    Ref<InputField> inputfieled;
    Ref<Text> SecretText;
    Ref<Text> HolderText;
    bool tashkeel = true;
    bool hinduNumbers = true;

    void Awake() override;
    void OnEnable() override;

    void Delete();
    void OnChanged();
};

}  // namespace sahm
