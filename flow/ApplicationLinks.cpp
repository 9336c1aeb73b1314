// Opening links outside the game: the store page, the maker's apps, the sibling apps.
#include "flow/Persistent.h"

#include "platform/engine/Log.h"
#include "platform/signin/BrowserOpener.h"

#include <mutex>

namespace sahm {

namespace {
std::mutex linkMutex;
application::LinkOpener linkOpener;
}  // namespace

void application::setOpenURLHandler(LinkOpener handler) {
    std::lock_guard lock(linkMutex);
    linkOpener = std::move(handler);
}

bool application::openURL(const std::string& url) {
    LinkOpener opener;
    {
        std::lock_guard lock(linkMutex);
        opener = linkOpener;
    }
    if (url.empty()) {
        Log::warning("no link to open");
        return false;
    }
    Log::info("Opening " + url);
    return opener ? opener(url) : signin::openInSystemBrowser(url);
}

}  // namespace sahm
