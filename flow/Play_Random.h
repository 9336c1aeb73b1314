// The menu starter of a random grid: any level, any grid but the first and the grid of the day.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Demarage;
struct ChabakaData;

// Draws a level and a grid of it as the random mode and the rooms do: any
// level, a grid from 1 to 100 (from 1 to the one before the day's in the last
// level), kept inside a shorter level. False when the drawn level holds no grid.
bool drawRandomGrid(const ChabakaData& catalogue, int32_t& level, int32_t& grid);

class Play_Random : public ComponentOf<Play_Random> {
public:
    Ref<Demarage> demarage;
    ObjectRef menuPanel;
    ObjectRef stagePanel;

    void PlayRandom();
    // False when the drawn level holds no grid.
    bool setupRandom();
    void Go();
};

}  // namespace sahm
