/*
 * Exercises layout groups, hit testing, controls, sound settings and colour parsing through small
 * scenes built in code. A typical layout or tap test makes its own Engine and canvas, adds boxes
 * and components, calls ui::layout to work out world rectangles, and then compares those
 * rectangles or taps at a point. World y grows upward, so the top row of a grid has the largest y.
 * Handlers report back through local variables captured by reference. The volume and vibration
 * test also installs a HeadlessHost, which records what was played and buzzed, and uses the stored
 * prefs to carry a choice from one Engine to the next.
 */
#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroups.h"
#include "platform/ui/Media.h"
#include "platform/host/HeadlessHost.h"
#include "support/Boxes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sahm;

namespace {

using test::makeBox;
using test::makeCanvas;

// The listener keeps a reference to clicks, so the caller's counter must live at least as long as
// the button can be tapped. It is also the first listener on the button: those a test adds later
// run after it, and RemoveAllListeners drops it with the rest.
Button& makeButton(GameObject& parent, const char* name, Rect r, int& clicks) {
    GameObject& box = makeBox(parent, name, r);
    box.AddComponent<Image>();
    Button& button = box.AddComponent<Button>();
    button.onClick.AddListener([&clicks] { ++clicks; });
    return button;
}

}  // namespace

TEST(GridLayout, board_fills_rows_from_the_upper_right_corner) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    // Three cells of 100 with a gap of 4 need 3 * 104 - 4 = 308, as the last cell has no gap after
    // it. The board therefore fits the grid exactly and the expected positions hold no leftover
    // space.
    GameObject& board = makeBox(canvas, "Board", {0, 0, 3 * 104 - 4, 3 * 104 - 4});
    auto& grid = board.AddComponent<GridLayoutGroup>();
    grid.cellSize = {100, 100};
    grid.spacing = {4, 4};
    grid.startCorner = GridLayoutGroup::Corner::UpperRight;
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 3;
    for (int i = 0; i < 7; ++i) board.addChild("cell" + std::to_string(i));
    ui::layout(engine);

    // With the corner at the upper right, x = 208 - 104 * (index % 3) and y = 208 - 104 * (index /
    // 3). Cell 3 starts the second row, back at x = 208 with y = 104.
    struct Case { int index; float x, y; };
    // Cell 0 is the rightmost of the top row; cell 6 opens a third row.
    for (Case c : {Case{0, 208, 208}, Case{1, 104, 208}, Case{2, 0, 208}, Case{3, 208, 104}, Case{6, 208, 0}}) {
        const Rect& r = board.child(c.index)->transform.worldRect;
        EXPECT_FLOAT_EQ(r.x, c.x) << "cell " << c.index;
        EXPECT_FLOAT_EQ(r.y, c.y) << "cell " << c.index;
        EXPECT_FLOAT_EQ(r.width, 100);
    }
}

TEST(GridLayout, inactive_children_take_no_place_and_scale_shrinks_the_rectangles) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    GameObject& board = makeBox(canvas, "Board", {0, 0, 200, 100});
    board.transform.localScale = {0.5f, 0.5f};
    auto& grid = board.AddComponent<GridLayoutGroup>();
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 2;
    // The hidden child still counts as child(0), so the checks below read a and b as children 1
    // and 2, while the grid gives a the first column.
    board.addChild("hidden").SetActive(false);
    board.addChild("a");
    board.addChild("b");
    ui::layout(engine);
    EXPECT_FLOAT_EQ(board.child(1)->transform.worldRect.x, 0);
    // World sizes carry the board's scale of 0.5: a cell 100 wide in the board's own units is 50
    // wide here, which also puts the second column at 50 and not at 100.
    EXPECT_FLOAT_EQ(board.child(2)->transform.worldRect.x, 50);
    EXPECT_FLOAT_EQ(board.child(2)->transform.worldRect.width, 50);
}

