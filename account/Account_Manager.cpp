/*
 * Keeps the account screen in step with the account file. Reading the file ends in one of two
 * views: connected, with the greeting, the play buttons and a picture download, or disconnected,
 * with the sign-in button. Saving does not set `account` itself; it writes the file and reads it
 * back, so start, sign-in and sign-out share one path. Both views copy the identity into the
 * global Persistent state, and one coroutine at a time loads the picture.
 */
#include "account/Account_Manager.h"

#include "flow/Persistent.h"
#include "flow/WeekOfYear.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/host/Host.h"
#include "platform/net/Download.h"
#include "platform/picture/PictureDecoder.h"
#include "platform/shaper/Shaper.h"
#include "storage/DataFiles.h"

#include <optional>

namespace sahm {

const std::string Account_Manager::welcome = "           ﺎﺒﺣﺮﻣ";

namespace {

void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

// The global state's identity is the stored account's, signed in or not.
void copyIdentity(Persistent& state, const Account& account) {
    state.UserName = account.UserName;
    state.UserEmail = account.UserEmail;
    state.UserID = account.UserID;
    state.UserImageUrl = account.UserImageUrl;
}

}  // namespace

// Works out the path on first use, for a save that comes before OnEnable has set it.
const std::string& Account_Manager::accountPath() {
    if (Account_Path.empty()) Account_Path = files::dataFolder() + dataFiles::kAccount;
    return Account_Path;
}

void Account_Manager::OnEnable() {
    week = weekOfYear(clock::localNow());
    // Week 28 leaves Store as it was, week 29 shows it; nothing here hides it again.
    if (week >= 29) show(Store, true);
    if (Persistent* state = Persistent::instance(engine())) state->GameIsReady = false;
    Account_Path = files::dataFolder() + dataFiles::kAccount;
    Read_Account();
}

// A missing file is first created from `account`, and the save's own call back into this method
// then makes the view. A file that cannot be read or parsed is only logged, and the view is still
// made from what `account` holds.
void Account_Manager::Read_Account() {
    if (Persistent* state = Persistent::instance(engine())) {
        state->Signin_Panel = Signin_Panel;
        state->FBCP = FBCP;
        state->DSP = DSP;
    }
    const std::string& path = accountPath();
    if (!files::exists(path)) {
        if (creatingFile_) {
            Manage_Account();
            return;
        }
        // Save_Account calls Read_Account again before it returns. With the file written, that
        // inner call reads it and makes the view; with the write failed, it finds the flag set and
        // goes straight to Manage_Account. Either way the view is made, so the outer call returns
        // without making it twice.
        creatingFile_ = true;
        Save_Account(account);
        creatingFile_ = false;
        return;
    }
    auto text = files::readFile(path);
    if (!text)
        Log::error("the account file " + path + " cannot be read");
    else if (!fromJson(*text, account))
        Log::error("the account file " + path + " is not an account; it stays until the next sign-in");
    Manage_Account();
}

// Taken by value: Read_Account passes its own `account` here, and the read that follows overwrites
// that member.
void Account_Manager::Save_Account(Account New_Account) {
    if (!files::atomicWrite(accountPath(), toJson(New_Account)))
        Log::error("the account could not be saved to " + accountPath());
    Read_Account();
}

void Account_Manager::Manage_Account() {
    if (isSignedIn(account))
        IsConnected();
    else
        IsDisConnected();
}

void Account_Manager::IsConnected() {
    Persistent* state = Persistent::instance(engine());
    // A name in Arabic letters is shaped like every Arabic text on screen; a Latin one passes unchanged.
    if (Text* hello = Hello.get()) hello->text = shape(account.UserName) + welcome;
    if (Animator* animation = Hello_anim.get()) animation->setEnabled(true);
    if (state) copyIdentity(*state, account);
    show(Signin_Button, false);
    show(Play_Direct_Button, true);
    show(Play_Button, true);
    if (!state || state->test != Persistent::Test::Yes) {
        // A save or a new enabling can come here again, so the earlier coroutine is stopped first;
        // otherwise a slower, older picture could land on top of the newer one.
        StopCoroutine(imageRoutine_);
        imageRoutine_ = StartCoroutine(LoadImage(CheckImageUrl(account.UserImageUrl)));
    }
}

void Account_Manager::IsDisConnected() {
    Persistent* state = Persistent::instance(engine());
    if (Text* hello = Hello.get()) hello->text.clear();
    if (Animator* animation = Hello_anim.get()) animation->setEnabled(false);
    if (state) copyIdentity(*state, account);
    show(Signin_Button, true);
    show(Play_Direct_Button, true);
    show(Play_Button, state && state->test == Persistent::Test::Yes);
    // A download still on its way belongs to the account that just left.
    StopCoroutine(imageRoutine_);
    // The stopped coroutine can no longer clear the photo or hide its spinner, so both are done
    // here.
    showPhoto(nullptr);
    show(Photo_Spinner, false);
    if (Image* logo = User_Logo_image.get()) {
        logo->sprite = DisConnected_Sprite;
        logo->color = Color::black();
    }
}

std::string Account_Manager::CheckImageUrl(const std::string& url) const { return url.empty() ? imageUrl : url; }

void Account_Manager::showPhoto(std::shared_ptr<const Picture> picture) {
    RawImage* photo = Photo.get();
    if (!photo) return;
    // Without a picture a raw image draws a plain square: it stays clear.
    photo->color = picture ? Color::white() : Color{1, 1, 1, 0};
    // Moved last: the colour above depends on whether `picture` is set, and a moved-from pointer
    // is empty.
    photo->texture = std::move(picture);
}

void Account_Manager::pictureFailed() {
    show(Photo_Spinner, false);
    if (Image* logo = User_Logo_image.get()) {
        logo->sprite = DisConnected_Sprite;
        logo->color = Color::white();
    }
}

// The address is taken by value because the coroutine goes on after its caller's temporary is
// gone.
Task Account_Manager::LoadImage(std::string imageUri) {
    showPhoto(nullptr);
    show(Photo_Spinner, true);
    // Shared with the callback, which may answer after this coroutine was stopped and its frame is
    // gone; the result then lands in storage the callback still owns.
    auto downloaded = std::make_shared<std::optional<net::DownloadResult>>();
    net::downloadPicture(imageUri, [downloaded](net::DownloadResult result) { *downloaded = std::move(result); });
    // The predicate only looks at what the frame keeps alive (GCC 12 destroys a
    // temporary awaitable's captures twice when they own anything).
    const std::optional<net::DownloadResult>* arrived = downloaded.get();
    co_await WaitUntil{[arrived] { return arrived->has_value(); }};
    const net::DownloadResult& result = **downloaded;
    if (!result.ok) {
        Log::info("the player's picture could not be downloaded: " + result.error);
        pictureFailed();
        co_return;
    }
    std::string problem;
    auto picture = picture::decode(result.bytes, "account/photo", &problem);
    if (!picture) {
        Log::info("the player's picture cannot be shown: " + problem);
        pictureFailed();
        co_return;
    }
    auto shared = std::make_shared<const Picture>(std::move(*picture));
    if (Image* logo = User_Logo_image.get()) {
        logo->sprite = shared;
        logo->color = Color::white();
    }
    showPhoto(shared);
    if (Persistent* state = Persistent::instance(engine())) state->My_Logo = shared;
}

void Account_Manager::Passe() {
    if (Persistent* state = Persistent::instance(engine())) state->Passe();
}

void Account_Manager::Play() {
    if (Persistent* state = Persistent::instance(engine())) state->Play();
}

void Account_Manager::Quit() { host().quit(); }

void Account_Manager::OpenSiblingApp1() {
    if (Persistent* state = Persistent::instance(engine())) host().openLink(state->LinkSiblingApp1);
}

void Account_Manager::OpenSiblingApp2() {
    if (Persistent* state = Persistent::instance(engine())) host().openLink(state->LinkSiblingApp2);
}

void Account_Manager::OpenSiblingApp3() {
    if (Persistent* state = Persistent::instance(engine())) host().openLink(state->LinkSiblingApp3);
}

}  // namespace sahm
