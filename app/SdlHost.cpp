/*
 * Carries out the host's requests through SDL and the system's list of network interfaces. Sound
 * and rumble devices are opened on first use, and a failed try is remembered so that later calls
 * stay quiet and cheap. Focus starts from the window's flags and then follows its events, and the
 * network answer is cached for a short time.
 */
#include "app/SdlHost.h"

#include "platform/engine/Log.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace sahm::app {

bool systemHasNetworkInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // An interface can be listed with a null address, and that one does not count. The loop
        // stops at the first match.
        found = entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}

// Takes the focus as it stands without calling `focusChanged`; only later events announce a
// change.
void SdlHost::setWindow(SDL_Window* window) {
    window_ = window;
    if (window_) focused_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlHost::windowEvent(const SDL_WindowEvent& event) {
    if (!window_ || event.windowID != SDL_GetWindowID(window_)) return;
    bool focused = focused_;
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
    if (event.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
    // Other window events leave `focused` as it was, so they end here too, and `focusChanged` runs
    // only on a real change.
    if (focused == focused_) return;
    focused_ = focused;
    focusChanged(focused);
}

bool SdlHost::doOpenLink(const std::string& url) {
    // SDL hands the address to xdg-open as one argument, never through a shell.
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::error(std::string("cannot open the browser: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SdlHost::doPlay(const AudioClip& clip, float volume) {
    if (!audio_ && audioAllowed_) {
        // One try: a machine without a sound device says so once in the log.
        audioAllowed_ = false;
        audio_ = MixerOutput::open();
        // Volume changes made before the device existed were not passed to it, so it gets the
        // current one as it opens.
        if (audio_) audio_->setMasterVolume(masterVolume());
    }
    if (audio_) audio_->play(clip, volume);
}

void SdlHost::doSetMasterVolume(float volume) {
    if (audio_) audio_->setMasterVolume(volume);
}

void SdlHost::doVibrate(int milliseconds) {
    if (!hapticLooked_) {
        // Set before anything can fail, so that the search and its log line happen once.
        hapticLooked_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
            Log::info(std::string("vibration: no haptic support (") + SDL_GetError() + "); buzzes are skipped");
            return;
        }
        if (SDL_NumHaptics() > 0) haptic_ = SDL_HapticOpen(0);
        if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
        if (!haptic_) {
            Log::info("vibration: no rumble device; buzzes are skipped");
            // Gives back the subsystem started above. After this, a non-null `haptic_` means that
            // both the device and the subsystem are still held, which the destructor relies on.
            SDL_QuitSubSystem(SDL_INIT_HAPTIC);
            return;
        }
    }
    if (haptic_) SDL_HapticRumblePlay(haptic_, 0.6f, static_cast<Uint32>(milliseconds));
}

SdlHost::~SdlHost() {
    if (!haptic_) return;
    SDL_HapticClose(haptic_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool SdlHost::doCaptureScreen(const std::string& path, int superSize) {
    if (!capture_) {
        Log::info("screenshot: the game is not being drawn yet, so " + path + " is not made");
        return false;
    }
    return capture_(path, superSize);
}

bool SdlHost::doDeviceConnected() {
    const Uint64 now = SDL_GetTicks64();
    // `asked_` forces the first query: with `askedAt_` still 0, a call 300 ms after SDL started
    // would otherwise return the initial false without looking.
    if (!asked_ || now - askedAt_ >= 1000) {
        connected_ = systemHasNetworkInterface();
        askedAt_ = now;
        asked_ = true;
    }
    return connected_;
}

bool SdlHost::doSetClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::warning(std::string("cannot put the text on the clipboard: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace sahm::app
