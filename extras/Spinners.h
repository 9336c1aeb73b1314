// Three spinners that turn by a fixed angle every frame: rota, rotatee and rotateetwo.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

namespace sahm {

// Turns its own object by -2 degrees each frame.
class rota : public ComponentOf<rota> {
public:
    void Update() override;
};

// Turns by -3 degrees each frame while `parentt` is active in the scene.
class rotatee : public ComponentOf<rotatee> {
public:
    ObjectRef parentt;
    float aa = 0;  // the object's angle about the view axis after this frame, 0 to 360

    void Update() override;
};

// A waiting spinner over a picture being downloaded: turns by -3 degrees each
// frame until `parentt` has its picture, then hides itself.
class rotateetwo : public ComponentOf<rotateetwo> {
public:
    Ref<RawImage> parentt;

    void Update() override;
};

}  // namespace sahm
