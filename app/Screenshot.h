// Saving what the renderer draws as a PNG file, at the window's size or larger.
#pragma once

#include <SDL.h>

#include <string>

namespace sahm {
class Engine;
}

namespace sahm::app {

class Renderer;

// The size of what the renderer draws into: its target texture when one is
// set, else the window.
bool drawingSize(SDL_Renderer* renderer, int& width, int& height);

// The frame drawn so far (read it before presenting), RGBA, top row first;
// nullptr on failure. The caller frees it.
SDL_Surface* readFrame(SDL_Renderer* renderer);

// Writes the frame drawn so far to `path`, whole or not at all. False, with the
// reason in the log, on failure.
bool saveScreenshot(SDL_Renderer* renderer, const std::string& path);

// Draws the engine's objects again, `superSize` times the window's pixels each
// way, into an offscreen texture and saves that; the window's own frame is left
// as it was.
bool captureScreenshot(SDL_Renderer* renderer, Renderer& drawer, Engine& engine, const std::string& path,
                       int superSize);

}  // namespace sahm::app
