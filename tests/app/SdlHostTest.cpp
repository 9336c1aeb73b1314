/*
 * Checks how the game's host uses SDL for the clipboard, window focus, quitting, sound and
 * vibration. Each SdlHost lives in an inner block, so it is destroyed before its test shuts SDL
 * down or counts the log. The tests that need a display or the absence of a rumble device skip
 * themselves otherwise, while the sound test chooses its driver through the environment.
 */
#include "app/SdlHost.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace sahm;
using namespace sahm::app;

TEST(SdlHost, the_clipboard_and_the_window_focus_go_through_sdl) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || SDL_Init(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb when there is none)";
    SDL_Window* window = SDL_CreateWindow("host", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    {
        int quits = 0;
        SdlHost sdl([&] { ++quits; });
        sdl.setWindow(window);

        EXPECT_TRUE(sdl.setClipboardText("سهم 12"));
        char* text = SDL_GetClipboardText();
        EXPECT_STREQ(text, "سهم 12");
        SDL_free(text);

        std::vector<bool> heard;
        sdl.addFocusListener([&](bool focused) { heard.push_back(focused); });
        // The events are built by hand and passed straight to the host, so no window manager is
        // involved; the hidden window only lends its id.
        SDL_WindowEvent event{};
        event.type = SDL_WINDOWEVENT;
        event.windowID = SDL_GetWindowID(window);
        event.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        sdl.windowEvent(event);
        event.event = SDL_WINDOWEVENT_FOCUS_LOST;
        sdl.windowEvent(event);
        sdl.windowEvent(event);
        event.windowID += 1;  // another window's focus is not the game's
        event.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        sdl.windowEvent(event);
        EXPECT_FALSE(sdl.windowFocused());
        ASSERT_FALSE(heard.empty());
        EXPECT_FALSE(heard.back());
        // At most one gain and one loss: the repeated loss and the other window's event must not
        // reach the listener.
        EXPECT_LE(heard.size(), 2u);

        // Headless until the frame loop draws: a capture asked for now makes nothing.
        EXPECT_FALSE(sdl.captureScreen("/nonexistent/shot.png"));
        sdl.quit();
        EXPECT_EQ(quits, 1);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(SdlHost, the_sound_device_opens_at_the_first_sound_and_a_missing_one_is_told_once) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because the setenv calls below may overwrite the string that getenv points to;
    // afterwards `before` only tells whether the variable was set.
    const std::string saved = before ? before : "";
    AudioClip click;
    click.name = "click";
    click.sampleRate = 22050;
    click.samples.assign(220, 300);
    {
        // SDL's dummy driver opens without sound hardware, so the device's state can be followed
        // on any machine.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlHost sdl([] {});
        sdl.allowAudio();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        sdl.play(click, 1.0f);
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        sdl.play(click, 1.0f);
        sdl.closeAudio();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        // After closeAudio a further sound must not open the device again.
        sdl.play(click, 1.0f);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        SdlHost sdl([] {});
        sdl.allowAudio();
        LogCapture log;
        for (int i = 0; i < 3; ++i) sdl.play(click, 1.0f);
        EXPECT_EQ(log.count("audio: no sound device"), 1u);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    SDL_Quit();
}

TEST(SdlHost, a_buzz_without_a_rumble_device_is_skipped_with_one_line) {
    // Declared outside the block so that lines written while the host is destroyed are counted
    // too.
    LogCapture log;
    {
        SdlHost sdl([] {});
        for (int i = 0; i < 3; ++i) sdl.vibrate(120);
    }
    // A machine with a rumble device plays the buzzes and says nothing.
    if (log.lines().empty()) GTEST_SKIP() << "this machine has a rumble device";
    EXPECT_EQ(log.count("vibration: "), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}
