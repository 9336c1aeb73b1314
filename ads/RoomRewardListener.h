// What the ad manager calls on a room that asked for an ad, once that ad pays out.
#pragma once

#include "platform/engine/Component.h"

namespace sahm {

// The room game derives from this (ComponentOf<RoomController, RoomRewardListener>)
// and registers itself in AdManager::roomController before it shows an ad.
class RoomRewardListener : public Component {
public:
    // Starts the room's next game; it also clears AdManager::roomController, so
    // one reward continues the room once.
    virtual void Play_Again() = 0;

protected:
    RoomRewardListener() = default;
    RoomRewardListener(const RoomRewardListener&) = default;
};

}  // namespace sahm
