// The hint button: shown while a rewarded ad is ready, it arms the hint mode and shows the ad.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace sahm {

class AideManager : public ComponentOf<AideManager> {
public:
    ObjectRef Aide;         // the button
    ObjectRef ChildAide;    // the mark shown while a hint is available
    ObjectRef AideOuPanel;  // "pick the question to reveal"
    std::shared_ptr<const Picture> Sd, NoInternet;

    void Update() override;
    void RequestAide();

    // A rewarded ad is ready and the device is online, as the last frame saw it.
    bool available() const { return available_; }

private:
    bool available_ = false;
};

}  // namespace sahm
