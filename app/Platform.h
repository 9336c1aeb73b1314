// The SDL side of the game: window, renderer, fonts, sound, events and the frame loop.
#pragma once

#include "app/FontFiles.h"
#include "app/Options.h"
#include "app/Script.h"
#include "app/SdlHost.h"
#include "platform/engine/RectTransform.h"

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace sahm {
class Engine;
class Settings;
}  // namespace sahm

namespace sahm::app {

class InputRouter;
class Letterbox;

class Platform {
public:
    // Opens the display, a resizable window of 540 x 960 (smaller on a small
    // screen), its renderer, the fonts and the sound device. ok() is false, with
    // the reason in the log, when there is no display; without a sound device
    // the game runs silent.
    explicit Platform(const Settings& settings);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    bool ok() const { return renderer_ != nullptr; }

    // Loads the first scene and runs frames until the window closes, the game
    // quits, the frames of --frames are done or the script quits. Returns the
    // exit status: 0, or 1 when a scripted step or a screenshot failed.
    int run(Engine& engine, const Options& options, const std::vector<ScriptStep>& script);

    // From any thread: ends the run after the current frame.
    void requestQuit() { quitRequested_ = true; }

    // What the game is to reach the outside world through while this runs.
    Host& host() { return host_; }

private:
    Letterbox currentLetterbox() const;
    // Window points (what events carry) -> output pixels (what is drawn).
    Vec2 toPixels(float x, float y) const;
    Vec2 toPoints(Vec2 pixels) const;
    void handle(const SDL_Event& event, InputRouter& router, bool& screenshotKey);
    // Runs the next due step of the script; false when it failed.
    bool playScript(Engine& engine, const std::vector<ScriptStep>& script, size_t& next, double now,
                    double& waitUntil, std::string& shotPath);
    void pushTap(Vec2 canvasPoint);
    std::string captureName() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    bool ttf_ = false;
    FontFiles fonts_;
    std::atomic<bool> quitRequested_{false};
    SdlHost host_{[this] { requestQuit(); }};
};

}  // namespace sahm::app
