/*
 * Checks the object tree (lookup by path, sibling order, component queries, changes of parent) and
 * the arithmetic that turns anchors, pivot and offsets into a rectangle. No frame is stepped here,
 * so each change must show at once. As no layout runs either, the reparenting tests write world
 * rectangles by hand with place, and placeOnCanvas works out where an object would be drawn before
 * and after the move.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

namespace sahm {
namespace {

// Carries no behaviour; it gives the queries a component type to look for.
struct Mark : ComponentOf<Mark> {};

TEST(Hierarchy, find_walks_a_name_path_through_active_and_inactive_children) {
    Engine engine;
    GameObject& canvas = engine.create("Canvas");
    GameObject& panel = canvas.addChild("Panel");
    panel.SetActive(false);
    GameObject& button = panel.addChild("Button");
    struct Case {
        const char* path;
        GameObject* expected;
    };
    // A path starts at the direct children of the object it is asked on, so "Button" alone fails
    // although a grandchild has that name. An empty path or an empty segment matches nothing, not
    // the object itself.
    for (const Case& c : {Case{"Panel/Button", &button}, Case{"Panel", &panel}, Case{"Panel/Missing", nullptr},
                          Case{"Button", nullptr}, Case{"", nullptr}, Case{"Panel//Button", nullptr}})
        EXPECT_EQ(canvas.Find(c.path), c.expected) << c.path;
    // Asked on the engine, the path begins with the name of a root object, and a leading slash is
    // accepted.
    EXPECT_EQ(engine.Find("Canvas/Panel/Button"), &button);
    EXPECT_EQ(engine.Find("/Canvas"), &canvas);
}

TEST(Hierarchy, children_keep_their_order_and_sibling_moves_reorder_them) {
    Engine engine;
    GameObject& list = engine.create("List");
    for (const char* n : {"a", "b", "c"}) list.addChild(n);
    auto names = [&] {
        std::string s;
        for (size_t i = 0; i < list.childCount(); ++i) s += list.child(i)->name;
        return s;
    };
    EXPECT_EQ(names(), "abc");
    list.child(2)->SetAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    list.child(0)->SetAsLastSibling();
    EXPECT_EQ(names(), "abc");
    // The index is the place the object ends up in: "a" leaves b, c behind and goes in at 1, which
    // gives "bac".
    list.child(0)->SetSiblingIndex(1);
    EXPECT_EQ(names(), "bac");
    EXPECT_EQ(list.child(1)->siblingIndex(), 1u);
    // An index past the end yields null rather than an error, so callers have to check.
    EXPECT_EQ(list.child(9), nullptr);
}

TEST(Hierarchy, component_queries_skip_inactive_objects_unless_asked) {
    Engine engine;
    GameObject& root = engine.create("root");
    root.addChild("on").AddComponent<Mark>();
    GameObject& off = root.addChild("off");
    off.SetActive(false);
    // This child's own flag is still on; it counts as inactive because its parent is off.
    off.addChild("deep").AddComponent<Mark>();
    EXPECT_EQ(root.GetComponentsInChildren<Mark>().size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Mark>(true).size(), 2u);
    EXPECT_EQ(off.GetComponentInChildren<Mark>(), nullptr);
    EXPECT_NE(off.GetComponentInChildren<Mark>(true), nullptr);
    // The upward search starts at the object itself, so the component on "deep" is the match, and
    // it needs no flag although the object is inactive.
    EXPECT_EQ(root.Find("off/deep")->GetComponentInParent<Mark>(), root.Find("off/deep")->GetComponent<Mark>());
}

TEST(Hierarchy, set_parent_refuses_a_move_under_its_own_descendant) {
    Engine engine;
    GameObject& top = engine.create("top");
    GameObject& below = top.addChild("below");
    LogCapture log;
    // Accepting this would close a loop with no root, so the call has to leave both parent links
    // as they were.
    top.SetParent(below);
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(below.parent(), &top);
    EXPECT_TRUE(log.contains("its own descendant"));
}

// What layout does with one object: its rectangle in the parent, scaled about
// its pivot, then carried into the canvas by the parent's placement.
Rect placeOnCanvas(const RectTransform& t, const RectTransform& parent) {
    // The world rectangle already includes the parent's scale, while anchors and offsets are in
    // the parent's own units, hence the division. Neither component of the scale may be zero.
    Vec2 parentSize{parent.worldRect.width / parent.worldScale.x, parent.worldRect.height / parent.worldScale.y};
    Rect local = t.rectIn(parentSize);
    // The pivot is the point that stays put under scaling. With pivot 0.25, a width of 40 at scale
    // 2 becomes 80 and reaches 20 to the left of the pivot instead of 10.
    float pivotX = local.x + t.pivot.x * local.width, pivotY = local.y + t.pivot.y * local.height;
    float w = local.width * t.localScale.x, h = local.height * t.localScale.y;
    Rect world;
    world.width = w * parent.worldScale.x;
    world.height = h * parent.worldScale.y;
    world.x = parent.worldRect.x + (pivotX - t.pivot.x * w) * parent.worldScale.x;
    world.y = parent.worldRect.y + (pivotY - t.pivot.y * h) * parent.worldScale.y;
    return world;
}

// Fills in by hand the world placement that the tests need without a layout pass.
void place(RectTransform& t, Rect world, Vec2 scale) {
    t.worldRect = world;
    t.worldScale = scale;
    t.placed = true;
}

TEST(Hierarchy, set_parent_keeping_the_world_position_leaves_the_object_where_it_was_drawn) {
    for (bool stretched : {false, true}) {
        Engine engine;
        GameObject& from = engine.create("from");
        GameObject& to = engine.create("to");
        GameObject& item = from.addChild("item");
        place(from.transform, {0, 0, 400, 400}, {1, 1});
        place(to.transform, {100, 300, 500, 250}, {0.5f, 0.5f});  // 1000 x 500 before its scale
        RectTransform& t = item.transform;
        // Stretched anchors make the size depend on the parent: 0.8 of its width is 320 in "from"
        // but 800 in "to", so keeping the drawn size takes more than a new position.
        if (stretched) {
            t.anchorMin = {0.1f, 0.2f};
            t.anchorMax = {0.9f, 0.6f};
        }
        t.pivot = {0.25f, 0.75f};
        t.anchoredPosition = {30, -40};
        t.sizeDelta = {50, 20};
        t.localScale = {2, 2};
        Rect before = placeOnCanvas(t, from.transform);
        place(t, before, {2, 2});

        item.SetParent(to, true);
        Rect after = placeOnCanvas(t, to.transform);
        EXPECT_NEAR(after.x, before.x, 1e-3) << stretched;
        EXPECT_NEAR(after.y, before.y, 1e-3) << stretched;
        EXPECT_NEAR(after.width, before.width, 1e-3) << stretched;
        EXPECT_NEAR(after.height, before.height, 1e-3) << stretched;
        EXPECT_EQ(item.parent(), &to);
    }
}

TEST(Hierarchy, set_parent_without_keeping_leaves_the_local_values_alone) {
    Engine engine;
    GameObject& a = engine.create("a");
    GameObject& b = engine.create("b");
    GameObject& item = a.addChild("item");
    // The parents lie 500 apart, so a move that kept the world position would have to change the
    // anchored one.
    place(a.transform, {0, 0, 100, 100}, {1, 1});
    place(b.transform, {500, 500, 100, 100}, {1, 1});
    place(item.transform, {10, 10, 20, 20}, {1, 1});
    item.transform.anchoredPosition = {7, 8};
    item.SetParent(b, false);
    EXPECT_EQ(item.transform.anchoredPosition, (Vec2{7, 8}));
}

TEST(RectTransforms, the_rectangle_follows_anchors_pivot_and_offsets) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    const Vec2 parent{200, 100};
    // The size adds to the span between the anchors: in the stretched case 200 - 20 gives 180.
    // When the anchors meet it is the size itself, so the centred case puts 40 x 20 around (100,
    // 50) and starts at (80, 40). Y grows upwards, so the top strip hangs from 100 down to 70.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {80, 40, 40, 20}},
        {"lower-left pivot", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {40, 20}, {10, 5, 40, 20}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {10, 5, 180, 90}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {0, 70, 200, 30}},
    };
    for (const Case& c : cases) {
        RectTransform t;
        t.anchorMin = c.anchorMin;
        t.anchorMax = c.anchorMax;
        t.pivot = c.pivot;
        t.anchoredPosition = c.position;
        t.sizeDelta = c.size;
        EXPECT_EQ(t.rectIn(parent), c.expected) << c.name;
    }
    RectTransform strip;
    strip.anchorMin = {0, 0.5f};
    strip.anchorMax = {1, 0.5f};
    // The size passed is the final one, whatever the anchors. Across, they already span 200, so
    // the stored delta has to be 840; vertically they meet, and the delta is the full 1248.
    strip.setSize({1040, 1248}, parent);
    EXPECT_EQ(strip.rectIn(parent).width, 1040);
    EXPECT_EQ(strip.rectIn(parent).height, 1248);
}

}  // namespace
}  // namespace sahm
