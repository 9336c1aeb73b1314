#include "app/SdlHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
        EXPECT_LE(heard.size(), 2u);

        // Headless until the frame loop draws: a capture asked for now makes nothing.
        EXPECT_FALSE(sdl.captureScreen("/nonexistent/shot.png"));
        sdl.quit();
        EXPECT_EQ(quits, 1);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}
