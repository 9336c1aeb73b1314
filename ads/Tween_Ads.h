// The promotion buttons: the store button, then two sibling apps, pop in one after the other.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Tween_Ads : public ComponentOf<Tween_Ads> {
public:
    ObjectRef store;
    ObjectRef app1;
    ObjectRef app2;
    float delais = 0.5f;  // seconds between the store button and the first app

    void OnEnable() override;
    void OnDisable() override;
    void App1_Controller();
    void App2_Controller();

private:
    std::uint64_t next_ = 0;
};

}  // namespace sahm
