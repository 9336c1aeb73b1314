// Where the canvas sits in the window: scaled to fit, centred, bars around it
// when the window is narrower than the canvas's shape.
#pragma once

#include "platform/engine/RectTransform.h"

#include <optional>

namespace sahm::app {

// A rectangle in window pixels, origin at the top-left corner, y pointing down.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Letterbox {
public:
    Letterbox() = default;
    // The canvas fits the output whole: no part of it is cut off at any window shape.
    Letterbox(int outputWidth, int outputHeight, Vec2 canvas = {1080, 1920});

    // The canvas for a window: the portrait reference one for a window of the
    // phone's shape or narrower, or for any wider window the reference height
    // across the window's whole width, so a landscape window (or a portrait
    // one wider than a phone) is used to its sides, not left as bars.
    static Vec2 canvasFor(int outputWidth, int outputHeight);

    float scale() const { return scale_; }
    Vec2 canvas() const { return canvas_; }
    // The canvas area in window pixels (the bars are everything else).
    PixelRect canvasArea() const;

    // Canvas units (origin lower-left, y up) -> window pixels (origin top-left, y down).
    Vec2 toWindow(Vec2 canvasPoint) const;
    PixelRect toWindow(const Rect& canvasRect) const;
    // Window pixels -> canvas units; points on the bars map outside the canvas.
    Vec2 toCanvas(Vec2 windowPoint) const;
    // The canvas point under a window pixel, or nothing when it is on a bar.
    std::optional<Vec2> canvasPointAt(Vec2 windowPoint) const;

private:
    Vec2 canvas_{1080, 1920};
    float scale_ = 1;
    float offsetX_ = 0, offsetY_ = 0;
};

}  // namespace sahm::app
