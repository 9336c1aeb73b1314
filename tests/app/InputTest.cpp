/*
 * Drives InputRouter and the key maps with made-up pointer, finger, wheel and key events, without
 * a window. The router passes them through a real Engine to real controls, and the tests read back
 * the effects: click counts, scroll position, slider value, field text and the calls noted by
 * recording targets. Pointer, text and key calls act at once, while touches show up in the engine
 * only after beginFrame. Most router tests start from a fresh Screen, so no state passes between
 * them.
 */
#include "app/InputRouter.h"
#include "app/KeyMap.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"
#include "support/Boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace sahm;
using namespace sahm::app;

namespace {

using Letters = std::vector<std::string>;

// Stands in for the game's keyboard routine.
class RecordingKeys : public ComponentOf<RecordingKeys>, public KeyboardTarget {
public:
    // One entry for each call, so a key that fills two cells shows up as two letters.
    Letters typed;
    int backspaces = 0;
    int closes = 0;
    void typeLetter(const std::string& letter) override { typed.push_back(letter); }
    void backspace() override { ++backspaces; }
    void closeEntry() override { ++closes; }
};

using test::makeBox;

// A canvas with a button, a scroll view holding a tall list with a button of
// its own, a text field and the keyboard's target.
struct Screen {
    // The engine stands before the router because the router is built from it. Members are
    // constructed in this order and destroyed in reverse, so the router goes first.
    Engine engine;
    GameObject* canvas;
    int clicks = 0, listClicks = 0;
    ScrollRect* scroll;
    InputField* field;
    RecordingKeys* keys;
    InputRouter router{engine};

    Screen() {
        canvas = &engine.create("Canvas");
        // Anchors on opposite corners with no size delta stretch the canvas over the whole area it
        // is given.
        canvas->transform.anchorMin = {0, 0};
        canvas->transform.anchorMax = {1, 1};
        canvas->transform.sizeDelta = {0, 0};

        GameObject& button = makeBox(*canvas, "Button", {0, 0, 200, 100});
        button.AddComponent<Image>();
        // The listener holds this, so a Screen must stay where it was built; a copy would go on
        // counting into the first one.
        button.AddComponent<Button>().onClick.AddListener([this] { ++clicks; });

        GameObject& view = makeBox(*canvas, "List", {0, 400, 500, 400});
        view.AddComponent<Image>();
        scroll = &view.AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject& content = view.addChild("Content");
        // The content is tied to the top edge of the view and takes its width. With the pivot at
        // the top its 1400 units hang downwards; the view shows 400 of them, which leaves the 1000
        // units of travel that the scroll test reckons with.
        content.transform.anchorMin = {0, 1};
        content.transform.anchorMax = {1, 1};
        content.transform.pivot = {0.5f, 1};
        content.transform.sizeDelta = {0, 1400};
        scroll->content = content;
        GameObject& item = makeBox(content, "Item", {0, 1000, 500, 400});
        item.AddComponent<Image>();
        item.AddComponent<Button>().onClick.AddListener([this] { ++listClicks; });

        GameObject& input = makeBox(*canvas, "Name", {0, 1500, 600, 100});
        input.AddComponent<Image>();
        field = &input.AddComponent<InputField>();

        keys = &canvas->AddComponent<RecordingKeys>();
        // The target is registered with the engine, not handed to the router, so a test can
        // exchange or disable it later.
        input::setKeyboardTarget(engine, keys);
        engine.step(0.016);
        ui::layout(engine);
    }

