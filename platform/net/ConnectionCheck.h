// Whether the internet can be reached: one request to a well-known address.
#pragma once

#include "platform/net/HttpClient.h"

#include <chrono>
#include <functional>
#include <string>

namespace sahm::net {

class ConnectionCheck {
public:
    // `address` is a build setting; an empty one means never connected.
    explicit ConnectionCheck(std::string address, HttpClient& client = defaultClient(),
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // `action` runs on the frame thread with true exactly when the request finished
    // without an error: an answer arrived and its status is below 400.
    void check(std::function<void(bool connected)> action) const;

    const std::string& address() const { return address_; }

private:
    std::string address_;
    HttpClient& client_;
    std::chrono::milliseconds timeout_;
};

}  // namespace sahm::net
