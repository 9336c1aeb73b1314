/*
 * Checks the conversion between window pixels and canvas units in both directions. Letterbox
 * scales the canvas evenly until it fits the window and centres it, and toWindow and toCanvas work
 * from that area, turning y over. canvasPointAt also refuses points on the bars, and canvasFor
 * chooses a canvas size to suit the window. The two-argument constructor works with a canvas of
 * 1080 by 1920.
 */
#include "app/Letterbox.h"

#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

using namespace sahm;
using namespace sahm::app;

TEST(Letterbox, canvas_fills_a_window_of_its_own_shape_and_leaves_bars_on_other_shapes) {
    struct Case {
        int width, height;
        PixelRect area;
    };
    // The tighter side sets the scale. For 1280x960 it is the height: 960 / 1920 = 0.5, so the
    // canvas is 540 wide and each bar (1280 - 540) / 2 = 370.
    for (Case c : {Case{540, 960, {0, 0, 540, 960}},       // the default window, no bars
                   Case{1280, 960, {370, 0, 540, 960}},    // wide: bars left and right
                   Case{540, 1200, {0, 120, 540, 960}},    // tall: bars above and below
                   Case{2160, 3840, {0, 0, 2160, 3840}}}) {  // a high-density screen
        const PixelRect a = Letterbox(c.width, c.height).canvasArea();
        EXPECT_FLOAT_EQ(a.x, c.area.x) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(a.y, c.area.y) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(a.width, c.area.width) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(a.height, c.area.height) << c.width << "x" << c.height;
    }
}

TEST(Letterbox, canvas_y_points_up_and_window_y_points_down) {
    const Letterbox box(1280, 960);
    struct Case {
        Vec2 canvas, window;
    };
    // At scale 0.5 with a bar of 370, canvas (100, 1820) lands on x = 370 + 50 = 420 and y = 960 -
    // 910 = 50.
    for (Case c : {Case{{0, 0}, {370, 960}}, Case{{1080, 1920}, {910, 0}}, Case{{540, 960}, {640, 480}},
                   Case{{100, 1820}, {420, 50}}}) {
        const Vec2 w = box.toWindow(c.canvas);
        EXPECT_FLOAT_EQ(w.x, c.window.x);
        EXPECT_FLOAT_EQ(w.y, c.window.y);
        const Vec2 back = box.toCanvas(w);
        EXPECT_NEAR(back.x, c.canvas.x, 1e-3);
        EXPECT_NEAR(back.y, c.canvas.y, 1e-3);
    }
    // A canvas rectangle is given by its lower-left corner, a window one by its top-left.
    const PixelRect r = box.toWindow(Rect{100, 100, 200, 400});
    EXPECT_FLOAT_EQ(r.x, 420);
    // The window wants the top edge, which is canvas y 100 + 400 = 500, or 250 pixels up from the
    // bottom.
    EXPECT_FLOAT_EQ(r.y, 960 - 250);
    EXPECT_FLOAT_EQ(r.width, 100);
    EXPECT_FLOAT_EQ(r.height, 200);
}

TEST(Letterbox, a_point_on_a_bar_is_on_no_canvas_point) {
    const Letterbox box(1280, 960);
    EXPECT_FALSE(box.canvasPointAt({100, 480}));
    EXPECT_FALSE(box.canvasPointAt({1200, 480}));
    // The left and top edges belong to the canvas, so its corner is a hit.
    const auto inside = box.canvasPointAt({370, 0});
    ASSERT_TRUE(inside);
    EXPECT_FLOAT_EQ(inside->x, 0);
    EXPECT_FLOAT_EQ(inside->y, 1920);
}

TEST(Letterbox, a_landscape_window_gets_a_canvas_as_wide_as_itself_and_a_portrait_one_the_reference) {
    // A window narrower than the reference shape keeps the reference canvas and so gets bars above
    // and below.
    EXPECT_EQ(Letterbox::canvasFor(540, 960), (Vec2{1080, 1920}));
    EXPECT_EQ(Letterbox::canvasFor(540, 1200), (Vec2{1080, 1920}));
    const Vec2 wide = Letterbox::canvasFor(1280, 720);
    EXPECT_FLOAT_EQ(wide.y, 1920);
    EXPECT_FLOAT_EQ(wide.x, 1920.0f * 1280 / 720);
    // Such a canvas fills its window: no bars.
    const PixelRect a = Letterbox(1280, 720, wide).canvasArea();
    EXPECT_NEAR(a.x, 0, 1e-3);
    EXPECT_NEAR(a.width, 1280, 1e-3);
    EXPECT_NEAR(Letterbox(1280, 720, wide).toCanvas({1280, 0}).x, wide.x, 1e-2);
}

TEST(Letterbox, a_portrait_window_wider_than_a_phone_gets_a_canvas_as_wide_as_itself_and_stays_a_phone_layout) {
    // The height stays 1920 and the width follows the window: 1920 * 800 / 960 = 1600.
    const Vec2 canvas = Letterbox::canvasFor(800, 960);
    EXPECT_FLOAT_EQ(canvas.y, 1920);
    EXPECT_FLOAT_EQ(canvas.x, 1600);
    const PixelRect a = Letterbox(800, 960, canvas).canvasArea();
    EXPECT_NEAR(a.x, 0, 1e-3);
    EXPECT_NEAR(a.width, 800, 1e-3);
    EXPECT_FALSE(ui::wideCanvas(canvas)) << "not a landscape layout";
    // This canvas is about 2133 by 1920, wider than tall; the square window below gives 1920 by
    // 1920, which does not count as wide.
    EXPECT_TRUE(ui::wideCanvas(Letterbox::canvasFor(1000, 900)));
    EXPECT_FALSE(ui::wideCanvas(Letterbox::canvasFor(900, 900))) << "a square window is no landscape";
}
