// A result panel with score, coins and gems: the title pop once, then the back panel, buttons and counters.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class uitween : public ComponentOf<uitween> {
public:
    ObjectRef backPanel;
    ObjectRef homeButton;
    ObjectRef replayButton;
    ObjectRef star1, star2, star3;
    ObjectRef score;
    ObjectRef coins;
    ObjectRef gems;
    ObjectRef colorWheel;
    ObjectRef levelSuccess;

    void Start() override;
    void LevelComplete();
    void StarsAnim();
};

}  // namespace sahm