    // No frame passes between press and release: a tap is decided in the pointer calls themselves.
    void tapAt(Vec2 p) {
        router.pointerDown(p);
        router.pointerUp(p);
    }
};

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
Vec2 minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

TEST(KeyMap, latin_keys_type_the_letters_of_the_arabic_101_layout) {
    struct Case {
        const char* typed;
        Letters letters;
    };
    // The map works on typed text, not on keys, so Shift shows as a capital: "h" gives the bare
    // alef and "H" the one with a hamza above.
    for (const Case& c : {Case{"h", {"ا"}}, Case{"f", {"ب"}}, Case{"j", {"ت"}}, Case{"e", {"ث"}},
                          Case{"[", {"ج"}}, Case{"p", {"ح"}}, Case{"o", {"خ"}}, Case{"]", {"د"}},
                          Case{"`", {"ذ"}}, Case{"v", {"ر"}}, Case{".", {"ز"}}, Case{"'", {"ط"}},
                          Case{"/", {"ظ"}}, Case{"u", {"ع"}}, Case{"y", {"غ"}}, Case{";", {"ك"}},
                          Case{"m", {"ة"}}, Case{"n", {"ى"}}, Case{"x", {"ء"}}, Case{"z", {"ئ"}},
                          Case{",", {"و"}}, Case{"c", {"ؤ"}}, Case{"H", {"أ"}}, Case{"Y", {"إ"}},
                          Case{"N", {"آ"}},
                          // "بيت" typed on a Latin keyboard.
                          Case{"fdj", {"ب", "ي", "ت"}},
                          // The lam-alef keys fill two cells.
                          Case{"b", {"ل", "ا"}}, Case{"G", {"ل", "أ"}}, Case{"T", {"ل", "إ"}}, Case{"B", {"ل", "آ"}}}) {
        EXPECT_EQ(arabicLettersFor(c.typed), c.letters) << c.typed;
    }
}

TEST(KeyMap, arabic_letters_pass_and_marks_digits_and_punctuation_enter_nothing) {
    EXPECT_EQ(arabicLettersFor("سلام"), (Letters{"س", "ل", "ا", "م"}));
    // Fatha, shadda, tatweel, Arabic comma, digits, Latin punctuation, shifted mark keys.
    EXPECT_EQ(arabicLettersFor("\u064E\u0651\u0640\u060C123 -=!QWER"), Letters{});
    // Broken UTF-8 from outside becomes nothing, not a stray byte.
    EXPECT_EQ(arabicLettersFor("\xD8"), Letters{});
}

TEST(InputRouter, a_press_and_release_in_place_taps_through_the_shared_hit_test) {
    Screen s;
    s.tapAt({100, 50});
    EXPECT_EQ(s.clicks, 1);
    // A wobble smaller than a drag is still a tap.
    s.router.pointerDown({100, 50});
    // The pointer ends 12 units away on both axes, about 17 in all, which must stay below the
    // distance that starts a drag.
    s.router.pointerMove({110, 60});
    s.router.pointerUp({112, 62});
    EXPECT_EQ(s.clicks, 2);
    s.tapAt({900, 50});  // nothing there
    EXPECT_EQ(s.clicks, 2);
}

TEST(InputRouter, a_drag_on_a_scroll_view_scrolls_it_and_taps_nothing) {
    Screen s;
    ASSERT_FLOAT_EQ(s.scroll->normalizedPosition.y, 1);  // showing the top
    // The content is 1000 taller than the viewport: dragging up by 250 shows a
    // quarter more of it.
    s.router.pointerDown({250, 500});
    // The travel before the drag is recognised counts as well: all 250 units from the press are
    // applied, and 1 - 250 / 1000 gives 0.75.
    s.router.pointerMove({250, 600});
    s.router.pointerMove({250, 750});
    s.router.pointerUp({250, 750});
    EXPECT_NEAR(s.scroll->normalizedPosition.y, 0.75, 1e-4);
    EXPECT_EQ(s.listClicks, 0);
    // A drag that starts outside every scroll view moves nothing and taps nothing.
    s.router.pointerDown({100, 50});
    s.router.pointerMove({100, 300});
    s.router.pointerUp({100, 300});
    EXPECT_EQ(s.clicks, 0);
    EXPECT_NEAR(s.scroll->normalizedPosition.y, 0.75, 1e-4);
}

TEST(InputRouter, a_drag_on_a_slider_moves_its_value_with_the_pointer_and_taps_nothing) {
    Screen s;
    // The bar spans x from 600 to 1000, so the value is (x - 600) / 400: 800 gives 0.5, 650 gives
    // 0.125 and 900 gives 0.75. Beyond the end it is held at 1.
    GameObject& bar = makeBox(*s.canvas, "Volume", {600, 0, 400, 100});
    bar.AddComponent<Image>();
    auto& slider = bar.AddComponent<Slider>();
    ui::layout(s.engine);
    s.router.pointerDown({700, 50});
    EXPECT_FLOAT_EQ(slider.value(), 0);  // a press alone is no tap yet
    s.router.pointerMove({800, 50});
    EXPECT_NEAR(slider.value(), 0.5, 1e-4);
    s.router.pointerMove({1400, 90});  // beyond its end, and off it
    EXPECT_FLOAT_EQ(slider.value(), 1);
    // The release sets the value too, without a move to the same point before it. Its y lies off
    // the bar, and only x counts once the slider has the drag.
    s.router.pointerUp({650, 300});
    EXPECT_NEAR(slider.value(), 0.125, 1e-4);
    s.tapAt({900, 50});
    EXPECT_NEAR(slider.value(), 0.75, 1e-4);
    EXPECT_EQ(s.clicks, 0);

    // Switched off, it neither follows a drag nor lets the drag scroll or tap.
    slider.interactable = false;
    s.router.pointerDown({700, 50});
    s.router.pointerMove({900, 50});
    s.router.pointerUp({900, 50});
    EXPECT_NEAR(slider.value(), 0.75, 1e-4);
    EXPECT_EQ(s.clicks, 0);

    // Gone in the middle of a drag (a scene load), it is let go.
    slider.interactable = true;
    s.router.pointerDown({700, 50});
    s.router.pointerMove({800, 50});
    // The bar goes while the pointer is still down, so the move and the release below arrive for
    // an object that no longer exists.
    Destroy(ObjectRef(bar));
    s.engine.step(0.016);
    s.router.pointerMove({900, 50});
    s.router.pointerUp({900, 50});
    EXPECT_EQ(s.clicks, 0);
}

TEST(InputRouter, fingers_reach_the_engine_each_frame_and_two_of_them_never_tap) {
    Screen s;
    // The number names a finger from landing to lifting, and touches are listed in the order the
    // fingers landed: 7 first, then 8.
    s.router.fingerDown(7, {100, 50});
    s.router.beginFrame();
    ASSERT_EQ(input::touches(s.engine).size(), 1u);
    s.router.fingerDown(8, {150, 60});
    s.router.fingerMove(7, {90, 40});
    s.router.fingerMove(8, {170, 70});
    s.router.beginFrame();
    const auto& two = input::touches(s.engine);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].position, (Vec2{90, 40}));
    // The delta runs from the position of the last frame: (90, 40) less (100, 50).
    EXPECT_EQ(two[0].deltaPosition, (Vec2{-10, -10}));
    EXPECT_EQ(two[1].position, (Vec2{170, 70}));
    EXPECT_EQ(two[1].deltaPosition, (Vec2{20, 10}));  // since it landed
    // A frame without new events keeps both touches but brings their deltas back to zero.
    s.router.beginFrame();
    EXPECT_EQ(input::touches(s.engine)[0].deltaPosition, (Vec2{0, 0}));
    s.router.fingerUp(7, {90, 40});
    s.router.fingerUp(8, {170, 70});
    s.router.beginFrame();
    EXPECT_TRUE(input::touches(s.engine).empty());
    // Both fingers lifted over the button, so it is the second finger that prevented the click,
    // not the place.
    EXPECT_EQ(s.clicks, 0);

    s.router.fingerDown(9, {100, 50});
    s.router.fingerUp(9, {100, 50});
    EXPECT_EQ(s.clicks, 1);  // one finger alone taps
}

