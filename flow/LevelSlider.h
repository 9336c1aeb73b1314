// One level block of the level chooser: counts the level's solved grids, opens the next block when the level is done.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sahm {

class Demarage;

class LevelSlider : public ComponentOf<LevelSlider> {
public:
    bool opened = false;
    int32_t Number = 0;  // level index, 0 to 6
    Ref<Slider> slider;
    Ref<Text> Conter;
    ObjectRef Locker, NextLocker;
    ObjectRef NextLevel;
    float valeur = 0;
    std::vector<int32_t> TotalAnswer, TotalCorrect;
    Ref<Demarage> demarage;

    // Every showing counts the level again, one grid slot per frame.
    void OnEnable() override;
    void Update() override;

    void OnClickLevel();

    // The caption: the count and " %".
    static std::string caption(float count);

private:
    Task count();
    void showCount();
};

}  // namespace sahm