// Counts from a damaged grid: each shape must come out without overflow (UBSan
// builds stop at one) and with every child placed.
TEST(GridLayout, extreme_counts_give_a_shape_without_overflow) {
    const int most = std::numeric_limits<int>::max();
    struct Case {
        GridLayoutGroup::Constraint constraint;
        int count, children, columns, rows;
    };
    // The fixed count is used as given but never below 1, and the other side is the number of
    // children divided by it, rounded up: 12 children in 4 columns make 3 rows, 13 make 4.
    // Rounding up by adding count - 1 before dividing would overflow int in the rows that hold the
    // largest int, so the sum has to be done another way. The smallest int acts as 1 column, hence
    // 5 rows for 5 children.
    const Case cases[] = {
        {GridLayoutGroup::Constraint::FixedColumnCount, most, 3, most, 1},
        {GridLayoutGroup::Constraint::FixedColumnCount, most, most, most, 1},
        {GridLayoutGroup::Constraint::FixedColumnCount, 1, most, 1, most},
        {GridLayoutGroup::Constraint::FixedColumnCount, std::numeric_limits<int>::min(), 5, 1, 5},
        {GridLayoutGroup::Constraint::FixedRowCount, most, 7, 1, most},
        {GridLayoutGroup::Constraint::FixedColumnCount, 4, 12, 4, 3},
        {GridLayoutGroup::Constraint::FixedColumnCount, 4, 13, 4, 4},
    };
    for (const Case& c : cases) {
        // A bare component, attached to no object, is enough here: gridShape gets the child count
        // and the size as arguments and takes the rest from the grid's own fields.
        GridLayoutGroup grid;
        grid.constraint = c.constraint;
        grid.constraintCount = c.count;
        int columns = 0, rows = 0;
        grid.gridShape(c.children, {1080, 1920}, columns, rows);
        EXPECT_EQ(columns, c.columns) << c.count << " " << c.children;
        EXPECT_EQ(rows, c.rows) << c.count << " " << c.children;
    }
    // A flexible grid in a rectangle too wide for an int of cells, or of no number at all.
    for (float width : {3e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        GridLayoutGroup grid;
        grid.constraint = GridLayoutGroup::Constraint::Flexible;
        grid.cellSize = {1, 1};
        int columns = 0, rows = 0;
        // Converting a float that is out of range, infinite or NaN to int is undefined behaviour
        // in C++, so the width must be limited before the cast. Only bounds are checked because no
        // exact shape is promised for such widths.
        grid.gridShape(most, {width, 10}, columns, rows);
        EXPECT_GE(columns, 1);
        EXPECT_LE(columns, most);
        EXPECT_GE(rows, 1);
    }
}

TEST(VerticalLayout, stacks_children_from_the_top_and_the_fitter_grows_the_content) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    // The list starts only 10 high, too small for its rows, so the height read later can only come
    // from the fitter.
    GameObject& list = makeBox(canvas, "List", {0, 1000, 300, 10});
    auto& group = list.AddComponent<VerticalLayoutGroup>();
    group.spacing = 10;
    list.AddComponent<ContentSizeFitter>();
    for (float h : {50.0f, 70.0f}) {
        GameObject& row = list.addChild("row");
        row.AddComponent<LayoutElement>().preferredHeight = h;
    }
    ui::layout(engine);
    // 50 + 10 + 70 = 130. The bottom edge stays at 1000 and the top rises to 1130, so the first
    // row spans 1080 to 1130 and the second 1000 to 1070. The rows set no width of their own and
    // take the list's 300.
    EXPECT_FLOAT_EQ(list.transform.worldRect.height, 130);
    const Rect& first = list.child(0)->transform.worldRect;
    const Rect& second = list.child(1)->transform.worldRect;
    EXPECT_FLOAT_EQ(first.y + first.height, 1130);
    EXPECT_FLOAT_EQ(second.y, 1000);
    EXPECT_FLOAT_EQ(second.width, 300);
}

TEST(HitTest, tap_reaches_the_topmost_active_interactable_control) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    int below = 0, above = 0;
    makeButton(canvas, "Below", {0, 0, 200, 200}, below);
    Button& top = makeButton(canvas, "Above", {100, 100, 200, 200}, above);
    ui::layout(engine);

    // The two buttons overlap between 100 and 200 on both axes. The one added later lies on top
    // and takes the tap at (150, 150) alone, while (50, 50) lies only in the lower one.
    EXPECT_TRUE(ui::tap(engine, {150, 150}));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(ui::tap(engine, {50, 50}));
    EXPECT_EQ(below, 1);

    // A switched-off control still covers what lies under it.
    top.interactable = false;
    // The false result together with the unchanged count shows that the tap is swallowed: it is
    // neither handled nor handed down to the button underneath.
    EXPECT_FALSE(ui::tap(engine, {150, 150}));
    EXPECT_EQ(below, 1);

    // An inactive one does not.
    top.gameObject().SetActive(false);
    EXPECT_TRUE(ui::tap(engine, {150, 150}));
    EXPECT_EQ(below, 2);
    EXPECT_FALSE(ui::tap(engine, {900, 900}));
}

