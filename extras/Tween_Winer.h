// The solved-grid and won-room panel: picks its buttons when it opens and resets when it closes.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Tween_Winer : public ComponentOf<Tween_Winer> {
public:
    ObjectRef backPanel;
    ObjectRef Next_Button;
    ObjectRef Reset_Button;
    ObjectRef Replay_Button;
    ObjectRef star1, star2, star3;
    ObjectRef Logo;
    ObjectRef colorWheel;
    ObjectRef levelSucess;
    ObjectRef Name_Winer;

    // How long the title takes to pop before the rest of the panel follows.
    static constexpr double kTitlePopSeconds = 2.5;

    void OnEnable() override;
    void OnDisable() override;
    // Room game or not: which of the next, reset and winner-name objects show,
    // and the back panel, logo and stars in their opened places.
    void LevelComplete();
    void StarsAnim();
    // Everything back where the next opening starts from: the buttons and the
    // winner's name hidden, the back panel below the screen, title, logo and
    // stars at scale 0.
    void resetToClosed();

private:
    std::uint64_t pending_ = 0;
};

}  // namespace sahm
