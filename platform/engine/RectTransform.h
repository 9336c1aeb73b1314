// The rectangle every object is placed by: anchors, pivot, offsets, scale and rotation.
#pragma once

namespace sahm {

struct Vec2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

// x, y is the lower-left corner; canvas units, y pointing up like the anchors.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Anchors and pivot are fractions of the parent's rectangle, (0, 0) its lower-left
// corner. The layout pass writes the world fields; everything above them is what a
// scene or a component sets.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;  // pivot offset from the anchor reference point
    Vec2 sizeDelta{100, 100};  // size beyond the span of the anchors
    Vec2 localScale{1, 1};
    float localRotation = 0;  // degrees about z, counter-clockwise

    // Written by layout: the rectangle on the canvas after every scale above it
    // (rotation left out), the product of those scales, and whether layout has
    // placed this object at all yet.
    Rect worldRect;
    Vec2 worldScale{1, 1};
    bool placed = false;

    // This rectangle before its own scale, in the parent's unscaled space with the
    // parent's lower-left corner at the origin.
    Rect rectIn(Vec2 parentSize) const;
    // Sets sizeDelta so the rectangle gets this size inside a parent of parentSize
    // (what setting a size "keeping its anchors" means).
    void setSize(Vec2 size, Vec2 parentSize);
};

}  // namespace sahm
