// The panel of a room game won by another player: the title pop, the back panel and stars, and the winner's name.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Tween_Losser : public ComponentOf<Tween_Losser> {
public:
    ObjectRef backPanel;
    ObjectRef Replay_Button;
    ObjectRef star1, star2, star3;
    ObjectRef colorWheel;
    ObjectRef levelSucess;
    ObjectRef Name_Winer;
    ObjectRef Texta;
    ObjectRef Message1;
    ObjectRef Message2;

    void OnEnable() override;
    void OnDisable() override;
    void LevelComplete();
    void StarsAnim();
};

}  // namespace sahm