TEST(HitTest, a_text_on_a_button_passes_the_tap_to_the_button) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    int clicks = 0;
    Button& button = makeButton(canvas, "Button", {0, 0, 200, 100}, clicks);
    // The label is as large as the button and lies above it, so it is what a tap meets first. It
    // has no click listener, and the tap has to climb to its parent.
    GameObject& label = makeBox(button.gameObject(), "Label", {0, 0, 200, 100});
    label.AddComponent<Text>().text = "نعم";
    EXPECT_TRUE(ui::tapObject(engine, label));
    EXPECT_EQ(clicks, 1);
}

TEST(HitTest, scroll_view_clips_taps_outside_its_viewport) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    GameObject& view = makeBox(canvas, "Scroll", {0, 0, 100, 100});
    auto& scroll = view.AddComponent<ScrollRect>();
    GameObject& content = makeBox(view, "Content", {0, 0, 400, 400});
    // The view has no separate viewport object, so its own 100 x 100 rectangle is the window onto
    // the 400 x 400 content.
    scroll.content = content;
    int inside = 0, outside = 0;
    makeButton(content, "Inside", {0, 0, 50, 50}, inside);
    makeButton(content, "Outside", {300, 300, 50, 50}, outside);
    ui::layout(engine);
    // The content's top is at the viewport's top (position y = 1), so the
    // "Inside" button, 400 - 50 below the content's top, is out of view.
    scroll.setNormalizedPosition({0, 0});
    ui::layout(engine);
    // At position y = 0 the bottom edges of content and viewport line up, so the first button
    // covers 0 to 50 and is in view. The layout pass after the scroll brings the world rectangles
    // up to date before the taps use them.
    EXPECT_TRUE(ui::tap(engine, {25, 25}));
    EXPECT_EQ(inside, 1);
    EXPECT_FALSE(ui::tap(engine, {25, 150}));
    EXPECT_EQ(outside, 0);
}

TEST(Button, listeners_run_in_order_and_a_listener_may_rebind_the_button) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    int clicks = 0;
    Button& button = makeButton(canvas, "B", {0, 0, 10, 10}, clicks);
    std::vector<int> order;
    button.onClick.AddListener([&] { order.push_back(1); });
    // This listener clears the list it is being called from and then still uses its captures, so
    // the event must keep the running listener alive until it returns.
    button.onClick.AddListener([&] {
        order.push_back(2);
        button.onClick.RemoveAllListeners();
        button.onClick.AddListener([&] { order.push_back(3); });
    });
    ui::tapObject(engine, button.gameObject());
    ui::tapObject(engine, button.gameObject());
    // The first tap gives 1 and 2, the second only 3. A listener added during a tap must wait for
    // the next one, or 3 would appear twice. The counter from makeButton was removed as well, so
    // clicks stays at 1.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clicks, 1);
}

TEST(Button, a_copied_template_button_acts_on_its_own_copy) {
    Engine engine;
    engine.resources.registerTemplate("Cells/Key", [](GameObject& root) {
        root.AddComponent<Image>();
        GameObject& label = root.addChild("Label");
        Text& text = label.AddComponent<Text>();
        // The listener captures a Ref by value because the local reference is gone once the
        // builder returns. In an instance this Ref has to lead to that instance's own label: were
        // it shared, clicking a would also change b or the template.
        Ref<Text> own = text;
        root.AddComponent<Button>().onClick.AddListener([own] { own->text += "x"; });
    });
    GameObject& canvas = makeCanvas(engine);
    ObjectRef a = Instantiate(engine.resources.Load("Cells/Key"), canvas);
    ObjectRef b = Instantiate(engine.resources.Load("Cells/Key"), canvas);
    a->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(a->Find("Label")->GetComponent<Text>()->text, "x");
    EXPECT_EQ(b->Find("Label")->GetComponent<Text>()->text, "");
}

