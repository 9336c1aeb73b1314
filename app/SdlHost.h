// The host on the desktop: SDL's window, clipboard, sound device and the system browser.
#pragma once

#include "app/MixerOutput.h"
#include "platform/host/Host.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace sahm::app {

class SdlHost : public Host {
public:
    using Capture = std::function<bool(const std::string& path, int superSize)>;

    // `quit` ends the frame loop; it may be called from any thread.
    explicit SdlHost(std::function<void()> quit) : quit_(std::move(quit)) {}
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The window whose focus the game follows.
    void setWindow(SDL_Window* window);
    // The sound device opens with the first sound played, not before: closing
    // an open device waits out a buffer of sound, so a run that plays nothing
    // (a muted game, a start and quit) never opens it. Without a device the
    // game runs silent.
    void allowAudio() { audioAllowed_ = true; }
    // Closes the device if it was opened; no sound plays after this.
    void closeAudio() {
        audio_.reset();
        audioAllowed_ = false;
    }
    // What draws the game into a file while the frame loop runs; none outside it.
    void setCapture(Capture capture) { capture_ = std::move(capture); }
    // Window events from the frame loop, which tell the focus changes.
    void windowEvent(const SDL_WindowEvent& event);

protected:
    void doQuit() override { quit_(); }
    bool doOpenLink(const std::string& url) override;
    void doPlay(const AudioClip& clip, float volume) override;
    void doSetMasterVolume(float volume) override;
    void doVibrate(int milliseconds) override;
    bool doCaptureScreen(const std::string& path, int superSize) override;
    bool doDeviceConnected() override;
    bool doSetClipboardText(const std::string& text) override;
    bool doWindowFocused() const override { return focused_; }

private:
    std::function<void()> quit_;
    SDL_Window* window_ = nullptr;
    std::shared_ptr<MixerOutput> audio_;
    bool audioAllowed_ = false;
    // The rumble device, looked for with the first buzz; most desktops have none.
    SDL_Haptic* haptic_ = nullptr;
    bool hapticLooked_ = false;
    Capture capture_;
    bool focused_ = true;
    // The interfaces are asked at most once a second: the hint button asks every frame.
    bool connected_ = false;
    Uint64 askedAt_ = 0;
    bool asked_ = false;
};

// True while a network interface other than loopback is up and running with an address.
bool systemHasNetworkInterface();

}  // namespace sahm::app
