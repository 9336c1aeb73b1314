// Sharing a picture of the game: the frame captured, the share text with the store link handed on.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"

#include <string>

namespace sahm {

// On the desktop there is no share sheet: the frame is captured at twice the
// window's resolution into "screenshot.png" in the data folder, the share text
// and the store link go on the clipboard, and a notice says where the picture
// is. The share then waits for the window to have the focus again (the player
// may have gone to paste it elsewhere), but no longer than kLongestWait of real
// time, so the button never stays dead.
class Share : public ComponentOf<Share> {
public:
    bool isProcessing = false;
    bool isFocus = true;

    static constexpr double kLongestWait = 10;
    // "Crosswords, download it from here: " in logical order, before the link.
    static const std::string shareText;

    void OnEnable() override;
    void OnDisable() override;

    // The share button: starts a share unless one runs.
    void ShareBtnPress();

    // The file the picture goes to.
    static std::string picturePath();

private:
    Task shareRoutine();
    int focusListener_ = 0;
};

}  // namespace sahm