TEST(InputRouter, the_wheel_and_the_zoom_keys_pinch_with_two_virtual_fingers_for_one_frame) {
    Screen s;
    struct Case {
        const char* what;
        float notches;  // of the wheel; 0 = the key instead
        Key key;
        bool apart;
    };
    // The wheel cases carry a key that is not used; notches other than 0 choose the wheel, and
    // their sign gives the direction.
    for (Case c : {Case{"wheel up", 1, Key::ZoomIn, true}, Case{"wheel down", -2, Key::ZoomIn, false},
                   Case{"plus", 0, Key::ZoomIn, true}, Case{"minus", 0, Key::ZoomOut, false}}) {
        if (c.notches != 0) s.router.wheel({300, 800}, c.notches);
        else s.router.key(c.key);
        s.router.beginFrame();
        const auto& t = input::touches(s.engine);
        ASSERT_EQ(t.size(), 2u) << c.what;
        const float now = distance(t[0].position, t[1].position);
        // Taking its delta off a touch gives the place it came from, so this is the gap between
        // the fingers before the pinch.
        const float before =
            distance(minus(t[0].position, t[0].deltaPosition), minus(t[1].position, t[1].deltaPosition));
        EXPECT_EQ(now > before, c.apart) << c.what;
        const float notches = c.notches != 0 ? std::fabs(c.notches) : 1;
        // The distance between the two deltas is how far the fingers moved relative to each other.
        // It grows with the notches: a wheel turn of -2 gives twice kNotchSpread.
        EXPECT_FLOAT_EQ(distance(t[0].deltaPosition, t[1].deltaPosition), notches * InputRouter::kNotchSpread)
            << c.what;
        s.router.beginFrame();
        EXPECT_TRUE(input::touches(s.engine).empty()) << c.what;
    }
    // A wheel spun hard zooms over several frames, not all at once.
    s.router.wheel({300, 800}, 7);
    int frames = 0;
    // The loop counts frames until one has no touches. Seven notches in three frames mean a limit
    // for each frame below 3.5 notches, with 3, 3 and 1 as one possible split.
    for (s.router.beginFrame(); !input::touches(s.engine).empty(); s.router.beginFrame()) ++frames;
    EXPECT_EQ(frames, 3);
}

