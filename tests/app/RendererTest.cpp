/*
 * Checks the game's renderer by drawing small scenes into memory and comparing pixels. Each test
 * hangs images, texts, masks or animators on a navy canvas, and Offscreen::draw lays them out,
 * draws them and reads the frame back for at, atCanvas and boxOf to sample. Those see the last
 * frame read, so a changed object shows only after another draw. The canvas is 1080 by 1920 units
 * with y going up, so a 540 by 960 window has two units to a pixel.
 */
#include "app/Offscreen.h"
#include "app/FontFiles.h"
#include "app/Renderer.h"
#include "app/Screenshot.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Media.h"
#include "support/Boxes.h"
#include "support/TempFolder.h"

#include <SDL_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace sahm;
using namespace sahm::app;

namespace {

using test::makeBox;

// An Image without a sprite is drawn as a plain rectangle of its colour, so this gives the tests a
// known colour wherever nothing else covers the canvas.
GameObject& makeCanvas(Engine& engine, Color background) {
    GameObject& canvas = test::makeCanvas(engine);
    canvas.AddComponent<Image>().color = background;
    return canvas;
}

// Placed by its centre.
GameObject& makeCentred(GameObject& parent, const char* name, Vec2 centre, Vec2 size) {
    GameObject& box = parent.addChild(name);
    // With both anchors on the parent's lower left corner, the position is measured from there and
    // sizeDelta is the whole size. The pivot keeps its default, the middle, which is what makes
    // the position the box's centre.
    box.transform.anchorMin = box.transform.anchorMax = {0, 0};
    box.transform.anchoredPosition = centre;
    box.transform.sizeDelta = size;
    return box;
}

Image& paint(GameObject& object, Color colour) {
    Image& image = object.AddComponent<Image>();
    image.color = colour;
    return image;
}

// Red, green / blue, white: top row first.
std::shared_ptr<const Picture> quadrants() {
    auto picture = std::make_shared<Picture>();
    picture->name = "quadrants";
    picture->width = picture->height = 2;
    picture->pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return picture;
}

const Rgba kNavy{0, 0, 128, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255};
// kNavy in the engine's 0 to 1 range: 128 / 255 is drawn as byte 128, so the two can be compared.
const Color navy{0, 0, 128 / 255.0f, 1};

// SDL_ttf runs for the whole suite. It has to start before fonts are opened and stop after they
// are closed; the tests keep each Offscreen as a local, so none outlives its test.
class RendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

}  // namespace