TEST(InputField, limit_counts_characters_and_handlers_see_each_change) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    GameObject& box = makeBox(canvas, "Field", {0, 0, 100, 40});
    auto& field = box.AddComponent<InputField>();
    GameObject& hint = box.addChild("Placeholder");
    field.placeholder = hint.AddComponent<Text>();
    field.characterLimit = 3;
    std::vector<std::string> seen;
    field.onValueChanged.AddListener([&](const std::string& t) { seen.push_back(t); });
    // The limit is in characters, not bytes: these letters take two bytes each in UTF-8, so the
    // three that fit need six bytes.
    field.setText("سلام");
    field.setText("سلا");
    EXPECT_EQ(field.text(), "سلا");
    // Two calls to setText produce a single notification, and the handler sees text that already
    // respects the limit.
    EXPECT_EQ(seen, (std::vector<std::string>{"سلا"}));
    EXPECT_FALSE(field.placeholder->enabled());
    field.setText("");
    EXPECT_TRUE(field.placeholder->enabled());
}

TEST(Controls, toggle_flips_and_slider_takes_the_tap_position) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    GameObject& t = makeBox(canvas, "Toggle", {0, 0, 50, 50});
    t.AddComponent<Image>();
    auto& toggle = t.AddComponent<Toggle>();
    bool last = false;
    toggle.onValueChanged.AddListener([&](bool on) { last = on; });
    // A new toggle starts off, so one tap turns it on, and the listener receives the new state
    // rather than the old one.
    ui::tapObject(engine, t);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(last);

    GameObject& s = makeBox(canvas, "Slider", {100, 0, 200, 20});
    s.AddComponent<Image>();
    auto& slider = s.AddComponent<Slider>();
    slider.minValue = 0;
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    ui::layout(engine);
    // The tap is 150 into a track 200 wide, which is 0.75 of the range 0 to 10. The layout pass
    // above is needed first, since the position is measured against the slider's world rectangle.
    ui::tap(engine, {100 + 150, 10});
    EXPECT_FLOAT_EQ(slider.value(), 8);  // 7.5 rounds to 8
    // Values set from code are clamped to the range too, so 42 ends at maxValue.
    slider.setValue(42);
    EXPECT_FLOAT_EQ(slider.value(), 10);
}

TEST(Controls, a_switch_shows_a_mark_for_each_state_and_a_slider_puts_its_handle_at_the_value) {
    Engine engine;
    GameObject& canvas = makeCanvas(engine);
    GameObject& t = makeBox(canvas, "Switch", {0, 0, 100, 50});
    t.AddComponent<Image>();
    auto& toggle = t.AddComponent<Toggle>();
    Image& on = makeBox(t, "On", {50, 0, 50, 50}).AddComponent<Image>();
    Image& off = makeBox(t, "Off", {0, 0, 50, 50}).AddComponent<Image>();
    toggle.graphic = Ref<Graphic>(on);
    toggle.offGraphic = Ref<Graphic>(off);
    // The toggle is already off, so its value does not change here, yet the call must still bring
    // both marks into line with it.
    toggle.setIsOnWithoutNotify(false);
    EXPECT_FALSE(on.enabled());
    EXPECT_TRUE(off.enabled());
    ui::tapObject(engine, t);
    EXPECT_TRUE(on.enabled());
    EXPECT_FALSE(off.enabled());

    GameObject& s = makeBox(canvas, "Slider", {200, 0, 400, 20});
    s.AddComponent<Image>();
    auto& slider = s.AddComponent<Slider>();
    GameObject& handle = s.addChild("Handle");
    handle.transform.sizeDelta = {20, 20};
    slider.handleRect = handle;
    slider.setValue(0.25f);
    ui::layout(engine);
    const Rect& r = handle.transform.worldRect;
    // With the default range of 0 to 1, a value of 0.25 puts the centre of the handle 0.25 * 400 =
    // 100 from the slider's left edge at 200.
    EXPECT_FLOAT_EQ(r.x + r.width / 2, 200 + 100);
    // The knob is the slider's own: a tap on it goes to the slider.
    handle.AddComponent<Image>();
    // This hits the centre of the handle, and (300 - 200) / 400 gives back 0.25. The tap at 500
    // lies clear of the handle and gives 300 / 400 = 0.75.
    ui::tap(engine, {300, 10});
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    ui::tap(engine, {500, 10});
    EXPECT_FLOAT_EQ(slider.value(), 0.75f);
}

