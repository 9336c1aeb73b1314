/*
 * Runs one share at a time as a coroutine: capture the frame, copy the text and link, show a
 * notice, then wait for the focus. A focus listener, held only while the component is enabled,
 * keeps isFocus current, and isProcessing blocks a second press until the routine ends or the
 * component is disabled.
 */
#include "extras/Share.h"

#include "extras/LogManager.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/host/Host.h"
#include "platform/shaper/Shaper.h"

namespace sahm {

const std::string Share::shareText = "كلمات متقاطعة حملها من هنا: ";

std::string Share::picturePath() { return files::dataFolder() + "/screenshot.png"; }

void Share::OnEnable() {
    // Read once here as the starting value; the listener takes over from then on.
    isFocus = host().windowFocused();
    // The listener holds a handle, so a call after the component has gone is ignored.
    focusListener_ = host().addFocusListener([self = Ref<Share>(this)](bool focused) {
        if (Share* s = self.get()) s->isFocus = focused;
    });
}

void Share::OnDisable() {
    if (focusListener_) host().removeFocusListener(focusListener_);
    // Zero means no listener is registered, so a second disable removes nothing.
    focusListener_ = 0;
    // A routine stops with its object: the next press must be able to start one.
    isProcessing = false;
}

void Share::ShareBtnPress() {
    if (!isProcessing) StartCoroutine(shareRoutine());
    const Persistent* state = Persistent::instance(engine());
    Log::info("LinkStore = " + (state ? state->LinkStore : std::string()));
}

Task Share::shareRoutine() {
    isProcessing = true;
    co_await EndOfFrame{};  // the frame fully drawn
    const std::string path = picturePath();
    const bool captured = host().captureScreen(path, 2);
    co_await WaitForSecondsRealtime{0.3};
    const Persistent* state = Persistent::instance(engine());
    // The link is copied even when the capture failed, which is why both notices mention it.
    host().setClipboardText(shareText + (state ? state->LinkStore : std::string()));
    if (LogManager* notices = LogManager::Instance(engine()))
        notices->ShowWarningText(captured ? shape("الصورة محفوظة في ") + path + "   " + shape("والرابط منسوخ")
                                          : shape("تعذر حفظ الصورة، والرابط منسوخ"));
    co_await WaitForSecondsRealtime{1.0};
    // Unscaled time, so a paused or slowed game cannot stretch the limit. It counts from here,
    // after the waits of 0.3 s and 1 s above.
    const double giveUp = engine().time().unscaledTime + kLongestWait;
    co_await WaitUntil{[this, giveUp] { return isFocus || engine().time().unscaledTime >= giveUp; }};
    isProcessing = false;
}

}  // namespace sahm
