// The board's two-finger zoom, bounded by a reference scale below and 1.5 above.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <cstdint>

namespace sahm {

class PanZoom : public ComponentOf<PanZoom> {
public:
    ObjectRef rt;                // the board, whose scale changes
    ObjectRef ParentLocalScale;  // whose scale bounds the zoom; set by the board opener
    // The rectangle the board is fitted into; none: the board's parent. The
    // viewport itself shrinks while the keyboard is open, and the board keeps
    // its size then.
    ObjectRef fitArea;
    float zoomModifierSpeed = 0.01f;
    float zoomModifier = 0;
    float touchesPrevPosDiffirence = 0;
    float touchesCurPosDifference = 0;
    Vec2 firstTouchPrevPos, secondTouchPrevPos;
    float OldLocalScalX = 0, OldLocalScalY = 0;

    void Start() override;
    void Update() override;

    // The next grid opens at the scale that makes it fill the board's viewport
    // (done at the next frame, once the viewport has been laid out); the zoom
    // bounds follow that scale.
    void FitBoard();

    // The room kept between the board and the edges of its viewport.
    static constexpr float kMargin = 12;

private:
    Vec2 referenceScale() const;
    void apply();
    void fitNow();

    bool fitPending_ = false;
    std::uint64_t fitAskedInFrame_ = 0;
    float fitScale_ = 0;
};

}  // namespace sahm
