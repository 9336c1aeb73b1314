// Opening a web address in the system browser, replaceable so tests can play the browser.
#pragma once

#include <functional>
#include <string>

namespace sahm::signin {

// Returns false when the address could not be handed to a browser.
using BrowserOpener = std::function<bool(const std::string& url)>;

// Runs xdg-open with the address as its single argument, never through a shell,
// and only for http(s) addresses: anything else could open a local file or program.
bool openInSystemBrowser(const std::string& url);

}  // namespace sahm::signin