TEST(InputRouter, typed_keys_go_to_the_keyboard_target_while_it_is_active) {
    Screen s;
    // Text for the keyboard target goes through the letter map: "fdj" arrives as three Arabic
    // letters, and the letter already Arabic arrives unchanged, four in all.
    s.router.text("fdj");
    s.router.text("ب");
    s.router.key(Key::Backspace);
    s.router.key(Key::Escape);
    EXPECT_EQ(s.keys->typed, (Letters{"ب", "ي", "ت", "ب"}));
    EXPECT_EQ(s.keys->backspaces, 1);
    EXPECT_EQ(s.keys->closes, 1);

    s.keys->setEnabled(false);
    s.router.text("h");
    s.router.key(Key::Backspace);
    // The count stays at 4: a disabled target receives neither letters nor keys.
    EXPECT_EQ(s.keys->typed.size(), 4u);
    EXPECT_EQ(s.keys->backspaces, 1);
}

TEST(InputRouter, keys_reach_no_target_once_it_is_destroyed_or_was_never_one) {
    Screen s;
    GameObject& keyboard = s.canvas->addChild("Keyboard");
    // This replaces the target that Screen registered. Once it is destroyed the engine reports
    // none, and does not go back to the earlier one.
    input::setKeyboardTarget(s.engine, &keyboard.AddComponent<RecordingKeys>());
    Destroy(keyboard);
    s.engine.step(0.016);
    EXPECT_EQ(input::keyboardTarget(s.engine), nullptr);
    s.router.text("h");  // goes nowhere, and nothing dangles
    s.router.key(Key::Escape);

    LogCapture log;
    // The call compiles with any component, so one that is no KeyboardTarget is turned away at run
    // time, with a line in the log.
    input::setKeyboardTarget(s.engine, &s.canvas->AddComponent<Image>());
    EXPECT_EQ(input::keyboardTarget(s.engine), nullptr);
    EXPECT_TRUE(log.contains("cannot take keys"));
}

TEST(InputRouter, a_focused_text_field_takes_typed_text_as_it_is) {
    Screen s;
    s.tapAt({300, 1550});
    ASSERT_TRUE(s.field->isFocused());
    // A focused field bypasses the letter map, so Latin text stays Latin. Backspace then takes off
    // one whole letter, though an Arabic letter is two bytes in UTF-8.
    s.router.text("Salam ");
    s.router.text("سهم");
    s.router.key(Key::Backspace);
    EXPECT_EQ(s.field->text(), "Salam سه");
    EXPECT_TRUE(s.keys->typed.empty());
    EXPECT_EQ(s.keys->backspaces, 0);

    s.router.key(Key::Escape);
    EXPECT_FALSE(s.field->isFocused());
    // The keyboard target is enabled all along, yet Escape ends the editing and goes no further:
    // the field comes first.
    EXPECT_EQ(s.keys->closes, 0);
    s.tapAt({300, 1550});
    s.tapAt({100, 50});  // a tap elsewhere ends the editing
    EXPECT_FALSE(s.field->isFocused());
    // The tap that ends the editing is not used up by it; the button under it is clicked as well.
    EXPECT_EQ(s.clicks, 1);
}

