// A picture of the screen saved to a file, made by whichever front-end draws the game.
#pragma once

#include <functional>
#include <string>

namespace sahm::screen {

// What the front-end installs: draws the objects as they stand, `superSize`
// times the window's pixels each way, into a PNG at `path`; true once written.
using Capture = std::function<bool(const std::string& path, int superSize)>;

// Process-wide, like the sound output; none (headless runs) captures nothing.
void setCapture(Capture capture);

// Frame thread only. The file is complete when this returns true; false (with
// the reason in the log) when there is no front-end or the capture failed.
bool CaptureScreenshot(const std::string& path, int superSize = 1);

}  // namespace sahm::screen
