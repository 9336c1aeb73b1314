/*
 * Computes the rectangles of a group's children for the layout pass. arrange collects the children
 * that take part, measures the room they use, shifts the start by the alignment's share of what is
 * spare, and writes each child through place. preferredSize does the same measuring without
 * writing anything, for a content size fitter that needs the size before arrange runs. Both go
 * through the same helpers, so the fitted size and the arrangement agree; a change to one measure
 * must reach both.
 */
#include "platform/ui/LayoutGroups.h"

#include "platform/engine/GameObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sahm {

namespace {

// Keeps sibling order, which decides the cell or place in the list. Inactive children and those
// marked ignoreLayout take no room, and their rectangles are left alone.
std::vector<GameObject*> laidOutChildren(const GameObject& group) {
    std::vector<GameObject*> children;
    for (size_t i = 0; i < group.childCount(); ++i) {
        GameObject* child = group.child(i);
        if (!child->activeSelf()) continue;
        if (auto* element = child->GetComponent<LayoutElement>(); element && element->ignoreLayout) continue;
        children.push_back(child);
    }
    return children;
}

// 0, 0.5 or 1 of the spare room, by the alignment's column and row.
float alignX(TextAnchor a) { return static_cast<int>(a) % 3 * 0.5f; }
// Integer division picks the row before the scaling, as the remainder picks the column in alignX.
// Value 5 has column 2 and row 1, so it gives 1 across and 0.5 down.
float alignY(TextAnchor a) { return static_cast<int>(a) / 3 * 0.5f; }

// Places a child by its upper-left corner, measured from the group's upper-left corner.
void place(GameObject& child, float left, float top, float width, float height) {
    RectTransform& t = child.transform;
    t.anchorMin = {0, 1};
    t.anchorMax = {0, 1};
    t.sizeDelta = {width, height};
    // The position is that of the child's pivot, and y is negated because it grows upwards while
    // top is measured down. With top 50, height 100 and pivot 0.5, y is -100.
    t.anchoredPosition = {left + width * t.pivot.x, -(top + height * (1 - t.pivot.y))};
}

}  // namespace

namespace {
// Rows (or columns) for `children` laid in lines of `perLine`, rounded up; written
// so that no sum passes the int range whatever the two counts.
int linesFor(int children, int perLine) { return 1 + (children - 1) / perLine; }
}  // namespace

// Gives 0 by 0 for no children and otherwise at least 1 by 1, even when constraintCount is zero or
// negative; arrange divides by both. Seven children in three fixed columns make 1 + 6 / 3 = 3
// rows.
void GridLayoutGroup::gridShape(int children, Vec2 size, int& columns, int& rows) const {
    columns = rows = 0;
    if (children <= 0) return;
    if (constraint == Constraint::FixedColumnCount) {
        columns = std::max(1, constraintCount);
        rows = linesFor(children, columns);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        columns = linesFor(children, rows);
    } else {
        // One spacing is added because n cells have n - 1 gaps. At width 320 with cells of 100 and
        // spacing 10, 330 / 110 gives 3 columns; without it the result would round down to 2.
        float inner = size.x - padding.left - padding.right + spacing.x;
        // Clamped as a float: a huge or undefined width must not reach the int conversion.
        const float fits = std::floor(inner / std::max(1.0f, cellSize.x + spacing.x));
        // The negated test also catches NaN, which fails every comparison, and gives one column.
        columns = !(fits >= 1) ? 1 : fits >= float(children) ? children : static_cast<int>(fits);
        rows = linesFor(children, columns);
    }
}

void GridLayoutGroup::arrange(GameObject& group, Vec2 size) {
    auto children = laidOutChildren(group);
    int columns = 0, rows = 0;
    gridShape(static_cast<int>(children.size()), size, columns, rows);
    if (columns == 0) return;

    // The full grid is measured, not just the filled cells: two children in four fixed columns are
    // aligned as if the row were complete. Spare room may be negative, in which case a centred
    // grid sticks out equally on both sides.
    float usedW = columns * cellSize.x + (columns - 1) * spacing.x;
    float usedH = rows * cellSize.y + (rows - 1) * spacing.y;
    float startX = padding.left + (size.x - padding.left - padding.right - usedW) * alignX(childAlignment);
    float startY = padding.top + (size.y - padding.top - padding.bottom - usedH) * alignY(childAlignment);
    bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;

    for (size_t i = 0; i < children.size(); ++i) {
        int n = static_cast<int>(i);
        // With 3 columns and 2 rows, child 4 lands in column 1, row 1 when filling along rows, and
        // in column 2, row 0 when filling down columns. The start corner then mirrors these
        // indices.
        int column = startAxis == Axis::Horizontal ? n % columns : n / rows;
        int row = startAxis == Axis::Horizontal ? n / columns : n % rows;
        if (fromRight) column = columns - 1 - column;
        if (fromBottom) row = rows - 1 - row;
        place(*children[i], startX + column * (cellSize.x + spacing.x), startY + row * (cellSize.y + spacing.y),
              cellSize.x, cellSize.y);
    }
}

Vec2 GridLayoutGroup::preferredSize(const GameObject& group, Vec2 size) const {
    int columns = 0, rows = 0;
    // Only the width in size matters, and only for a flexible grid: it sets the columns, from
    // which the height follows.
    gridShape(static_cast<int>(laidOutChildren(group).size()), size, columns, rows);
    float w = columns > 0 ? columns * cellSize.x + (columns - 1) * spacing.x : 0;
    float h = rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0;
    return {w + padding.left + padding.right, h + padding.top + padding.bottom};
}

namespace {
// A preferred height of 0 counts as set; only a negative one falls back to the child's own size.
// place writes the result back to sizeDelta, so repeated passes keep the same height.
float childHeight(const GameObject& child) {
    if (auto* element = child.GetComponent<LayoutElement>(); element && element->preferredHeight >= 0)
        return element->preferredHeight;
    return child.transform.sizeDelta.y;
}
float childWidth(const GameObject& child) {
    if (auto* element = child.GetComponent<LayoutElement>(); element && element->preferredWidth >= 0)
        return element->preferredWidth;
    return child.transform.sizeDelta.x;
}
}  // namespace

void VerticalLayoutGroup::arrange(GameObject& group, Vec2 size) {
    auto children = laidOutChildren(group);
    float innerW = size.x - padding.left - padding.right;
    float used = 0;
    for (size_t i = 0; i < children.size(); ++i) used += childHeight(*children[i]) + (i ? spacing : 0);
    // Three children of 80 with spacing 10 use 260; in a group 300 high without padding, middle
    // alignment starts them at 20.
    float top = padding.top + (size.y - padding.top - padding.bottom - used) * alignY(childAlignment);
    for (GameObject* child : children) {
        float h = childHeight(*child);
        float w = childControlWidth ? innerW : childWidth(*child);
        float left = padding.left + (innerW - w) * alignX(childAlignment);
        place(*child, left, top, w, h);
        top += h + spacing;
    }
}

Vec2 VerticalLayoutGroup::preferredSize(const GameObject& group, Vec2 size) const {
    auto children = laidOutChildren(group);
    float h = padding.top + padding.bottom;
    float w = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        h += childHeight(*children[i]) + (i ? spacing : 0);
        w = std::max(w, childWidth(*children[i]));
    }
    // Stretched children take their width from the group, so the group's current width is returned
    // instead of one derived from them.
    return {childControlWidth ? size.x : w + padding.left + padding.right, h};
}

}  // namespace sahm
