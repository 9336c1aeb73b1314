// Pointer, finger and keyboard input, in canvas units, delivered to the engine's object tree.
#pragma once

#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace sahm {
class Engine;
class InputField;
class ScrollRect;
class Slider;
}  // namespace sahm

namespace sahm::app {

// Keys by what they do; KeyMap.h says which physical keys give them.
enum class Key { Backspace, Delete, Escape, Return, ZoomIn, ZoomOut, NextQuestion, PreviousQuestion };

// Knows nothing of SDL: the platform layer turns its events into these calls.
//   - A press and release without dragging is a tap, through the shared hit test.
//   - A drag that starts on a scroll view scrolls it; it never taps.
//   - A drag that starts on a slider moves its value with the pointer.
//   - Fingers are handed to the engine each frame (two of them make the board's
//     pinch); the first finger alone also works as the pointer.
//   - The wheel and the zoom keys pinch with two virtual fingers.
//   - Typed text goes to the focused input field, else to the keyboard target.
//   - Keys take the paths taps take: the question keys move the board's
//     selection, Escape closes an entry or presses the screen's way back,
//     Enter closes an entry or presses the form's send button.
class InputRouter {
public:
    explicit InputRouter(Engine& engine);

    void pointerDown(Vec2 point);
    void pointerMove(Vec2 point);
    void pointerUp(Vec2 point);

    void fingerDown(std::int64_t id, Vec2 point);
    void fingerMove(std::int64_t id, Vec2 point);
    void fingerUp(std::int64_t id, Vec2 point);

    // Positive notches zoom in, about `point`.
    void wheel(Vec2 point, float notches);

    void text(std::string_view typed);
    void key(Key key);

    // Before each step: hands the engine the fingers of this frame.
    void beginFrame();

    // A press that moves farther than this is a drag, not a tap.
    static constexpr float kDragDistance = 24;
    // How far apart one wheel notch moves the two virtual fingers; with the
    // board's speed of 0.01 per unit that is 0.06 of scale.
    static constexpr float kNotchSpread = 6;
    // Half the distance between the two virtual fingers.
    static constexpr float kVirtualFingerReach = 100;

private:
    struct Finger {
        std::int64_t id;
        Vec2 position;
        Vec2 lastFramePosition;
    };

    InputField* focusedField() const;
    ScrollRect* scrollViewAt(Vec2 point) const;
    Slider* sliderAt(Vec2 point) const;
    void cancelPointer();

    Engine& engine_;
    bool pressed_ = false;
    bool dragging_ = false;
    Vec2 pressPoint_, lastPoint_;
    Ref<ScrollRect> scrolled_;
    Ref<Slider> slid_;

    std::vector<Finger> fingers_;
    bool fingerIsPointer_ = false;

    float pendingNotches_ = 0;
    Vec2 zoomCentre_;
};

}  // namespace sahm::app
