// The account screen: the stored account, its connected and disconnected views, the player's picture.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"
#include "records/Progress.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sahm {

class Account_Manager : public ComponentOf<Account_Manager> {
public:
    // "welcome", shaped, after eleven blanks.
    static const std::string welcome;

    Account account;
    Ref<Text> Hello;
    Ref<Animator> Hello_anim;
    Ref<Image> User_Logo_image;
    std::shared_ptr<const Picture> DisConnected_Sprite;
    std::string Account_Path;
    ObjectRef Play_Button;
    ObjectRef Signin_Button;
    ObjectRef Play_Direct_Button;
    std::string imageUrl;  // the picture of a player without one; a setting
    ObjectRef Signin_Panel, FBCP, DSP;
    int32_t week = 0;
    ObjectRef Store;  // shown from week 29 of the year on
    // The downloaded picture, drawn over `User_Logo_image`, and the spinner
    // that turns over it while the download runs (it hides itself once the
    // picture is there; a failed download hides it here).
    Ref<RawImage> Photo;
    ObjectRef Photo_Spinner;

    void OnEnable() override;

    void Read_Account();
    void Save_Account(Account New_Account);
    void Manage_Account();
    void IsConnected();
    void IsDisConnected();
    std::string CheckImageUrl(const std::string& url) const;
    Task LoadImage(std::string imageUri);

    void Passe();
    void Play();
    void Quit();
    void OpenSiblingApp1();
    void OpenSiblingApp2();
    void OpenSiblingApp3();

private:
    const std::string& accountPath();
    // Set while Read_Account writes a missing file: when that write fails, the
    // view is made from memory instead of trying again for ever.
    bool creatingFile_ = false;
    Coroutine imageRoutine_;
    void showPhoto(std::shared_ptr<const Picture> picture);
    // The placeholder in full colour and no spinner: a player without a picture, not a wait.
    void pictureFailed();
};

}  // namespace sahm
