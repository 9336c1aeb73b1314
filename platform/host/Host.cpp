/*
 * Checks or clamps much of what the game asks for, then hands it to the implementation's matching
 * do-method. Focus news travels the other way, from the implementation through focusChanged to the
 * listeners. host() finds the current host through one atomic pointer, which InstalledHost swaps
 * and later restores.
 */
#include "platform/host/Host.h"

#include "platform/host/HeadlessHost.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace sahm {

namespace {

bool isWebAddress(const std::string& url) {
    if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
    // The cast keeps UTF-8 bytes above 127 from turning negative where char is signed, which would
    // refuse them as control characters.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; });
}

// The query or fragment may carry a token; the log gets the address without them.
std::string forTheLog(const std::string& url) {
    const auto query = url.find_first_of("?#");
    return query == std::string::npos ? url : url.substr(0, query) + "?...";
}

std::atomic<Host*> installed{nullptr};

}  // namespace

void Host::quit() {
    Log::info("Quit");
    doQuit();
}

bool Host::openLink(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::error("refused to open a non-web address in the browser: " + forTheLog(url));
        return false;
    }
    Log::info("Opening " + forTheLog(url));
    return doOpenLink(url);
}

void Host::play(const AudioClip& clip, float volume) { doPlay(clip, std::clamp(volume, 0.0f, 1.0f)); }

void Host::setMasterVolume(float volume) {
    // NaN passes through clamp and equals nothing, so it would be stored and sent on at every
    // call.
    if (std::isnan(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == masterVolume_) return;
    masterVolume_ = volume;
    doSetMasterVolume(volume);
}

void Host::vibrate(int milliseconds) {
    // Longer than a second is a buzz no game needs: a slip of the caller's.
    if (milliseconds <= 0) return;
    doVibrate(std::min(milliseconds, 1000));
}

bool Host::captureScreen(const std::string& path, int superSize) {
    return doCaptureScreen(path, std::max(1, superSize));
}

bool Host::deviceConnected() { return doDeviceConnected(); }

bool Host::setClipboardText(const std::string& text) { return doSetClipboardText(text); }

bool Host::windowFocused() const { return doWindowFocused(); }

int Host::addFocusListener(FocusListener listener) {
    // Numbers are not reused, so an old one cannot remove a later listener.
    const int id = nextListener_++;
    focusListeners_.push_back({id, std::move(listener)});
    return id;
}

void Host::removeFocusListener(int id) {
    std::erase_if(focusListeners_, [id](const Listener& l) { return l.id == id; });
}

void Host::focusChanged(bool focused) {
    // A listener may remove itself (or another) while being told.
    const auto listeners = focusListeners_;
    // Looping over the copy stays valid while the list changes. The lookup skips a listener
    // removed earlier in this round; one added during it first hears the next change.
    for (const Listener& listener : listeners)
        if (std::any_of(focusListeners_.begin(), focusListeners_.end(),
                        [&](const Listener& l) { return l.id == listener.id; }))
            listener.call(focused);
}

Host& host() {
    if (Host* current = installed.load()) return *current;
    static HeadlessHost fallback(false);
    return fallback;
}

InstalledHost::InstalledHost(Host& host) : previous_(installed.exchange(&host)) {}

// Nested installs must end in reverse order, as scopes do, or an older pointer would replace the
// host still in use.
InstalledHost::~InstalledHost() { installed.store(previous_); }

}  // namespace sahm
