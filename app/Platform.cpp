/*
 * Opens the window and its renderer, turns SDL events into calls on InputRouter and drives the
 * engine frame by frame. In each pass of run, playScript may carry out one scripted step, handle
 * drains the event queue, the engine steps, and screenshots are read before the frame is
 * presented. Scripted taps and keys go through SDL's queue like real ones, so both take the same
 * path through handle. Quitting, from the window, the script or another thread, goes through the
 * atomic quitRequested_, which the loop checks.
 */
#include "app/Platform.h"

#include "app/InputRouter.h"
#include "app/KeyMap.h"
#include "app/Letterbox.h"
#include "app/Renderer.h"
#include "app/Screenshot.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"
#include "platform/shaper/Utf8.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sahm::app {

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;
// A stall (a dragged window, a debugger) would otherwise come back as one huge
// frame and a burst of fixed steps.
constexpr double kLongestFrame = 0.25;

// A name outside this list becomes F12, which handle takes as the screenshot key. Tab and ShiftTab
// share a scancode; playScript adds the modifier that tells them apart.
SDL_Scancode scancodeOf(const std::string& name) {
    if (name == "Backspace") return SDL_SCANCODE_BACKSPACE;
    if (name == "Escape") return SDL_SCANCODE_ESCAPE;
    if (name == "Return") return SDL_SCANCODE_RETURN;
    if (name == "Plus") return SDL_SCANCODE_KP_PLUS;
    if (name == "Minus") return SDL_SCANCODE_KP_MINUS;
    if (name == "Delete") return SDL_SCANCODE_DELETE;
    if (name == "Tab" || name == "ShiftTab") return SDL_SCANCODE_TAB;
    if (name == "Left") return SDL_SCANCODE_LEFT;
    if (name == "Right") return SDL_SCANCODE_RIGHT;
    if (name == "Up") return SDL_SCANCODE_UP;
    if (name == "Down") return SDL_SCANCODE_DOWN;
    return SDL_SCANCODE_F12;
}

}  // namespace

Platform::Platform(const Settings& settings) : fonts_(settings) {
    // Touches arrive as finger events only; without this SDL would also turn
    // them into mouse clicks and every tap would land twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A failure from here on returns with renderer_ still null, which is what ok() reports. The
    // object is constructed all the same, so the destructor runs and releases whatever was opened
    // before the failure.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("display: cannot open the display (") + SDL_GetError() + ")");
        return;
    }
    if (TTF_Init() != 0) {
        Log::error(std::string("display: cannot start the font engine (") + TTF_GetError() + ")");
        return;
    }
    ttf_ = true;

    // window.width and window.height open the window at another size (a
    // landscape one, say); the phone's shape otherwise.
    int width = std::clamp(settings.getInt("window.width", kWindowWidth), 200, 8192);
    int height = std::clamp(settings.getInt("window.height", kWindowHeight), 200, 8192);
    // Only the default size is shrunk to suit the display; another size from the settings is kept
    // even when it is taller than the screen.
    const bool chosen = width != kWindowWidth || height != kWindowHeight;
    SDL_Rect usable;
    if (!chosen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.h < kWindowHeight) {
        // Nine tenths of the usable height leaves some room around the window, and the width
        // follows from the default shape: 800 usable gives a height of 720 and a width of 720 *
        // 540 / 960 = 405.
        height = std::max(320, usable.h * 9 / 10);
        width = height * kWindowWidth / kWindowHeight;
    }
    window_ = SDL_CreateWindow("Sahm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::error(std::string("display: cannot open the window (") + SDL_GetError() + ")");
        return;
    }
    // Each attempt asks for less than the one before: acceleration and vsync, then vsync alone,
    // then whatever renderer SDL can offer.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        Log::error(std::string("display: cannot draw in the window (") + SDL_GetError() + ")");
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        // What the renderer really got is recorded, not what was asked for, because run paces the
        // frames itself when this is false.
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::info(std::string("display: drawing with ") + info.name + (vsync_ ? ", in step with the display" : ""));
    }
    SDL_StartTextInput();

    host_.setWindow(window_);
    host_.allowAudio();
}

// Things go in reverse order of dependence: the host lets go of the window before it is destroyed,
// the renderer goes before its window, and SDL_Quit comes last. The checks cover a constructor
// that returned early.
Platform::~Platform() {
    host_.closeAudio();
    host_.setWindow(nullptr);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ttf_) TTF_Quit();
    SDL_Quit();
}

Letterbox Platform::currentLetterbox() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return Letterbox(width, height, Letterbox::canvasFor(width, height));
}

