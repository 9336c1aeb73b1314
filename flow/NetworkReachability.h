// Whether the device reports a network connection, as a phone's reachability query answers at once.
#pragma once

#include <optional>

namespace sahm {

class Engine;

namespace network {

// True while a network interface other than loopback is up with an address.
// It says nothing of whether the internet answers; the start-up loader asks that.
// Read at most once a second of real time and remembered in between.
bool deviceReportsConnection(Engine& engine);

// Pins the answer for this engine (a front-end without interfaces to ask, tests);
// none goes back to asking the system.
void setDeviceConnection(Engine& engine, std::optional<bool> connected);

}  // namespace network
}  // namespace sahm