TEST(Feedback, volume_and_vibration_are_kept_choices_that_every_sound_and_buzz_obeys) {
    test::TempFolder folder;
    HeadlessHost here;
    // The host is in place before the Engine is made and, as locals are destroyed in reverse
    // order, stays there until both engines are gone.
    InstalledHost installed(here);
    Engine engine;
    EXPECT_FLOAT_EQ(masterVolume(engine), 1);  // nothing stored: full
    EXPECT_TRUE(vibrationOn(engine));          // and on
    for (auto [stored, read] : {std::pair{250, 1.0f}, std::pair{-5, 0.0f}, std::pair{40, 0.4f}}) {
        // Writing the pref directly goes around the clamp in setMasterVolume, so the reader has to
        // limit the value itself. The pref is a whole percentage: 40 reads as 0.4, 250 as 1 and -5
        // as 0.
        engine.prefs.SetInt("Volume", stored);  // a hand-edited file
        EXPECT_FLOAT_EQ(masterVolume(engine), read) << stored;
    }

    auto& source = engine.create("Sound").AddComponent<AudioSource>();
    source.volume = 0.5f;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "click";
    for (float chosen : {0.3f, -2.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        setMasterVolume(engine, chosen);
        source.PlayOneShot(clip);
    }
    // Clamped; a value that is no number changes nothing.
    EXPECT_EQ(engine.prefs.GetInt("Volume"), 100);
    const std::vector<float> heard = here.volumesPlayed();
    // ASSERT stops the test here if a sound is missing, because the lines below index up to
    // heard[3].
    ASSERT_EQ(heard.size(), 4u);
    // The played level is the source's own 0.5 times the master volume: 0.3 gives 0.15, -2 counts
    // as 0, and 7 counts as 1. NaN leaves the master at that 1, so the last sound is again 0.5.
    EXPECT_FLOAT_EQ(heard[0], 0.15f);
    EXPECT_FLOAT_EQ(heard[1], 0);
    EXPECT_FLOAT_EQ(heard[2], 0.5f);
    EXPECT_FLOAT_EQ(heard[3], 0.5f);

    vibrate(engine, 80);
    setVibrationOn(engine, false);
    vibrate(engine, 80);
    // The fallback of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(engine.prefs.GetInt("Vibration", -1), 0);
    setVibrationOn(engine, true);
    vibrate(engine, 0);  // no buzz at all
    vibrate(engine, 60000);
    // Of the four calls two reach the host: the one made while vibration was off and the one of
    // length 0 leave no trace, and 60000 is cut to 1000.
    EXPECT_EQ(here.vibrations(), (std::vector<int>{80, 1000}));

    // A run that starts elsewhere than the options page still plays at the stored level.
    setMasterVolume(engine, 0.4f);
    engine.prefs.Save();
    // Puts the host back to full, so that the 0.4 heard below can only come from the saved pref
    // read by the second Engine.
    here.setMasterVolume(1);
    Engine later;
    auto& again = later.create("Sound").AddComponent<AudioSource>();
    again.PlayOneShot(clip);
    EXPECT_FLOAT_EQ(here.volumesPlayed().back(), 0.4f);
}

TEST(AudioSource, plays_only_while_enabled_and_reports_the_clip_length) {
    Engine engine;
    GameObject& object = engine.create("Sound");
    auto& source = object.AddComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->name = "click";
    clip->sampleRate = 1000;
    clip->samples.resize(250);
    source.PlayOneShot(clip);
    EXPECT_EQ(source.timesPlayed(), 1);
    EXPECT_TRUE(source.isPlaying());
    // 250 samples at 1000 per second last 0.25 s, and 15 steps of 0.02 s make 0.30 s, just past
    // the end of the clip.
    for (int i = 0; i < 15; ++i) engine.step(0.02);
    EXPECT_FALSE(source.isPlaying());
    source.setEnabled(false);
    source.PlayOneShot(clip);
    EXPECT_EQ(source.timesPlayed(), 1);
}

TEST(Color, hex_round_trip_and_bad_text) {
    // The leading # is optional on input and always written on output, and six digits without
    // alpha mean fully opaque. Digits that are not hexadecimal give white instead of an error.
    EXPECT_EQ(Color::fromHex("#FF8000").toHex(), "#FF8000FF");
    EXPECT_EQ(Color::fromHex("11223344").toHex(), "#11223344");
    EXPECT_EQ(Color::fromHex("#ZZ0000"), Color::white());
}
