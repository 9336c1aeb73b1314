// Layout groups that place their children: a grid (the board) and a vertical list.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Graphic.h"

namespace sahm {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Base of the groups: the layout pass asks it to set its children's rectangles.
class LayoutGroup : public Component {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Writes the rectangle fields of every active child, for a group rectangle
    // of `size`. Children are given anchors at the group's upper-left corner.
    virtual void arrange(GameObject& group, Vec2 size) = 0;
    // The size the children need (for a content size fitter).
    virtual Vec2 preferredSize(const GameObject& group, Vec2 size) const = 0;

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup&) = default;
};

template <class Derived>
using LayoutGroupOf = ComponentOf<Derived, LayoutGroup>;

class GridLayoutGroup : public LayoutGroupOf<GridLayoutGroup> {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void arrange(GameObject& group, Vec2 size) override;
    Vec2 preferredSize(const GameObject& group, Vec2 size) const override;

    // Columns and rows for `children` active children in a group of `size`.
    void gridShape(int children, Vec2 size, int& columns, int& rows) const;
};

// Stacks children from the top; their heights come from a LayoutElement or
// their own rectangle; widths stretch to the group when childControlWidth.
class VerticalLayoutGroup : public LayoutGroupOf<VerticalLayoutGroup> {
public:
    float spacing = 0;
    bool childControlWidth = true;
    bool childControlHeight = false;

    void arrange(GameObject& group, Vec2 size) override;
    Vec2 preferredSize(const GameObject& group, Vec2 size) const override;
};

// Sizes hints for a child of a layout group.
class LayoutElement : public ComponentOf<LayoutElement> {
public:
    float preferredWidth = -1;  // -1: not set
    float preferredHeight = -1;
    bool ignoreLayout = false;
};

// Grows its object to what its layout group needs (scroll view contents).
class ContentSizeFitter : public ComponentOf<ContentSizeFitter> {
public:
    bool fitHorizontal = false;
    bool fitVertical = true;
};

}  // namespace sahm
