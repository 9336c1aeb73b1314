// The host where there is no window: tests, tools and the server. It does
// nothing outside the process and keeps what it was asked, for tests to read.
#pragma once

#include "platform/host/Host.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sahm {

class HeadlessHost : public Host {
public:
    // A host that keeps no records (the process's own, for a long-running tool)
    // still answers the same way.
    explicit HeadlessHost(bool keepRecords = true) : keepRecords_(keepRecords) {}

    // What the game asked for.
    int quits() const;
    std::vector<std::string> openedLinks() const;
    std::vector<std::string> soundsPlayed() const { return sounds_; }
    std::string clipboardText() const { return clipboard_; }
    // Each capture asked for: the path and the size factor.
    std::vector<std::pair<std::string, int>> captures() const { return captures_; }
    // Each buzz asked for, in milliseconds.
    std::vector<int> vibrations() const { return vibrations_; }
    // Each sound as the output would play it: its volume times the master volume.
    std::vector<float> volumesPlayed() const { return volumes_; }

    // The answers it gives. A capture writes nothing; answering true plays a
    // front-end that wrote the file.
    bool connected = true;
    bool captureSucceeds = false;
    bool clipboardWorks = true;

    // Moves the focus as a window manager would, notifying the listeners (frame thread).
    void setFocused(bool focused);

protected:
    void doQuit() override;
    bool doOpenLink(const std::string& url) override;
    void doPlay(const AudioClip& clip, float volume) override;
    void doSetMasterVolume(float) override {}
    void doVibrate(int milliseconds) override;
    bool doCaptureScreen(const std::string& path, int superSize) override;
    bool doDeviceConnected() override { return connected; }
    bool doSetClipboardText(const std::string& text) override;
    bool doWindowFocused() const override { return focused_; }

private:
    // Quits and links may come from service threads.
    mutable std::mutex mutex_;
    const bool keepRecords_;
    int quits_ = 0;
    std::vector<std::string> links_;
    std::vector<std::string> sounds_;
    std::vector<float> volumes_;
    std::vector<int> vibrations_;
    std::string clipboard_;
    std::vector<std::pair<std::string, int>> captures_;
    bool focused_ = true;
};

}  // namespace sahm
