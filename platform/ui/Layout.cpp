/*
 * Turns the object tree into world rectangles, then answers drawing-order and tap questions from
 * them. The layout pass walks down from the roots, fixing an object's own rectangle and its
 * children's anchors before it goes below that object. tap relies on handlerAt, handlerAt on
 * raycast, and raycast on the draw-order walk. These read the worldRect left by the last layout,
 * so a layout must have run since the last change; tapObject runs one itself.
 */
#include "platform/ui/Layout.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroups.h"

#include <algorithm>
#include <unordered_map>

namespace sahm::ui {

namespace {

// What a parent hands down to its children. World and unscaled sizes are kept apart because
// anchors are resolved in unscaled units and the scale is applied afterwards.
struct Placement {
    Rect world;
    Vec2 scale{1, 1};
    Vec2 size;  // unscaled size, what children's anchors span
};

struct LayoutPass {
    // Scroll contents met on the way down, with the scroll view moving them.
    std::unordered_map<const GameObject*, ScrollRect*> scrolled;

    void place(GameObject& object, const Placement& parent) {
        // An inactive object is skipped with its whole subtree and keeps the worldRect and placed
        // of an earlier pass, so code that reads them must check activity as well.
        if (!object.activeSelf()) return;
        RectTransform& t = object.transform;

        if (auto* fitter = object.GetComponent<ContentSizeFitter>(); fitter && fitter->isActiveAndEnabled())
            if (auto* group = object.GetComponent<LayoutGroup>()) {
                // The fitted size must be written before local is computed below, since everything
                // after it derives from that rectangle. An axis whose fit flag is off keeps its
                // current size.
                Vec2 current{t.rectIn(parent.size).width, t.rectIn(parent.size).height};
                Vec2 wanted = group->preferredSize(object, current);
                Vec2 size = current;
                if (fitter->fitHorizontal) size.x = wanted.x;
                if (fitter->fitVertical) size.y = wanted.y;
                t.setSize(size, parent.size);
            }

        Rect local = t.rectIn(parent.size);
        Vec2 scale{parent.scale.x * t.localScale.x, parent.scale.y * t.localScale.y};
        // Scaling happens around the pivot, so the pivot's world position is found first and the
        // rectangle is built out from it. With an unscaled parent at 0, local x 100, width 200,
        // pivot 0.5 and localScale 2, the pivot is at 200 and the rectangle runs from 0 to 400.
        float pivotX = parent.world.x + (local.x + local.width * t.pivot.x) * parent.scale.x;
        float pivotY = parent.world.y + (local.y + local.height * t.pivot.y) * parent.scale.y;
        Rect world{pivotX - local.width * t.pivot.x * scale.x, pivotY - local.height * t.pivot.y * scale.y,
                   local.width * scale.x, local.height * scale.y};

        if (auto it = scrolled.find(&object); it != scrolled.end()) world = scrollContent(*it->second, world, scale, local);

        t.worldRect = world;
        t.worldScale = scale;
        t.placed = true;
        Placement self{world, scale, {local.width, local.height}};

        // The group rewrites the children's anchors and sizes, so it has to run before the loop
        // below places them. It gets the unscaled size, as the children's rectangles are in those
        // units.
        if (auto* group = object.GetComponent<LayoutGroup>(); group && group->isActiveAndEnabled())
            group->arrange(object, self.size);
        // A slider's fill spans its value's share of the slider, from the left.
        if (auto* slider = object.GetComponent<Slider>()) {
            if (GameObject* fill = slider->fillRect.get()) {
                fill->transform.anchorMin.x = 0;
                fill->transform.anchorMax.x = slider->normalizedValue();
            }
            // Both horizontal anchors take the same value, so the handle moves along with it
            // instead of stretching like the fill.
            if (GameObject* handle = slider->handleRect.get())
                handle->transform.anchorMin.x = handle->transform.anchorMax.x = slider->normalizedValue();
        }
        // Registered before the children are visited, so that place finds the entry when it
        // reaches the content further down.
        if (auto* scroll = object.GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled())
            if (GameObject* content = scroll->content.get()) scrolled[content] = scroll;

        for (size_t i = 0; i < object.childCount(); ++i) place(*object.child(i), self);
    }

