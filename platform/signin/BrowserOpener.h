// Opening a web address in the system browser, replaceable so tests can play the browser.
#pragma once

#include "platform/host/Host.h"

#include <functional>
#include <string>

namespace sahm::signin {

// Returns false when the address could not be handed to a browser.
using BrowserOpener = std::function<bool(const std::string& url)>;

// The host's browser: on the desktop the system browser, for http(s) addresses only.
inline bool openInSystemBrowser(const std::string& url) { return host().openLink(url); }

}  // namespace sahm::signin
