#include "platform/adsdk/MobileAds.h"

#include "platform/adsdk/HouseNetwork.h"
#include "platform/engine/Engine.h"

namespace sahm::adsdk {

namespace {

// Lives in the engine's own storage, so it goes when the engine goes and tells
// a house network that its objects are gone with it.
struct NetworkSlot {
    std::shared_ptr<AdNetwork> network;
    ~NetworkSlot() {
        if (network) network->detach();
    }
};

}  // namespace

std::shared_ptr<AdNetwork> network(Engine& engine) {
    NetworkSlot& slot = engine.state<NetworkSlot>();
    if (!slot.network) slot.network = std::make_shared<HouseNetwork>(engine);
    return slot.network;
}

void useNetwork(Engine& engine, std::shared_ptr<AdNetwork> network) {
    NetworkSlot& slot = engine.state<NetworkSlot>();
    if (slot.network && slot.network != network) slot.network->detach();
    slot.network = std::move(network);
}

}  // namespace sahm::adsdk
