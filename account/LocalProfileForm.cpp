/*
 * Hands the two typed texts to the sign-in object as they are, an unset field counting as an empty
 * string.
 */
#include "account/LocalProfileForm.h"

#include "account/GoogleSignInDemo.h"

namespace sahm {

void LocalProfileForm::Submit() {
    GoogleSignInDemo* demo = signIn.get();
    if (!demo) return;
    demo->SignInWithProfile(nameField ? nameField->text() : std::string(),
                            emailField ? emailField->text() : std::string());
}

}  // namespace sahm