// On a high-density display the two sizes differ: with a window 540 points wide and an output of
// 1080 pixels, x = 100 becomes 200. A window without a size returns the point unchanged rather
// than dividing by zero.
Vec2 Platform::toPixels(float x, float y) const {
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window_, &pointsW, &pointsH);
    SDL_GetRendererOutputSize(renderer_, &pixelsW, &pixelsH);
    if (pointsW <= 0 || pointsH <= 0) return {x, y};
    return {x * pixelsW / pointsW, y * pixelsH / pointsH};
}

// toPixels only scales, with no offset, so mapping (1, 1) yields the two factors, and dividing by
// them undoes it.
Vec2 Platform::toPoints(Vec2 pixels) const {
    const Vec2 unit = toPixels(1, 1);
    return {pixels.x / unit.x, pixels.y / unit.y};
}

void Platform::handle(const SDL_Event& event, InputRouter& router, bool& screenshotKey) {
    // Measured anew for each event, so events that follow a resize in the queue are mapped with
    // the new size.
    const Letterbox box = currentLetterbox();
    switch (event.type) {
    case SDL_QUIT: quitRequested_ = true; break;
    case SDL_WINDOWEVENT: host_.windowEvent(event.window); break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            // A press on a bar beside the canvas touches nothing.
            if (auto point = box.canvasPointAt(toPixels(event.button.x, event.button.y))) router.pointerDown(*point);
        break;
    case SDL_MOUSEMOTION:
        // Moves and releases use toCanvas, not canvasPointAt, so a drag that strays onto a bar is
        // still followed and its release still reaches the router.
        if ((event.motion.state & SDL_BUTTON_LMASK) && event.motion.which != SDL_TOUCH_MOUSEID)
            router.pointerMove(box.toCanvas(toPixels(event.motion.x, event.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            router.pointerUp(box.toCanvas(toPixels(event.button.x, event.button.y)));
        break;
    case SDL_MOUSEWHEEL: {
        float notches = event.wheel.preciseY;
        // SDL reports the opposite sign when the system flips the wheel direction; negating it
        // gives the router one convention.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        router.wheel(box.toCanvas(toPixels(static_cast<float>(x), static_cast<float>(y))), notches);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        // SDL gives finger positions as fractions of the window from 0 to 1, so multiplying by the
        // output size yields pixels directly, without toPixels.
        const Vec2 point = box.toCanvas({event.tfinger.x * width, event.tfinger.y * height});
        const auto id = static_cast<std::int64_t>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) router.fingerDown(id, point);
        else if (event.type == SDL_FINGERMOTION) router.fingerMove(id, point);
        else router.fingerUp(id, point);
        break;
    }
    case SDL_TEXTINPUT: router.text(event.text.text); break;
    case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F12) {
            // Only a flag is set here, since the picture has to wait until run has stepped the
            // engine. Ignoring repeats makes a held key count once.
            if (!event.key.repeat) screenshotKey = true;
        } else if (auto key = desktopKey(event.key.keysym.scancode, event.key.keysym.mod)) {
            router.key(*key);
        }
        break;
    default: break;
    }
}

// Runs the conversions of handle backwards, from canvas to pixels to window points, so the queued
// press and release come back to the same canvas point, give or take the rounding to whole points.
void Platform::pushTap(Vec2 canvasPoint) {
    const Vec2 at = toPoints(currentLetterbox().toWindow(canvasPoint));
    SDL_Event event{};
    event.button.windowID = SDL_GetWindowID(window_);
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.x = static_cast<Sint32>(std::lround(at.x));
    event.button.y = static_cast<Sint32>(std::lround(at.y));
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Runs at most one step per call, and so per frame, which lets the events of one step be handled
// before the next step looks at the scene. A finished script, or one that is waiting, counts as
// success.
bool Platform::playScript(Engine& engine, const std::vector<ScriptStep>& script, size_t& next, double now,
                          double& waitUntil, std::string& shotPath) {
    if (next >= script.size() || now < waitUntil) return true;
    const ScriptStep& step = script[next++];
    const std::string where = "script line " + std::to_string(step.line) + ": ";
    switch (step.kind) {
    case ScriptStep::Kind::Tap: pushTap(step.point); break;
    case ScriptStep::Kind::TapName: {
        GameObject* object = findScripted(engine, step.text);
        // The tap needs a rectangle from layout, so an object that is missing, inactive or not yet
        // placed fails the step, and run then ends with status 1.
        if (!object || !object->activeInHierarchy() || !object->transform.placed) {
            Log::error(where + "no object " + step.text + " on the screen");
            return false;
        }
        const Rect& r = object->transform.worldRect;
        pushTap({r.x + r.width / 2, r.y + r.height / 2});
        break;
    }
    case ScriptStep::Kind::Type:
        // One event per code point always fits SDL's fixed text buffer, however long the step's
        // text is.
        for (char32_t c : utf8::decode(step.text)) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = SDL_GetWindowID(window_);
            std::string one;
            utf8::append(one, c);
            std::snprintf(event.text.text, sizeof event.text.text, "%s", one.c_str());
            SDL_PushEvent(&event);
        }
        break;
    case ScriptStep::Kind::Press: {
        SDL_Event event{};
        event.key.windowID = SDL_GetWindowID(window_);
        event.key.keysym.scancode = scancodeOf(step.text);
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        if (step.text == "ShiftTab") event.key.keysym.mod = KMOD_LSHIFT;
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
        break;
    }
    // Later steps are held back until this time: a wait of 1.5 seconds begun at 2.0 ends with the
    // first frame at 3.5 or after.
    case ScriptStep::Kind::Wait: waitUntil = now + step.seconds; break;
    case ScriptStep::Kind::Resize:
        SDL_SetWindowSize(window_, static_cast<int>(step.point.x), static_cast<int>(step.point.y));
        break;
    case ScriptStep::Kind::Screenshot: shotPath = step.text; break;
    case ScriptStep::Kind::Quit: quitRequested_ = true; break;
    }
    return true;
}

std::string Platform::captureName() const {
    const CivilTime t = clock::localNow();
    char name[64];
    std::snprintf(name, sizeof name, "capture-%04d%02d%02d-%02d%02d%02d.png", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return files::dataFolder() + "/" + name;
}

int Platform::run(Engine& engine, const Options& options, const std::vector<ScriptStep>& script) {
    if (!ok()) return 1;
    int status = 0;
    {
        Renderer renderer(renderer_, fonts_);
        InputRouter router(engine);
        int drawn = 0;
        engine.drawHook = [&] { drawn = renderer.draw(engine); };
        // The capture callback and the draw hook above hold references to locals of this block, so
        // both are cleared before it ends. The loop is therefore left by break and not by return.
        host_.setCapture([&](const std::string& path, int superSize) {
            return captureScreenshot(renderer_, renderer, engine, path, superSize);
        });
        engine.scenes.LoadScene(options.scene);

        std::string firstShot = options.screenshot;
        size_t nextStep = 0;
        double waitUntil = 0, elapsed = 0;
        int refresh = 60;
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
        const Uint64 ticksPerSecond = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        // The first frame has no predecessor to measure, so it is given one refresh period.
        double dt = 1.0 / refresh;

        for (int frame = 1; !quitRequested_; ++frame) {
            std::string scriptShot;
            // The script runs before the queue is polled, so what it pushes is handled in this
            // same frame. A screenshot step only hands back its path, and the picture is saved
            // after the engine has stepped.
            if (!playScript(engine, script, nextStep, elapsed, waitUntil, scriptShot)) {
                status = 1;
                break;
            }
            bool screenshotKey = false;
            SDL_Event event;
            while (SDL_PollEvent(&event)) handle(event, router, screenshotKey);
            if (quitRequested_) break;

            router.beginFrame();
            // Set after the events and before the step, so a resize handled just now already
            // counts for this frame.
            ui::setCanvasSize(engine, currentLetterbox().canvas());
            engine.step(dt);

            // Read before presenting: afterwards the back buffer holds nothing defined.
            if (!firstShot.empty() && drawn > 0) {
                // drawn holds the result of the latest draw; while it is 0 the request stays
                // pending for a later frame.
                if (!saveScreenshot(renderer_, firstShot)) status = 1;
                firstShot.clear();
            }
            if (!scriptShot.empty() && !saveScreenshot(renderer_, scriptShot)) status = 1;
            if (screenshotKey) saveScreenshot(renderer_, options.screenshot.empty() ? captureName() : options.screenshot);
            SDL_RenderPresent(renderer_);

            if (options.frames > 0 && frame >= options.frames) break;

            Uint64 now = SDL_GetPerformanceCounter();
            double spent = static_cast<double>(now - last) / ticksPerSecond;
            if (!vsync_ && spent < 1.0 / refresh) {
                // Without vsync the rest of the period is slept away: at 60 Hz with 10 ms spent,
                // 6.67 ms remain and the cast makes that 6. The time is then measured again, so
                // that dt includes the sleep.
                SDL_Delay(static_cast<Uint32>((1.0 / refresh - spent) * 1000));
                now = SDL_GetPerformanceCounter();
                spent = static_cast<double>(now - last) / ticksPerSecond;
            }
            last = now;
            // elapsed adds up the capped steps, so script waits follow game time: a stall of 2
            // seconds moves them on by only 0.25.
            dt = std::min(spent, kLongestFrame);
            elapsed += dt;
        }
        // A run that ended before anything was drawn still leaves the picture asked for.
        if (!firstShot.empty()) {
            renderer.draw(engine);
            if (!saveScreenshot(renderer_, firstShot)) status = 1;
        }
        host_.setCapture({});
        engine.drawHook = nullptr;
    }
    return status;
}

}  // namespace sahm::app
