// The ad network an engine's ads go through: the house network unless a test installs another.
#pragma once

#include "platform/adsdk/Ads.h"

#include <memory>

namespace sahm {
class Engine;
}

namespace sahm::adsdk {

// Made on first use and kept for the engine's life.
std::shared_ptr<AdNetwork> network(Engine& engine);
void useNetwork(Engine& engine, std::shared_ptr<AdNetwork> network);

}  // namespace sahm::adsdk
