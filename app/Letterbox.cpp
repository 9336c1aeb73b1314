/*
 * Maps between canvas units and window pixels with one uniform scale and two offsets fixed at
 * construction, so the conversions in both directions agree. The vertical axis flips on the way.
 * canvasFor chooses the size of the canvas beforehand, and the constructor then fits that canvas
 * into the output.
 */
#include "app/Letterbox.h"

#include "platform/ui/Layout.h"

#include <algorithm>

namespace sahm::app {

Letterbox::Letterbox(int outputWidth, int outputHeight, Vec2 canvas) : canvas_(canvas) {
    const float w = static_cast<float>(std::max(outputWidth, 1));
    const float h = static_cast<float>(std::max(outputHeight, 1));
    // The smaller ratio is the one at which both sides fit. A 1080 x 1920 canvas in a 1080 x 2400
    // output gives min(1, 1.25) = 1, which leaves offsetY_ at 240.
    scale_ = std::min(w / canvas_.x, h / canvas_.y);
    offsetX_ = (w - canvas_.x * scale_) / 2;
    offsetY_ = (h - canvas_.y * scale_) / 2;
}

Vec2 Letterbox::canvasFor(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return ui::kCanvasSize;
    const float width = ui::kCanvasSize.y * static_cast<float>(outputWidth) / static_cast<float>(outputHeight);
    // A window as narrow as the phone's screen, or narrower, keeps the
    // reference canvas (bars above and below a taller one).
    if (width <= ui::kCanvasSize.x) return ui::kCanvasSize;
    return {width, ui::kCanvasSize.y};
}

PixelRect Letterbox::canvasArea() const { return {offsetX_, offsetY_, canvas_.x * scale_, canvas_.y * scale_}; }

Vec2 Letterbox::toWindow(Vec2 p) const { return {offsetX_ + p.x * scale_, offsetY_ + (canvas_.y - p.y) * scale_}; }

PixelRect Letterbox::toWindow(const Rect& r) const {
    const Vec2 topLeft = toWindow(Vec2{r.x, r.y + r.height});
    return {topLeft.x, topLeft.y, r.width * scale_, r.height * scale_};
}

Vec2 Letterbox::toCanvas(Vec2 p) const { return {(p.x - offsetX_) / scale_, canvas_.y - (p.y - offsetY_) / scale_}; }

std::optional<Vec2> Letterbox::canvasPointAt(Vec2 windowPoint) const {
    const Vec2 p = toCanvas(windowPoint);
    if (p.x < 0 || p.y < 0 || p.x > canvas_.x || p.y > canvas_.y) return std::nullopt;
    return p;
}

}  // namespace sahm::app
