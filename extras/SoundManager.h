// The sound switch, as a button showing its state or as a toggle; the choice is kept under "Sounda".
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace sahm {

class SoundManager : public ComponentOf<SoundManager> {
public:
    bool CommandeWithToggle = false;
    std::shared_ptr<const Picture> On, Off;

    void Start() override;
    void SoundManagerr();
    void Stat();
};

}  // namespace sahm
