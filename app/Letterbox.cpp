#include "app/Letterbox.h"

#include "platform/ui/Layout.h"

#include <algorithm>

namespace sahm::app {

Letterbox::Letterbox(int outputWidth, int outputHeight) {
    const float w = static_cast<float>(std::max(outputWidth, 1));
    const float h = static_cast<float>(std::max(outputHeight, 1));
    scale_ = std::min(w / ui::kCanvasSize.x, h / ui::kCanvasSize.y);
    offsetX_ = (w - ui::kCanvasSize.x * scale_) / 2;
    offsetY_ = (h - ui::kCanvasSize.y * scale_) / 2;
}

PixelRect Letterbox::canvasArea() const {
    return {offsetX_, offsetY_, ui::kCanvasSize.x * scale_, ui::kCanvasSize.y * scale_};
}

Vec2 Letterbox::toWindow(Vec2 p) const {
    return {offsetX_ + p.x * scale_, offsetY_ + (ui::kCanvasSize.y - p.y) * scale_};
}

PixelRect Letterbox::toWindow(const Rect& r) const {
    const Vec2 topLeft = toWindow(Vec2{r.x, r.y + r.height});
    return {topLeft.x, topLeft.y, r.width * scale_, r.height * scale_};
}

Vec2 Letterbox::toCanvas(Vec2 p) const {
    return {(p.x - offsetX_) / scale_, ui::kCanvasSize.y - (p.y - offsetY_) / scale_};
}

std::optional<Vec2> Letterbox::canvasPointAt(Vec2 windowPoint) const {
    const Vec2 p = toCanvas(windowPoint);
    if (p.x < 0 || p.y < 0 || p.x > ui::kCanvasSize.x || p.y > ui::kCanvasSize.y) return std::nullopt;
    return p;
}

}  // namespace sahm::app
