// The board screen in a landscape window: the board on one side, the answer and the keyboard on the other.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <vector>

namespace sahm {

class PanZoom;

// Sits on the board screen's panel. While the canvas is a landscape one
// (ui::wideCanvas), the panel's parts move to their landscape places and the
// keys grow into the room beside the board; otherwise they keep the places
// the scene gave them. Each change of shape fits the board again.
class WideBoard : public ComponentOf<WideBoard> {
public:
    ObjectRef area;      // the board's viewport
    ObjectRef preview;   // the answer strip
    ObjectRef keyboard;  // the on-screen keyboard
    Ref<PanZoom> zoom;

    void Start() override;
    void Update() override;

    bool wide() const { return wide_; }

private:
    struct Place {
        ObjectRef object;
        Vec2 anchorMin, anchorMax;
    };
    void apply(bool wide, float canvasWidth);

    std::vector<Place> portrait_;
    Vec2 keySize_, keySpacing_;
    bool wide_ = false;
    float canvasWidth_ = 0;
    bool started_ = false;
};

}  // namespace sahm