TEST(KeyMap, desktop_keys_by_position_with_the_arrows_running_right_to_left) {
    struct Case {
        SDL_Scancode code;
        Uint16 mod;
        std::optional<Key> key;
    } cases[] = {
        {SDL_SCANCODE_TAB, KMOD_NONE, Key::NextQuestion},   {SDL_SCANCODE_TAB, KMOD_LSHIFT, Key::PreviousQuestion},
        {SDL_SCANCODE_LEFT, KMOD_NONE, Key::NextQuestion},  {SDL_SCANCODE_DOWN, KMOD_NONE, Key::NextQuestion},
        {SDL_SCANCODE_RIGHT, KMOD_NONE, Key::PreviousQuestion}, {SDL_SCANCODE_UP, KMOD_NONE, Key::PreviousQuestion},
        {SDL_SCANCODE_DELETE, KMOD_NONE, Key::Delete},      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, Key::Return},
        {SDL_SCANCODE_A, KMOD_NONE, std::nullopt},
    };
    // A letter key gives no Key at all, as letters come in through text(). Left means next because
    // the questions run from right to left.
    for (const Case& c : cases) EXPECT_EQ(desktopKey(c.code, c.mod), c.key) << SDL_GetScancodeName(c.code);
}

// Stands in for the board: counts the steps it is asked for.
class RecordingNavigator : public ComponentOf<RecordingNavigator>, public QuestionNavigator {
public:
    std::vector<int> steps;
    bool stepQuestion(int direction) override {
        steps.push_back(direction);
        return true;
    }
};

TEST(InputRouter, escape_and_enter_press_the_back_and_send_controls_on_top_and_question_keys_reach_the_board) {
    Screen s;
    int backs = 0, sends = 0, coveredBacks = 0;
    // Builds a button with a shortcut. The count is held by reference, so each control adds to its
    // caller's own variable.
    auto control = [&](const char* name, Rect r, KeyShortcut::Kind kind, int& count) -> GameObject& {
        GameObject& b = makeBox(*s.canvas, name, r);
        b.AddComponent<Image>();
        b.AddComponent<Button>().onClick.AddListener([&count] { ++count; });
        b.AddComponent<KeyShortcut>().kind = kind;
        return b;
    };
    control("Covered back", {700, 0, 200, 100}, KeyShortcut::Kind::Back, coveredBacks);
    // The order of creation matters: the veil comes after the first Back control and spans it
    // completely, while the second lies above it at y 600. A shortcut has to pass over a control
    // that a tap could not reach.
    makeBox(*s.canvas, "Veil", {650, 0, 400, 300}).AddComponent<Image>();  // a panel drawn over it
    control("Back", {700, 600, 200, 100}, KeyShortcut::Kind::Back, backs);
    control("Send", {700, 800, 200, 100}, KeyShortcut::Kind::Submit, sends);
    // An active keyboard target would take Escape and Enter for itself, so it is off while the
    // controls are tested.
    s.keys->setEnabled(false);

    s.router.key(Key::Escape);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(coveredBacks, 0);
    // Enter leaves the field and sends its form.
    s.tapAt({300, 1550});
    ASSERT_TRUE(s.field->isFocused());
    s.router.text("x");
    s.router.key(Key::Delete);
    EXPECT_EQ(s.field->text(), "");
    // One press does both things, leaving the field and clicking Send.
    s.router.key(Key::Return);
    EXPECT_FALSE(s.field->isFocused());
    EXPECT_EQ(sends, 1);

    // With an entry open the keys close it instead.
    s.keys->setEnabled(true);
    s.router.key(Key::Escape);
    s.router.key(Key::Return);
    EXPECT_EQ(s.keys->closes, 2);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(sends, 1);

    auto& navigator = s.canvas->AddComponent<RecordingNavigator>();
    input::setQuestionNavigator(s.engine, &navigator);
    s.router.key(Key::NextQuestion);
    s.router.key(Key::PreviousQuestion);
    // Next is +1 and previous is -1. The keyboard target is still enabled here, so an open entry
    // does not hold these keys back.
    EXPECT_EQ(navigator.steps, (std::vector<int>{1, -1}));
}
