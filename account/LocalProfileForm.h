// The registration panel's form: a name and an e-mail make a local profile sign-in.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

namespace sahm {

class GoogleSignInDemo;

class LocalProfileForm : public ComponentOf<LocalProfileForm> {
public:
    Ref<InputField> nameField;
    Ref<InputField> emailField;
    Ref<GoogleSignInDemo> signIn;

    // The form's sign-in button; the service judges the name and e-mail and
    // answers on the status text.
    void Submit();
};

}  // namespace sahm