// At 960 pixels high the scale is 0.5 and the canvas is 540 wide, which leaves a bar of (1280 -
// 540) / 2 = 370 pixels on each side. Column 371 is therefore just inside the canvas.
TEST_F(RendererTest, pictures_and_colours_land_where_the_letterbox_puts_the_canvas) {
    Offscreen screen(1280, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    paint(makeBox(canvas, "Red", {100, 100, 200, 200}), Color{1, 0, 0, 1});
    makeBox(canvas, "Picture", {400, 1500, 200, 200}).AddComponent<Image>().sprite = quadrants();
    // A negative scale mirrors the picture.
    GameObject& mirrored = makeBox(canvas, "Mirrored", {800, 1500, 200, 200});
    // The box flips about its left edge at x = 800, so it covers 600 to 800 instead of 800 to
    // 1000. It is sampled at 650 and 750, where green now stands left of red.
    mirrored.transform.localScale = {-1, 1};
    mirrored.AddComponent<Image>().sprite = quadrants();
    // A fade multiplies down the tree.
    GameObject& faded = makeBox(canvas, "Faded", {700, 100, 200, 200});
    faded.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& white = faded.addChild("White");
    white.transform.anchorMin = {0, 0};
    white.transform.anchorMax = {1, 1};
    white.transform.sizeDelta = {0, 0};
    paint(white, Color::white());
    // Hidden things stay hidden.
    makeBox(canvas, "Off", {100, 600, 200, 200}).SetActive(false);
    paint(*canvas.Find("Off"), Color{1, 0, 1, 1});
    paint(makeBox(canvas, "Disabled", {400, 600, 200, 200}), Color{1, 0, 1, 1}).setEnabled(false);

    // Counts the background, Red, Picture, Mirrored and White. Faded has no image of its own, and
    // the inactive box and the disabled image are left out.
    EXPECT_EQ(screen.draw(engine), 5);
    EXPECT_TRUE(near(screen.at(100, 480), kBlack)) << "left bar";
    EXPECT_TRUE(near(screen.at(1200, 480), kBlack)) << "right bar";
    EXPECT_TRUE(near(screen.at(371, 480), kNavy)) << "canvas edge";
    // The middle of the red box worked out by hand: 370 + 200 / 2 = 470 across, 960 - 200 / 2 =
    // 860 down. The next check gets the same pixel through the letterbox.
    EXPECT_TRUE(near(screen.at(470, 860), kRed)) << screen.at(470, 860);
    EXPECT_TRUE(near(screen.atCanvas({200, 200}), kRed));
    EXPECT_TRUE(near(screen.atCanvas({350, 200}), kNavy));

    // Quadrant centres: top row red, green; bottom row blue, white.
    EXPECT_TRUE(near(screen.atCanvas({450, 1650}), kRed, 8)) << screen.atCanvas({450, 1650});
    EXPECT_TRUE(near(screen.atCanvas({550, 1650}), kGreen, 8));
    EXPECT_TRUE(near(screen.atCanvas({450, 1550}), kBlue, 8));
    EXPECT_TRUE(near(screen.atCanvas({550, 1550}), kWhite, 8));
    EXPECT_TRUE(near(screen.atCanvas({650, 1650}), kGreen, 8)) << screen.atCanvas({650, 1650});
    EXPECT_TRUE(near(screen.atCanvas({750, 1650}), kRed, 8));

    // White at half strength over navy: 255 * 0.5 = 128 for red and green, 255 * 0.5 + 128 * 0.5 =
    // 192 for blue. The alpha comes from the parent.
    EXPECT_TRUE(near(screen.atCanvas({800, 200}), Rgba{128, 128, 192, 255}, 4)) << screen.atCanvas({800, 200});
    EXPECT_TRUE(near(screen.atCanvas({200, 700}), kNavy));
    EXPECT_TRUE(near(screen.atCanvas({500, 700}), kNavy));
}

TEST_F(RendererTest, turned_objects_turn_about_their_pivot_and_carry_their_children) {
    Offscreen screen(540, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    GameObject& bar = makeCentred(canvas, "Bar", {540, 960}, {400, 40});
    // Upright, the bar covers 520 to 560 across and 760 to 1160 up. The point (700, 960) would be
    // red only if it still lay flat.
    bar.transform.localRotation = 90;
    paint(bar, Color{1, 0, 0, 1});
    // Turning a quarter counter-clockwise takes a child on the right to the top.
    GameObject& hub = makeCentred(canvas, "Hub", {540, 400}, {10, 10});
    // The hub draws nothing and only hands down its rotation: the arm's offset (300, 0) becomes
    // (0, 300), moving its centre from (840, 400) to (540, 700).
    hub.transform.localRotation = 90;
    GameObject& arm = hub.addChild("Arm");
    arm.transform.anchoredPosition = {300, 0};
    arm.transform.sizeDelta = {60, 60};
    paint(arm, Color{0, 1, 0, 1});

    screen.draw(engine);
    EXPECT_TRUE(near(screen.atCanvas({540, 1120}), kRed)) << "the bar stands upright";
    EXPECT_TRUE(near(screen.atCanvas({700, 960}), kNavy)) << "and no longer lies flat";
    EXPECT_TRUE(near(screen.atCanvas({540, 700}), kGreen)) << screen.atCanvas({540, 700});
    EXPECT_TRUE(near(screen.atCanvas({840, 400}), kNavy));
}

TEST_F(RendererTest, masks_and_scroll_views_clip_what_is_drawn_inside_them) {
    Offscreen screen(540, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    GameObject& mask = makeBox(canvas, "Mask", {100, 100, 400, 400});
    // The mask ends at 500 both ways while its child reaches 900, so (700, 300) and (300, 700) are
    // inside the child but outside the mask.
    mask.AddComponent<RectMask>();
    paint(makeBox(mask, "Big", {0, 0, 800, 800}), Color{1, 0, 0, 1});
    // A viewport of no size shows nothing at all (SDL would take an empty clip
    // rectangle for no clipping).
    GameObject& closed = makeBox(canvas, "Closed", {100, 1000, 0, 0});
    closed.AddComponent<ScrollRect>();
    // Without clipping this would cover 100 to 900 across and 1000 to 1800 up, including the
    // sampled point (400, 1300).
    paint(makeBox(closed, "Hidden", {0, 0, 800, 800}), Color{0, 1, 0, 1});

    screen.draw(engine);
    EXPECT_TRUE(near(screen.atCanvas({300, 300}), kRed)) << screen.atCanvas({300, 300});
    EXPECT_TRUE(near(screen.atCanvas({700, 300}), kNavy)) << "cut at the mask's right edge";
    EXPECT_TRUE(near(screen.atCanvas({300, 700}), kNavy)) << "cut at the mask's top edge";
    EXPECT_TRUE(near(screen.atCanvas({400, 1300}), kNavy)) << screen.atCanvas({400, 1300});
}

TEST_F(RendererTest, texts_draw_in_their_colour_at_their_alignment_inside_their_rectangle) {
    struct Case {
        TextAnchor anchor;
        int column;  // -1 at the left edge, 0 centred, 1 at the right edge
        int row;     // 1 at the top, 0 in the middle, -1 at the bottom
    };
    const Rect area{90, 1000, 900, 600};
    for (Case c : {Case{TextAnchor::UpperLeft, -1, 1}, Case{TextAnchor::MiddleCenter, 0, 0},
                   Case{TextAnchor::LowerRight, 1, -1}}) {
        Offscreen screen(540, 960);
        Engine engine;
        GameObject& canvas = makeCanvas(engine, navy);
        Text& text = makeBox(canvas, "Title", area).AddComponent<Text>();
        text.text = shape("سهم");
        text.font = "Amiri";
        text.fontSize = 160;
        text.alignment = c.anchor;
        text.color = Color{1, 1, 0, 1};
        screen.draw(engine);

        const Rect box = screen.boxOf(kYellow);
        // An empty box has width -1 and no real position, so the gaps below would mean nothing.
        ASSERT_GT(box.width, 100) << "the text is drawn";
        EXPECT_GE(box.x, area.x - 2);
        EXPECT_LE(box.x + box.width, area.x + area.width + 2);
        EXPECT_LE(box.width, area.width / 2) << "one short word";
        const float leftGap = box.x - area.x, rightGap = area.x + area.width - (box.x + box.width);
        const float bottomGap = box.y - area.y, topGap = area.y + area.height - (box.y + box.height);
        // Positive: the text keeps to the left; negative: to the right.
        const float leftward = rightGap - leftGap, upward = bottomGap - topGap;
        // The minus is there because column is -1 at the left, where leftward is positive. The
        // word takes at most 450 of the 900 units; flush with one edge, the 450 or more left over
        // lie almost wholly on the other side, well above 300.
        if (c.column == 0) EXPECT_NEAR(leftward, 0, 20);
        else EXPECT_GT(leftward * -c.column, 300) << leftGap << " " << rightGap;
        // Glyphs sit inside the height of their line, low in Amiri's tall one, so
        // a centred word is only roughly centred.
        if (c.row == 0) EXPECT_NEAR(upward, 0, 150);
        else EXPECT_GT(upward * c.row, 150) << bottomGap << " " << topGap;
    }
}

TEST_F(RendererTest, best_fit_shrinks_a_text_into_its_rectangle_and_wrapping_stacks_its_lines) {
    const Rect area{340, 900, 400, 120};
    // Measures the white pixels, not the rectangle, so that spilling over shows. The tolerance of
    // 90 takes in soft glyph edges but not navy, whose nearest channel, blue, is 127 away.
    auto draw = [&](bool bestFit, const char* words) {
        Offscreen screen(540, 960);
        Engine engine;
        GameObject& canvas = makeCanvas(engine, navy);
        Text& text = makeBox(canvas, "Label", area).AddComponent<Text>();
        text.text = words;
        text.font = "DejaVu Sans";
        text.fontSize = 120;
        text.bestFit = bestFit;
        text.color = Color::white();
        screen.draw(engine);
        return screen.boxOf(kWhite, 90);
    };
    const Rect overflowing = draw(false, "OVERFLOWING");
    EXPECT_GT(overflowing.width, area.width + 100);
    const Rect fitted = draw(true, "OVERFLOWING");
    EXPECT_GT(fitted.width, area.width / 2);
    EXPECT_GE(fitted.x, area.x - 2);
    EXPECT_LE(fitted.x + fitted.width, area.x + area.width + 2);
    EXPECT_GE(fitted.y, area.y - 2);
    EXPECT_LE(fitted.y + fitted.height, area.y + area.height + 2);

    const Rect wrapped = draw(false, "AB CD EF");
    EXPECT_LE(wrapped.width, area.width + 2);
    // The bound is 144 units, more than the rectangle's 120: without best fit the lines keep their
    // size and run past its height uncut.
    EXPECT_GT(wrapped.height, 2 * 120 * 0.6) << "three lines stacked";
}

TEST_F(RendererTest, texts_of_one_font_at_many_sizes_in_one_frame_each_keep_their_own_size) {
    // A best-fit text tries many sizes of the font that the plain text beside it
    // uses at one size; whichever is drawn first, each looks as it does alone.
    const Rect fitArea{100, 1500, 300, 80}, plainArea{100, 600, 880, 400};
    auto draw = [&](bool fitted, bool plain, bool fittedFirst) {
        Offscreen screen(540, 960);
        Engine engine;
        GameObject& canvas = makeCanvas(engine, navy);
        auto add = [&](const char* name, const Rect& area, Color colour, bool bestFit) {
            Text& text = makeBox(canvas, name, area).AddComponent<Text>();
            text.text = "OVERFLOWING";
            text.font = "DejaVu Sans";
            text.fontSize = bestFit ? 200 : 70;
            text.bestFit = bestFit;
            text.color = colour;
        };
        // Two passes set the order of the children. With fittedFirst, the first pass adds Fitted
        // and the second Plain; without it, the first adds Plain, since true != false, and the
        // second Fitted.
        for (bool first : {true, false}) {
            if (fitted && first == fittedFirst) add("Fitted", fitArea, Color{1, 0, 0, 1}, true);
            if (plain && first != fittedFirst) add("Plain", plainArea, Color::white(), false);
        }
        screen.draw(engine);
        return std::pair{screen.boxOf(kRed, 90), screen.boxOf(kWhite, 90)};
    };
    const Rect fittedAlone = draw(true, false, true).first, plainAlone = draw(false, true, true).second;
    ASSERT_GT(fittedAlone.width, 0);
    ASSERT_GT(plainAlone.width, 0);
    for (bool fittedFirst : {true, false}) {
        const auto [fitted, plain] = draw(true, true, fittedFirst);
        for (auto [drawn, alone] : {std::pair{fitted, fittedAlone}, std::pair{plain, plainAlone}}) {
            // Boxes grow in steps of one window pixel, 2 units, so a tolerance of 1 demands the
            // same number of pixels.
            EXPECT_NEAR(drawn.width, alone.width, 1) << (fittedFirst ? "fitted first" : "plain first");
            EXPECT_NEAR(drawn.height, alone.height, 1) << (fittedFirst ? "fitted first" : "plain first");
        }
    }
}

TEST_F(RendererTest, a_text_keeps_its_texture_while_only_its_colour_changes) {
    Offscreen screen(540, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    Text& letter = makeBox(canvas, "Cell", {440, 860, 200, 200}).AddComponent<Text>();
    letter.text = shape("ب");
    letter.fontSize = 150;
    letter.color = Color::grey();
    screen.draw(engine);
    EXPECT_EQ(screen.renderer().cachedTextTextures(), 1u);
    EXPECT_GT(screen.boxOf({128, 128, 128, 255}, 10).width, 20);

    letter.color = Color{1, 1, 0, 1};  // judged correct
    screen.draw(engine);
    // Still one, because the colour is applied when the texture is drawn and is no part of what
    // tells cached textures apart.
    EXPECT_EQ(screen.renderer().cachedTextTextures(), 1u);
    EXPECT_GT(screen.boxOf(kYellow, 10).width, 20);
    // A negative width means no grey pixel is left. Yellow's soft edges do not pass for grey:
    // halfway over navy they are (128, 128, 64), 64 off in blue.
    EXPECT_LT(screen.boxOf({128, 128, 128, 255}, 10).width, 0);

    letter.text = shape("ت");
    screen.draw(engine);
    EXPECT_EQ(screen.renderer().cachedTextTextures(), 2u);
    // Calls the renderer directly, skipping layout and the reading back of pixels: nothing has
    // moved, and drawing frames without the old letter is enough to have its texture dropped.
    for (int frame = 0; frame < 150; ++frame) screen.renderer().draw(engine);
    EXPECT_EQ(screen.renderer().cachedTextTextures(), 1u) << "the old letter's texture is given back";
}

TEST_F(RendererTest, a_broken_picture_is_drawn_as_its_colour_with_one_line_in_the_log) {
    Offscreen screen(540, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    auto broken = std::make_shared<Picture>();
    broken->name = "arrow/L1";
    broken->width = 4;
    broken->height = 4;
    // A 4 by 4 picture needs 4 * 4 * 4 = 64 bytes, so reading these 10 by the stated size would
    // run past their end.
    broken->pixels.assign(10, 255);
    Image& image = makeBox(canvas, "Arrow", {100, 100, 200, 200}).AddComponent<Image>();
    image.sprite = broken;
    image.color = Color{0, 1, 0, 1};
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) screen.draw(engine);
    EXPECT_TRUE(near(screen.atCanvas({200, 200}), kGreen));
    EXPECT_EQ(log.count("picture \"arrow/L1\" is 4x4 but holds 10 bytes"), 1u);

    // A new picture is drawn anew, not taken for the one it replaces.
    image.sprite = quadrants();
    // White again, so that the green of the broken picture plays no part: (150, 250) is in the
    // upper left quarter of the box, the red one.
    image.color = Color::white();
    screen.draw(engine);
    EXPECT_TRUE(near(screen.atCanvas({150, 250}), kRed, 8)) << screen.atCanvas({150, 250});
}

TEST_F(RendererTest, a_screen_capture_draws_the_objects_again_at_twice_the_size) {
    Offscreen screen(540, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    paint(makeBox(canvas, "Red", {100, 100, 200, 200}), Color{1, 0, 0, 1});
    screen.draw(engine);
    test::TempFolder folder;
    ASSERT_TRUE(captureScreenshot(screen.sdl(), screen.renderer(), engine, folder.file("screenshot.png"), 2));

    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> saved(IMG_Load(folder.file("screenshot.png").c_str()),
                                                                   SDL_FreeSurface);
    ASSERT_TRUE(saved) << IMG_GetError();
    ASSERT_EQ(saved->w, 1080);
    ASSERT_EQ(saved->h, 1920);
    // The loaded file may have another pixel layout; this one gives the r, g, b, a bytes that the
    // lambda reads. The lambda holds the bare pointer and must not be called once it is freed.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(saved.get(), SDL_PIXELFORMAT_RGBA32, 0);
    auto pixel = [rgba](int x, int y) {
        const auto* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    // At twice the size, canvas units are window pixels.
    EXPECT_TRUE(near(pixel(200, 1920 - 200), kRed)) << pixel(200, 1920 - 200);
    EXPECT_TRUE(near(pixel(400, 1920 - 200), kNavy));
    SDL_FreeSurface(rgba);
    // The window's own frame is left as it was drawn.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> window(readFrame(screen.sdl()), SDL_FreeSurface);
    ASSERT_EQ(window->w, 540);
    // Read anew from the window, since the frame kept by draw dates from before the capture.
    // Canvas (200, 200) is at 200 / 2 = 100 across and 960 - 200 / 2 = 860 down.
    const auto* p = static_cast<const Uint8*>(window->pixels) + 860 * window->pitch + 100 * 4;
    EXPECT_TRUE(near(Rgba{p[0], p[1], p[2], p[3]}, kRed));
}

TEST_F(RendererTest, glyphs_missing_from_a_font_come_from_the_fallback_font) {
    // Noto Naskh Arabic has no "%": the score texts of the stage list need it.
    auto boxIn = [](const char* font, const char* words) {
        Offscreen screen(540, 960);
        Engine engine;
        GameObject& canvas = makeCanvas(engine, navy);
        Text& text = makeBox(canvas, "Score", {40, 800, 1000, 300}).AddComponent<Text>();
        text.text = words;
        text.font = font;
        text.fontSize = 100;
        text.alignment = TextAnchor::MiddleLeft;
        screen.draw(engine);
        return screen.boxOf(kWhite, 90);
    };
    const Rect fromFallback = boxIn("Noto Naskh Arabic", "%%%%");
    const Rect inDejaVu = boxIn("DejaVu Sans", "%%%%");
    // Needed before the comparison: if neither font drew anything, two empty boxes would agree and
    // the test would pass.
    ASSERT_GT(inDejaVu.width, 100);
    EXPECT_NEAR(fromFallback.width, inDejaVu.width, 2);
    EXPECT_NEAR(fromFallback.height, inDejaVu.height, 2);
    // Mixed with letters the font has, the line still holds every glyph.
    EXPECT_GT(boxIn("Noto Naskh Arabic", shape("نسبة 50%").c_str()).width,
              boxIn("Noto Naskh Arabic", shape("نسبة 50").c_str()).width + 20);
}

TEST_F(RendererTest, animators_move_what_is_drawn_and_leave_the_objects_alone) {
    Offscreen screen(540, 960);
    Engine engine;
    GameObject& canvas = makeCanvas(engine, navy);
    GameObject& spinner = makeCentred(canvas, "Waiting", {540, 1400}, {400, 40});
    paint(spinner, Color{1, 0, 0, 1});
    spinner.AddComponent<Animator>().Play("spin");
    GameObject& pulsing = makeCentred(canvas, "Next", {540, 600}, {200, 200});
    paint(pulsing, Color{0, 1, 0, 1});
    Animator& pulse = pulsing.AddComponent<Animator>();
    pulse.Play("pulse");
    GameObject& odd = makeCentred(canvas, "Odd", {200, 200}, {100, 100});
    paint(odd, Color::white());
    odd.AddComponent<Animator>().Play("wobble");

    // Starts after the Play calls, so the one line counted at the end comes from stepping or
    // drawing, and is not repeated over the three draws.
    LogCapture log;
    engine.step(0.25);  // a quarter turn; the pulse halfway up
    screen.draw(engine);
    EXPECT_TRUE(near(screen.atCanvas({540, 1560}), kRed)) << "the spinner stands upright";
    EXPECT_TRUE(near(screen.atCanvas({700, 1400}), kNavy));
    EXPECT_EQ(spinner.transform.localRotation, 0) << "drawn turned, not turned";
    // The pulse scales the 200 units by 1.04 here and by 1.08 at half a second, giving 208 and
    // 216; a tolerance of 3 keeps them apart.
    EXPECT_NEAR(screen.boxOf(kGreen, 10).width, 208, 3);

    engine.step(0.25);  // the pulse at its widest
    screen.draw(engine);
    EXPECT_NEAR(screen.boxOf(kGreen, 10).width, 216, 3);
    // Disabling takes effect at the next draw without another step, and the box is back at its own
    // size.
    pulse.setEnabled(false);
    screen.draw(engine);
    EXPECT_NEAR(screen.boxOf(kGreen, 10).width, 200, 3);

    EXPECT_NEAR(screen.boxOf(kWhite, 10).width, 100, 3);
    EXPECT_EQ(log.count("no animation named \"wobble\""), 1u);
}
