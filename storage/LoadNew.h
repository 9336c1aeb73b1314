// The catalogue update button of the game scene: downloads the whole hosted catalogue and installs it.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "records/Catalogue.h"

#include <string>

namespace sahm {

class LoadNew : public ComponentOf<LoadNew> {
public:
    // "new grids have just been added, download them!!" and "loading the grids...", shaped.
    static const std::string newGridsText;
    static const std::string loadingText;

    Ref<Text> info;         // the text beside the button
    ObjectRef sliderObject;  // the waiting indicator
    bool buttonClicked = false;
    ChabakaData ch;  // the downloaded catalogue

    void OnEnable() override;
    void Update() override;
    // Bound to the button it sits on.
    void LoadJson();
};

}  // namespace sahm