    // Puts the content where the scroll position says, inside the viewport.
    Rect scrollContent(ScrollRect& scroll, Rect world, Vec2, const Rect&) {
        GameObject* viewportObject = scroll.viewport ? scroll.viewport.get() : &scroll.gameObject();
        // A viewport above the content in the tree was already placed earlier in this descent, so
        // its rectangle is current.
        const Rect& view = viewportObject->transform.worldRect;
        scroll.viewportSize = {view.width, view.height};
        scroll.contentSize = {world.width, world.height};
        float spareX = std::max(0.0f, world.width - view.width);
        float spareY = std::max(0.0f, world.height - view.height);
        // A content smaller than its viewport has nothing to scroll: it rests by
        // its pivot, so a centred board stays centred.
        const Vec2 pivot = scroll.content ? scroll.content->transform.pivot : Vec2{0, 1};
        // Position 0 lines up the left edges and 1 the right edges: content 300 wide in a view of
        // 100 has 200 to spare, so 0.5 shifts it left by 100.
        if (scroll.horizontal)
            world.x = spareX > 0 ? view.x - scroll.normalizedPosition.x * spareX
                                 : view.x + (view.width - world.width) * pivot.x;
        if (scroll.vertical) {
            if (spareY > 0) {
                // Vertically 1 is the top and 0 the bottom. For content 300 high in a view from 0
                // to 100, position 1 gives top 100 and y -200, while position 0 gives top 300 and
                // y 0.
                float top = view.y + view.height + (1 - scroll.normalizedPosition.y) * spareY;
                world.y = top - world.height;
            } else {
                world.y = view.y + (view.height - world.height) * pivot.y;
            }
        }
        return world;
    }
};

// The context is passed by value, so what a group or mask changes reaches its own subtree but not
// its siblings. Alphas multiply, two nested groups of 0.5 giving 0.25, and once blocksRaycasts is
// false no group further down can turn it on again.
void visitTree(GameObject& object, DrawContext context,
               const std::function<void(GameObject&, const DrawContext&)>& visit) {
    if (!object.activeSelf()) return;
    if (auto* group = object.GetComponent<CanvasGroup>(); group && group->isActiveAndEnabled()) {
        context.alpha *= group->alpha;
        context.blocksRaycasts = context.blocksRaycasts && group->blocksRaycasts;
    }
    // Visited before its own clip is applied: a mask limits its children, while the object
    // carrying it is bound only by the clips above it.
    visit(object, context);
    bool clips = object.GetComponent<RectMask>() != nullptr;
    if (auto* scroll = object.GetComponent<ScrollRect>(); scroll && !scroll->viewport) clips = true;
    if (clips) context.clip = intersect(context.clip, object.transform.worldRect);
    for (size_t i = 0; i < object.childCount(); ++i) visitTree(*object.child(i), context, visit);
}

}  // namespace

bool contains(const Rect& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Rectangles that do not overlap give a zero size rather than a negative one: spans 0 to 10 and 20
// to 30 yield x 20 and width 0.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {
struct CanvasState {
    Vec2 size = kCanvasSize;
};
}  // namespace

Vec2 canvasSize(Engine& engine) { return engine.state<CanvasState>().size; }

void setCanvasSize(Engine& engine, Vec2 size) {
    // A zero, negative or undefined side leaves the previous size in force.
    if (size.x > 0 && size.y > 0) engine.state<CanvasState>().size = size;
}

void install(Engine& engine) {
    engine.layoutHook = [&engine] { layout(engine); };
}

void layout(Engine& engine) {
    // A new pass each time, so scroll views registered in one layout do not carry over to the
    // next.
    LayoutPass pass;
    const Vec2 size = canvasSize(engine);
    Placement canvas{{0, 0, size.x, size.y}, {1, 1}, size};
    for (GameObject* root : engine.roots()) pass.place(*root, canvas);
}

void forEachInDrawOrder(Engine& engine, const std::function<void(GameObject&, const DrawContext&)>& visit) {
    const Vec2 size = canvasSize(engine);
    DrawContext context{{0, 0, size.x, size.y}, 1, true};
    for (GameObject* root : engine.roots()) visitTree(*root, context, visit);
}

// The walk is not cut short at the first match: later objects are drawn on top, so each new hit
// replaces the one before and the last one standing is the topmost.
GameObject* raycast(Engine& engine, Vec2 point) {
    GameObject* hit = nullptr;
    forEachInDrawOrder(engine, [&](GameObject& object, const DrawContext& context) {
        if (!context.blocksRaycasts || !contains(context.clip, point)) return;
        if (!object.transform.placed || !contains(object.transform.worldRect, point)) return;
        for (const auto& component : object.components()) {
            auto* graphic = dynamic_cast<Graphic*>(component.get());
            if (graphic && graphic->raycastTarget && graphic->isActiveAndEnabled()) {
                hit = &object;
                return;
            }
        }
    });
    return hit;
}

PointerClickHandler* handlerAt(Engine& engine, Vec2 point) {
    // The climb starts from the topmost graphic alone. A picture with no handler on it or above it
    // therefore stops the tap from reaching controls it covers.
    for (GameObject* object = raycast(engine, point); object; object = object->parent())
        for (const auto& component : object->components()) {
            auto* handler = dynamic_cast<PointerClickHandler*>(component.get());
            if (handler && component->isActiveAndEnabled()) return handler;
        }
    return nullptr;
}

bool tap(Engine& engine, Vec2 point) {
    PointerClickHandler* handler = handlerAt(engine, point);
    // A handler that refuses the pointer ends the tap; it is not offered to a handler higher up.
    if (!handler || !handler->acceptsPointer()) return false;
    handler->OnPointerClick({point});
    return true;
}

bool tapObject(Engine& engine, GameObject& object) {
    layout(engine);
    const Rect& r = object.transform.worldRect;
    return tap(engine, {r.x + r.width / 2, r.y + r.height / 2});
}

}  // namespace sahm::ui
