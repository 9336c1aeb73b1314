/*
 * Sends one request to the configured address and reduces its outcome to a single bool for the
 * caller. An empty address skips the request but still reports, through the completion queue.
 */
#include "platform/net/ConnectionCheck.h"

#include "platform/engine/Completions.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

namespace sahm::net {

ConnectionCheck::ConnectionCheck(std::string address, HttpClient& client, std::chrono::milliseconds timeout)
    : address_(std::move(address)), client_(client), timeout_(timeout) {}

void ConnectionCheck::check(std::function<void(bool connected)> action) const {
    if (address_.empty()) {
        Log::warning("no connection-check address is set; reporting no connection");
        completions().post([action = std::move(action)] { action(false); });
        return;
    }
    HttpRequest request;
    request.url = address_;
    request.timeout = timeout_;
    request.connectTimeout = timeout_;
    // Only whether an answer comes matters, not how long the page is.
    request.discardBody = true;
    // The lambda holds its own copy of the address and never touches this object, which need not
    // outlive the request.
    client_.send(std::move(request), [action = std::move(action), url = address_](HttpResponse response) {
        // A 304 counts as connected, a 404 does not, though both prove a server answered.
        bool connected = response.transportOk() && response.status > 0 && response.status < 400;
        if (!connected && response.transportOk())
            Log::info("connection check: " + maskSecrets(url) + " answered " + response.failureText());
        action(connected);
    });
}

}  // namespace sahm::net
