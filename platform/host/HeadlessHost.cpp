/*
 * Answers the host calls in memory: requests are noted in lists, and settable flags decide some of
 * the replies. Quits and links are guarded by the mutex; the other records are for the frame
 * thread alone. Without record keeping, quits are still counted and clipboard text still kept.
 */
#include "platform/host/HeadlessHost.h"

#include "platform/engine/Log.h"

namespace sahm {

int HeadlessHost::quits() const {
    std::lock_guard lock(mutex_);
    return quits_;
}

std::vector<std::string> HeadlessHost::openedLinks() const {
    std::lock_guard lock(mutex_);
    return links_;
}

void HeadlessHost::setFocused(bool focused) {
    if (focused_ == focused) return;
    // Set before the listeners run, so windowFocused() already gives them the new state.
    focused_ = focused;
    focusChanged(focused);
}

void HeadlessHost::doQuit() {
    std::lock_guard lock(mutex_);
    ++quits_;
}

bool HeadlessHost::doOpenLink(const std::string& url) {
    std::lock_guard lock(mutex_);
    if (keepRecords_) links_.push_back(url);
    return true;
}

void HeadlessHost::doPlay(const AudioClip& clip, float volume) {
    if (!keepRecords_) return;
    sounds_.push_back(clip.name);
    // A clip at 0.5 under a master volume of 0.5 is recorded as 0.25.
    volumes_.push_back(volume * masterVolume());
}

void HeadlessHost::doVibrate(int milliseconds) {
    if (keepRecords_) vibrations_.push_back(milliseconds);
}

bool HeadlessHost::doCaptureScreen(const std::string& path, int superSize) {
    if (keepRecords_) captures_.emplace_back(path, superSize);
    if (!captureSucceeds) Log::info("screenshot: nothing draws the game here, so " + path + " is not made");
    return captureSucceeds;
}

bool HeadlessHost::doSetClipboardText(const std::string& text) {
    if (clipboardWorks) clipboard_ = text;
    return clipboardWorks;
}

}  // namespace sahm
