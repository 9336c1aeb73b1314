/*
 * Passes a screenshot request to the one installed callback, raising a superSize below 1 to 1, or
 * logs and returns false when none is set.
 */
#include "platform/ui/ScreenCapture.h"

#include "platform/engine/Log.h"

namespace sahm::screen {

namespace {
Capture installed;
}  // namespace

void setCapture(Capture capture) { installed = std::move(capture); }

bool CaptureScreenshot(const std::string& path, int superSize) {
    if (!installed) {
        Log::info("screenshot: nothing draws the game here, so " + path + " is not made");
        return false;
    }
    return installed(path, superSize < 1 ? 1 : superSize);
}

}  // namespace sahm::screen
