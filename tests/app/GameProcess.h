// Running the real game binary from a test, and reading back its screenshots.
#pragma once

#include "platform/engine/Files.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace sahm::test {

inline bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the game binary with `arguments` (already quoted); its output goes to
// `output`. Returns the exit status.
inline int runGame(const std::string& arguments, const std::string& output) {
    if (!files::exists(SAHM_GAME_BINARY)) {
        ADD_FAILURE() << SAHM_GAME_BINARY << " is missing: build the sahm target";
        return -1;
    }
    // In sanitizer builds the game is checked for memory errors but not for
    // leaks: the X11 and D-Bus libraries SDL opens keep blocks past SDL_Quit and
    // are unloaded before the check, so they cannot even be told apart. The
    // front-end's own code is leak-checked in the test process, without a display.
    const std::string command = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" SAHM_GAME_BINARY
                                "' " + arguments +
                                // The test machine talks to itself only: nothing outside is asked for.
                                " connectionCheck=http://127.0.0.1:9/ links.defaultPlayerPicture=http://127.0.0.1:9/p.png"
                                " >'" + output + "' 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Screenshot = std::unique_ptr<SDL_Surface, FreeSurface>;

// A PNG as RGBA pixels, or none when it cannot be read.
inline Screenshot loadScreenshot(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    Screenshot rgba(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
    SDL_FreeSurface(loaded);
    return rgba;
}

inline Uint32 pixelAt(const SDL_Surface& s, int x, int y) {
    return *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch + x * 4);
}

}  // namespace sahm::test
