// The outside world as the game sees it: the one seam between the game and the
// operating system, window and devices it runs on.
#pragma once

#include "platform/host/AudioClip.h"

#include <functional>
#include <string>
#include <vector>

namespace sahm {

// The front-end (app/, over SDL) implements it for the desktop; HeadlessHost
// stands in for tests, tools and the server. Game code reaches the host only
// through host(), never the system itself. The public calls do what every host
// must do alike (logging, refusing unsafe links) and hand the rest to the
// implementation.
class Host {
public:
    virtual ~Host() = default;

    // Ends the application after the current frame. Any thread.
    void quit();

    // Hands a web address (http or https only: anything else could open a local
    // file or program) to the system browser. False, with the reason in the
    // log, when refused or when no browser could be started. Any thread.
    bool openLink(const std::string& url);

    // Plays a clip now at a volume of 0..1, under the master volume. Frame thread.
    void play(const AudioClip& clip, float volume);

    // The level of every sound, 0..1 (clamped), over each clip's own volume;
    // sounds already playing follow it, so a dragged slider is heard at once.
    // Frame thread.
    void setMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }

    // Buzzes the device for this long, as a phone does for a wrong answer;
    // nothing where there is no such device. Frame thread.
    void vibrate(int milliseconds);

    // Draws the objects as they stand, `superSize` times the window's pixels
    // each way, into a PNG at `path`. The file is complete when this returns
    // true; false (with the reason in the log) when nothing draws the game or
    // the capture failed. Frame thread.
    bool captureScreen(const std::string& path, int superSize = 1);

    // True while the device has a network interface other than loopback up
    // with an address. It says nothing of whether the internet answers. Frame thread.
    bool deviceConnected();

    // Puts text on the system clipboard; false when it could not. Frame thread.
    bool setClipboardText(const std::string& text);

    // Whether the game's window has the input focus. Frame thread.
    bool windowFocused() const;

    // Focus changes, delivered on the frame thread between frames. A listener
    // is kept until removed with the number it was given.
    using FocusListener = std::function<void(bool focused)>;
    int addFocusListener(FocusListener listener);
    void removeFocusListener(int id);

protected:
    // Implementations call this on the frame thread when the focus changes.
    void focusChanged(bool focused);

    virtual void doQuit() = 0;
    virtual bool doOpenLink(const std::string& url) = 0;
    virtual void doPlay(const AudioClip& clip, float volume) = 0;
    virtual void doSetMasterVolume(float volume) = 0;
    virtual void doVibrate(int milliseconds) = 0;
    virtual bool doCaptureScreen(const std::string& path, int superSize) = 0;
    virtual bool doDeviceConnected() = 0;
    virtual bool doSetClipboardText(const std::string& text) = 0;
    virtual bool doWindowFocused() const = 0;

private:
    struct Listener {
        int id;
        FocusListener call;
    };
    std::vector<Listener> focusListeners_;
    int nextListener_ = 1;
    float masterVolume_ = 1;
};

// The host the game talks to: the one installed, or a headless host of the
// process's own when none is.
Host& host();

// Installs a host for its lifetime: the front-end around its frame loop, a
// test around its engine. The previous host comes back when it goes.
class InstalledHost {
public:
    explicit InstalledHost(Host& host);
    ~InstalledHost();
    InstalledHost(const InstalledHost&) = delete;
    InstalledHost& operator=(const InstalledHost&) = delete;

private:
    Host* previous_;
};

}  // namespace sahm
