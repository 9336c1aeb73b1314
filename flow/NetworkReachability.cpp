/*
 * Answers from a pinned value if there is one, otherwise from a scan of the system's interfaces
 * kept for a second. The state lives in the engine, so two games in one process do not share it.
 */
#include "flow/NetworkReachability.h"

#include "platform/engine/Engine.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace sahm::network {

namespace {

struct Reachability {
    std::optional<bool> pinned;
    bool last = false;
    // Negative means not asked yet, which forces a scan.
    double askedAt = -1;
};

bool systemHasInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // getifaddrs may list an interface without an address, so ifa_addr can be null.
        found = entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

bool deviceReportsConnection(Engine& engine) {
    Reachability& r = engine.state<Reachability>();
    if (r.pinned) return *r.pinned;
    const double now = engine.time().unscaledTime;
    if (r.askedAt < 0 || now - r.askedAt >= 1.0) {
        r.last = systemHasInterface();
        r.askedAt = now;
    }
    return r.last;
}

void setDeviceConnection(Engine& engine, std::optional<bool> connected) {
    Reachability& r = engine.state<Reachability>();
    r.pinned = connected;
    // Drops the remembered answer, so unpinning scans at the next question.
    r.askedAt = -1;
}

}  // namespace sahm::network
